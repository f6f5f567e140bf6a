/*
 * Runs an EngineHost block by block and checks its reported state and its samples: parameter
 * clean-up, the mix and bypass ramps, the crossfade between two banks, channel layouts and bad
 * input. A typical test builds a PreparedHost, fills a buffer with repeatable noise and hands it
 * with a parameter set to process, which overwrites the buffer in place. Ramps, banks and waiting
 * changes live on between calls, so the order and lengths of the blocks are part of what is
 * tested.
 */
#include <EngineHost.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
    using dsp_engines::EngineParams;

    // The other fields keep their EngineParams defaults; the default mix of 100 makes tests that
    // aren't about the mix run fully wet.
    EngineParams familyParams (int category, int mode, float mix = 100.0f)
    {
        EngineParams p;
        p.category = category;
        p.mode = mode;
        p.mix = mix;
        return p;
    }

    juce::AudioBuffer<float> noiseBlock (int channels, int n, uint32_t seed = 99)
    {
        juce::AudioBuffer<float> buffer (channels, n);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < n; ++i)
            {
                // One xorshift step, which would stay at zero from a zero seed. Read as signed and
                // divided by 2^31 it lies within -1 to 1; the seed runs on across channels, so
                // left and right differ.
                seed ^= seed << 13; seed ^= seed >> 17; seed ^= seed << 5;
                buffer.setSample (c, i, (float) (int32_t) seed / 2147483648.0f);
            }
        return buffer;
    }

    struct PreparedHost
    {
        EngineHost host;
        explicit PreparedHost (double rate = 48000.0, int block = 512) { host.prepare (rate, block); }
    };
}

TEST (EngineHost, SanitiserClampsAndReplacesNotFiniteValues)
{
    EngineParams wild;
    wild.category = 7;
    wild.mode = -3;
    wild.decay = std::numeric_limits<float>::quiet_NaN();
    wild.predelay = 1.0e9f;
    wild.mix = -std::numeric_limits<float>::infinity();
    wild.low_cut = 0.0f;

    // Values that aren't finite are replaced rather than clamped: mix at minus infinity becomes
    // 100, not the low end of its range, while the finite predelay of 1e9 is cut to 250.
    const auto s = EngineHost::sanitiseEngineParams (wild);
    EXPECT_EQ (s.category, 3);
    EXPECT_EQ (s.mode, 0);
    EXPECT_EQ (s.decay, 2.5f);
    EXPECT_EQ (s.predelay, 250.0f);
    EXPECT_EQ (s.mix, 100.0f);
    EXPECT_EQ (s.low_cut, 10.0f);
}

TEST (EngineHost, MixEndsAreExactAndGlidesKeepEqualPower)
{
    PreparedHost prepared;
    auto& host = prepared.host;

    auto buffer = noiseBlock (2, 512);
    // The first block after prepare takes its mix at once, so the gains are exact with no ramp to
    // wait for.
    host.process (buffer, familyParams (0, 0, 100.0f), false);
    EXPECT_EQ (host.getDryGain(), 0.0);
    EXPECT_EQ (host.getWetGain(), 1.0);

    // glide to fully dry over 960 samples at 48 kHz, on the power circle all the way
    ASSERT_EQ (host.getMixRampLength(), 960);
    // Ten blocks of 96 samples cover the 960 of the ramp exactly, so the gains must reach their
    // end values with the last one.
    for (int step = 0; step < 10; ++step)
    {
        auto block = noiseBlock (2, 96);
        host.process (block, familyParams (0, 0, 0.0f), false);
        const auto power = host.getDryGain() * host.getDryGain() + host.getWetGain() * host.getWetGain();
        EXPECT_NEAR (power, 1.0, 1e-9);
    }
    EXPECT_EQ (host.getDryGain(), 1.0);
    EXPECT_EQ (host.getWetGain(), 0.0);

    // fully dry: the output is the input exactly
    auto dry = noiseBlock (2, 512, 5);
    const auto input = dry;
    host.process (dry, familyParams (0, 0, 0.0f), false);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ (dry.getSample (c, i), input.getSample (c, i));

    // after a reset the next block jumps straight to its mix
    host.reset();
    auto again = noiseBlock (2, 64);
    host.process (again, familyParams (0, 0, 100.0f), false);
    EXPECT_EQ (host.getDryGain(), 0.0);
    EXPECT_EQ (host.getWetGain(), 1.0);
}

TEST (EngineHost, EveryFamilyOrModeChangeCrossfadesForExactlyFiftyMilliseconds)
{
    struct Case { double rate; int length; };
    for (const auto& c : { Case { 48000.0, 2400 }, Case { 44100.0, 2205 } })
    {
        PreparedHost prepared (c.rate);
        auto& host = prepared.host;
        ASSERT_EQ (host.getCrossfadeLength(), c.length);

        auto first = noiseBlock (2, 512);
        host.process (first, familyParams (0, 0), false);
        EXPECT_FALSE (host.isCrossfading());
        EXPECT_EQ (host.getActiveBank(), 0);

        // mode 0 -> 2 keeps the silk character and still crossfades into the other bank
        auto block = noiseBlock (2, c.length - 1);
        host.process (block, familyParams (0, 2), false);
        EXPECT_TRUE (host.isCrossfading());
        EXPECT_EQ (host.getActiveBank(), 1);

        // a change while it runs waits; the crossfade ends after exactly its length
        auto last = noiseBlock (2, 1);
        host.process (last, familyParams (2, 0), false);
        EXPECT_FALSE (host.isCrossfading());
        EXPECT_EQ (host.getCurrentCategory(), 0);

        // the waiting change starts the next crossfade, back into the first bank
        auto next = noiseBlock (2, 1);
        host.process (next, familyParams (2, 0), false);
        EXPECT_TRUE (host.isCrossfading());
        EXPECT_EQ (host.getCurrentCategory(), 2);
        EXPECT_EQ (host.getActiveBank(), 0);
    }
}

TEST (EngineHost, AChangeThatReturnsDuringACrossfadeCausesNoSecondOne)
{
    PreparedHost prepared;
    auto& host = prepared.host;
    auto block = noiseBlock (2, 512);
    host.process (block, familyParams (1, 0), false);
    host.process (block, familyParams (0, 0), false); // starts a crossfade to plate
    host.process (block, familyParams (1, 0), false); // back to room while it runs
    host.process (block, familyParams (0, 0), false); // and to plate again
    // Counted from the block that started the crossfade, this makes seven blocks of 512, or 3584
    // samples. The first crossfade is over after 2400, whereas a second one following it would run
    // to at least 4800 and still show below.
    for (int i = 0; i < 4; ++i)
        host.process (block, familyParams (0, 0), false);
    EXPECT_FALSE (host.isCrossfading());
    EXPECT_EQ (host.getCurrentCategory(), 0);
}

TEST (EngineHost, OneChannelBuffersAverageLeftAndRight)
{
    // The stereo host gets the same signal on both sides, so the average of its two outputs is the
    // reference that the one-channel result must equal exactly.
    PreparedHost mono, stereo;
    auto single = noiseBlock (1, 2048);
    juce::AudioBuffer<float> both (2, 2048);
    both.copyFrom (0, 0, single, 0, 0, 2048);
    both.copyFrom (1, 0, single, 0, 0, 2048);

    mono.host.process (single, familyParams (0, 0), false);
    stereo.host.process (both, familyParams (0, 0), false);

    for (int i = 0; i < 2048; ++i)
        ASSERT_EQ (single.getSample (0, i), (both.getSample (1, i) + both.getSample (0, i)) * 0.5f);
}

TEST (EngineHost, NotFiniteInputIsProcessedAsSilence)
{
    PreparedHost prepared;
    auto buffer = noiseBlock (2, 1024);
    // Both bad samples, at 10 and 500, fall in the first 512-sample meter frame, the one popped
    // below. The 50 % mix lets both the dry and the wet path reach the checked output.
    buffer.setSample (0, 10, std::numeric_limits<float>::quiet_NaN());
    buffer.setSample (1, 500, std::numeric_limits<float>::infinity());
    prepared.host.getMeterCapture().setEnabled (true);
    prepared.host.process (buffer, familyParams (0, 0, 50.0f), false);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 1024; ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (c, i)));

    MeterFrame frame;
    ASSERT_TRUE (prepared.host.getMeterCapture().getRing().pop (frame));
    EXPECT_TRUE (std::isfinite (frame.dryRms) && std::isfinite (frame.peak) && std::isfinite (frame.correlation));
}

TEST (EngineHost, BypassIsALinearTwentyMillisecondRampToTheDryInput)
{
    PreparedHost prepared;
    auto& host = prepared.host;
    auto warm = noiseBlock (2, 4800);
    host.process (warm, familyParams (0, 0), false);

    auto buffer = noiseBlock (2, 960, 3);
    host.process (buffer, familyParams (0, 0), true);
    EXPECT_EQ (host.getBypassGain(), 1.0);

    // released, it ramps back over the same 960 samples into a live tail
    auto released = noiseBlock (2, 480, 4);
    host.process (released, familyParams (0, 0), false);
    // Half of the 960 samples gives 0.5 on a linear ramp; an equal-power curve would stand near
    // 0.707.
    EXPECT_NEAR (host.getBypassGain(), 0.5, 1e-9);
}

TEST (EngineHost, AnEmptyBlockOrABufferWithoutChannelsChangesNothing)
{
    PreparedHost prepared;
    auto& host = prepared.host;
    auto block = noiseBlock (2, 512);
    host.process (block, familyParams (0, 0), false);

    juce::AudioBuffer<float> empty (2, 0), noChannels (0, 512);
    // Category, mode, mix and bypass all differ from the running state, so that a change taken
    // over from these calls can show in the getters below.
    host.process (empty, familyParams (3, 1, 0.0f), true);
    host.process (noChannels, familyParams (3, 1, 0.0f), true);
    EXPECT_FALSE (host.isCrossfading());
    EXPECT_EQ (host.getBypassGain(), 0.0);
    EXPECT_EQ (host.getWetGain(), 1.0);

    EngineHost unprepared;
    auto untouched = noiseBlock (2, 64);
    const auto copy = untouched;
    unprepared.process (untouched, familyParams (0, 0), false);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ (untouched.getSample (0, i), copy.getSample (0, i));
}
