// The two plate characters: element lengths and gains from the settings, the input
// section, how the tanks are fed, and that the tail follows decay.
#include "EngineTestSupport.h"
#include "PlateReference.h"

#include <SilkPlateCore.h>
#include <SteelPlateCore.h>

#include <gtest/gtest.h>

#include <xmmintrin.h>

#include <bit>
#include <cmath>
#include <random>

using namespace engine_test;
using dsp_engines::ReverbSettings;
using dsp_engines::SilkPlateCore;
using dsp_engines::SteelPlateCore;

namespace
{
    // Base for the plate tests: shelf at 0, bass factor at 1, modulation depth at 0 and no
    // predelay. Each test changes fields in its own copy. The expected lengths and gains below
    // hold for these values, with size at 100, attack at 30 and both diffusions at 100, so a
    // change here moves them too.
    ReverbSettings plateSettings()
    {
        ReverbSettings s;
        s.decay = 2.0f;
        s.predelay = 0.0f;
        s.high_freq = 6000.0f;
        s.high_shelf = 0.0f;
        s.bass_freq = 300.0f;
        s.bass_mult = 1.0f;
        s.size = 100.0f;
        s.attack = 30.0f;
        s.early_diff = 100.0f;
        s.late_diff = 100.0f;
        s.mod_rate = 0.8f;
        s.mod_depth = 0.0f;
        s.low_cut = 20.0f;
        s.high_cut = 9000.0f;
        return s;
    }

    // The order in the constructor matters: lengths are counted in samples, so the core must know
    // its rate before it turns settings into lengths. After that single update the length and gain
    // getters can be checked without running any audio. The settings are not kept, so a test that
    // goes on to render passes them again.
    template <typename Core>
    struct Prepared
    {
        Core core;

        explicit Prepared (const ReverbSettings& s, double rate = 48000.0)
        {
            core.prepare (rate);
            core.updateCoefficients (s);
        }
    };

    /** Runs a core as its engine would at fixed settings: coefficients every 32 samples. */
    template <typename Core>
    Stereo renderCore (Core& core, const ReverbSettings& s, const Stereo& input)
    {
        Stereo out (input.size());
        for (size_t n = 0; n < input.size(); ++n)
        {
            // This holds at n = 0 too, so a core from Prepared gets the same settings a second
            // time before its first sample, then again at 32, 64 and so on.
            if (n % 32 == 0)
                core.updateCoefficients (s);
            const auto y = core.processSample (input.left[n], input.right[n]);
            out.left[n] = y.left;
            out.right[n] = y.right;
        }
        return out;
    }

    /** Largest magnitude held anywhere in a tank delay's line. */
    template <typename Core>
    float lineContent (const Core& core, int line, int stage)
    {
        float peak = 0.0f;
        // Whole-sample delays from 0 to 3199, which reaches past 2846, the longest tank delay
        // these tests expect. A result of exactly 0 therefore means that nothing has entered the
        // line within that reach, which the feed tests below rely on.
        for (int d = 0; d < 3200; ++d)
            peak = std::max (peak, std::abs (core.tankDelayRead (line, stage, (float) d)));
        return peak;
    }

    template <typename Core>
    std::vector<float> diffuserLengths (const Core& core, int channel)
    {
        std::vector<float> lengths;
        for (int i = 0; i < 6; ++i)
            lengths.push_back (core.diffuserLength (channel, i));
        return lengths;
    }

    // Returns x.size() when the whole signal is silent, so a missing arrival shows up as an index
    // past the end. A negative zero counts as silence here, because -0.0f == 0.0f.
    size_t firstNonZero (const std::vector<float>& x)
    {
        size_t i = 0;
        while (i < x.size() && x[i] == 0.0f)
            ++i;
        return i;
    }
}

TEST (SilkPlate, TankLengthsFollowSizeAndLateDiffusion)
{
    // Both settings drop from 100 to 0 together. The delay then halves, 2846 to 1423, while the
    // allpass falls to about a quarter, 563 to 141. Lengths are whole samples, hence the exact
    // comparison.
    struct Case { float size, lateDiff; float allpassA0, delayA2; };
    for (const auto& c : { Case { 100, 100, 563, 2846 }, Case { 0, 0, 141, 1423 } })
    {
        auto s = plateSettings();
        s.size = c.size;
        s.late_diff = c.lateDiff;
        Prepared<SilkPlateCore> p (s);
        EXPECT_EQ (p.core.tankAllpassLength (0, 0), c.allpassA0);
        EXPECT_EQ (p.core.tankDelayLength (2, 0), c.delayA2);
    }

    // late_diff sets the allpass gains, each line with its own sign
    auto s = plateSettings();
    Prepared<SilkPlateCore> full (s);
    EXPECT_FLOAT_EQ (full.core.tankAllpassGain (0, 0), -0.78f);
    EXPECT_FLOAT_EQ (full.core.tankAllpassGain (1, 0), 0.78f);
    EXPECT_FLOAT_EQ (full.core.tankAllpassGain (2, 1), -0.72f);
    EXPECT_FLOAT_EQ (full.core.tankAllpassGain (4, 1), 0.72f);
    // The gains do not vanish at late_diff 0. The first allpass of a line keeps a magnitude of
    // 0.03 and the second 0.02, against 0.78 and 0.72 at 100.
    s.late_diff = 0.0f;
    Prepared<SilkPlateCore> none (s);
    EXPECT_FLOAT_EQ (none.core.tankAllpassGain (3, 0), 0.03f);
    EXPECT_FLOAT_EQ (none.core.tankAllpassGain (7, 1), -0.02f);
}

TEST (SteelPlate, TankLengthsAndGainsFollowSizeAndLateDiffusion)
{
    auto s = plateSettings();
    // Unlike the silk tank, the gains checked here are positive on both halves. The second index
    // picks the stage, with 0.78 on the first and 0.72 on the second.
    Prepared<SteelPlateCore> full (s);
    EXPECT_EQ (full.core.tankDelayLength (0, 0), 2181.0f);
    EXPECT_EQ (full.core.tankAllpassLength (1, 1), 1388.0f);
    EXPECT_FLOAT_EQ (full.core.tankAllpassGain (0, 0), 0.78f);
    EXPECT_FLOAT_EQ (full.core.tankAllpassGain (1, 1), 0.72f);

    // late_diff 0: gains 0.03 and 0.02, allpasses at 0.55 of their size-scaled length
    s.late_diff = 0.0f;
    Prepared<SteelPlateCore> none (s);
    EXPECT_FLOAT_EQ (none.core.tankAllpassGain (0, 0), 0.03f);
    EXPECT_FLOAT_EQ (none.core.tankAllpassGain (1, 1), 0.02f);
    EXPECT_EQ (none.core.tankAllpassLength (0, 0), std::round (9.7f * 0.55f * 1.1f * 48.0f));
    // Worked through, 23.9 ms * 0.55 * 1.1 * 48 samples per ms is about 694.06, which rounds to
    // 694. That is half of the 1388 expected above at late_diff 100.
    EXPECT_EQ (none.core.tankAllpassLength (1, 1), std::round (23.9f * 0.55f * 1.1f * 48.0f));
    EXPECT_EQ (none.core.tankDelayLength (0, 0), 2181.0f); // the delays do not follow late_diff
}

TEST (PlateCores, DiffusersFollowEarlyDiffusionAndAttackOnly)
{
    // Lengths in samples at 48 kHz with attack 30, in stage order. Both channels must give the
    // same list, so a left and right difference in the diffusers would fail here.
    const std::vector<float> silk { 80, 127, 213, 297, 462, 660 };
    const std::vector<float> steel { 74, 119, 198, 277, 430, 616 };

    auto s = plateSettings();
    Prepared<SilkPlateCore> a (s);
    Prepared<SteelPlateCore> b (s);
    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_EQ (diffuserLengths (a.core, ch), silk);
        EXPECT_EQ (diffuserLengths (b.core, ch), steel);
        EXPECT_FLOAT_EQ (a.core.diffuserGain (ch, 3), 0.76f);
        EXPECT_FLOAT_EQ (b.core.diffuserGain (ch, 3), 0.78f);
    }

    // size leaves the diffusers alone; attack 0 shortens them
    s.size = 0.0f;
    Prepared<SilkPlateCore> small (s);
    EXPECT_EQ (diffuserLengths (small.core, 0), silk);
    // Size is still 0 from the step before, which was just shown to make no difference. The last
    // stage becomes 48000 * 0.00971 * 1.1, about 512.7, so 513 samples in place of the 660 at
    // attack 30.
    s.attack = 0.0f;
    Prepared<SilkPlateCore> sharp (s);
    EXPECT_EQ (sharp.core.diffuserLength (1, 5), std::round (48000.0f * 0.00971f * 1.1f));
}

TEST (PlateCores, NoModulationDepthMeansNoModulation)
{
    const auto input = noise (9000);
    auto slow = plateSettings();
    auto fast = slow;
    slow.mod_rate = 0.1f;
    fast.mod_rate = 10.0f;

    // The two rates are a hundredfold apart and the outputs are compared for exact equality. Depth
    // 0 must therefore remove the modulation altogether; even a rounding-sized trace of the
    // oscillator in a read position would show.
    Prepared<SilkPlateCore> a (slow), b (fast);
    Prepared<SteelPlateCore> c (slow), d (fast);
    EXPECT_EQ (renderCore (a.core, slow, input).left, renderCore (b.core, fast, input).left);
    EXPECT_EQ (renderCore (c.core, slow, input).right, renderCore (d.core, fast, input).right);

    // with depth, the rate is heard
    slow.mod_depth = fast.mod_depth = 100.0f;
    Prepared<SilkPlateCore> e (slow), f (fast);
    EXPECT_NE (renderCore (e.core, slow, input).left, renderCore (f.core, fast, input).left);
}

TEST (PlateCores, PreDelayZeroPassesTheSampleOnAtOnce)
{
    // 0.75 ms at 48 kHz is exactly 36 samples
    for (float predelay : { 0.0f, 0.75f })
    {
        auto s = plateSettings();
        s.predelay = predelay;
        const auto expectedArrival = predelay == 0.0f ? 0 : 36;

        Prepared<SilkPlateCore> silk (s);
        Prepared<SteelPlateCore> steel (s);
        // The loop stops at the expected arrival, and each step checks both ways: silence before
        // it, sound on it. With 0.75 ms the line must stay empty for n = 0 to 35 and fill at 36,
        // so an error of one sample in either direction fails.
        for (int n = 0; n <= expectedArrival; ++n)
        {
            const float x = n == 0 ? 1.0f : 0.0f;
            silk.core.processSample (x, 0.0f);
            steel.core.processSample (x, 0.0f);
            const bool arrived = n == expectedArrival;
            // Delay 0 reads the newest sample in the first tank line. It can be nonzero on the
            // arrival sample itself because the input section, diffusers included, lets part of
            // the signal through without delay.
            EXPECT_EQ (silk.core.tankDelayRead (0, 0, 0.0f) != 0.0f, arrived) << predelay << " " << n;
            EXPECT_EQ (steel.core.tankDelayRead (0, 0, 0.0f) != 0.0f, arrived) << predelay << " " << n;
        }
    }
}

TEST (SilkPlate, EachInputFeedsItsOwnHalfOfTheLines)
{
    // For the first 1000 samples nothing has passed a delay A yet (and so nothing
    // has come round through the mix), so only the lines the input feeds directly
    // carry sound.
    for (int channel : { 0, 1 })
    {
        Prepared<SilkPlateCore> p (plateSettings());
        for (int n = 0; n < 1000; ++n)
        {
            const float x = n == 0 ? 1.0f : 0.0f;
            p.core.processSample (channel == 0 ? x : 0.0f, channel == 1 ? x : 0.0f);
        }

        for (int line = 0; line < SilkPlateCore::numLines; ++line)
        {
            const bool fed = line % 2 == channel;
            EXPECT_EQ (lineContent (p.core, line, 0) > 0.0f, fed) << "channel " << channel << " line " << line;
            EXPECT_EQ (lineContent (p.core, line, 1), 0.0f) << "channel " << channel << " line " << line;
        }
    }
}

TEST (SteelPlate, TheLeftInputReachesHalfOneOnlyThroughHalfZero)
{
    auto s = plateSettings();
    Prepared<SteelPlateCore> p (s);
    const auto lengthA0 = (int) p.core.tankDelayLength (0, 0);
    const auto lengthB0 = (int) p.core.tankDelayLength (0, 1);

    // The input lasts 400 samples beyond the expected arrival in half 1, so a late arrival is
    // still seen and reported with its real position.
    Stereo input = impulse (lengthA0 + lengthB0 + 400, 1.0f, 0.0f);
    Stereo out (input.size());
    int halfOneStarts = -1;
    for (size_t n = 0; n < input.size(); ++n)
    {
        const auto y = p.core.processSample (input.left[n], input.right[n]);
        out.left[n] = y.left;
        out.right[n] = y.right;
        // Scanning the line costs 3200 reads per sample, so it stops once the start is known. The
        // check follows processSample, which makes n the very sample at which half 1 was first
        // fed. If that never happens, -1 remains and the comparison below fails.
        if (halfOneStarts < 0 && lineContent (p.core, 1, 0) > 0.0f)
            halfOneStarts = (int) n;
    }

    // the right output hears the left input first through the earliest tap on half 0
    EXPECT_EQ (firstNonZero (out.right), (size_t) (0.071f * (float) lengthA0));
    // half 1 is fed only once the sound has passed both delays of half 0
    EXPECT_EQ (halfOneStarts, lengthA0 + lengthB0);
}

TEST (PlateCores, ReverberationTimeFollowsDecayAtNeutralTone)
{
    const double rate = 48000.0;
    // This goes through the whole engine, not a bare core, so both plates are measured as they are
    // heard. Modes 0 and 1 select the plate.
    for (int mode : { 0, 1 })
        for (float decay : { 0.8f, 2.0f, 5.0f })
        {
            auto engine = makeEngine (0);
            engine->prepare (rate, 512);
            // The response outlasts the decay by a fifth plus 0.3 s, so the fall can be measured:
            // a decay of 5 s gives 6.3 s, or 302400 samples.
            const auto length = (size_t) (rate * (decay * 1.2 + 0.3));
            const auto response = render (*engine, impulse (length), neutralParams (0, mode, decay));
            const auto rt60 = measureRt60 (response, rate);
            // Dividing by the decay makes the tolerance relative: 5 percent allows 1.9 to 2.1 s at
            // a decay of 2 s.
            EXPECT_NEAR (rt60 / decay, 1.0, 0.05) << "mode " << mode << " decay " << decay << " measured " << rt60;
        }
}

namespace
{
    /** Random settings across every range, the way automation would send them. */
    ReverbSettings randomSettings (std::mt19937& random)
    {
        // Every draw takes from the one generator, so the settings depend on the order of the
        // statements below. Adding or moving one changes all later settings for a given seed.
        const auto in = [&random] (float low, float high)
        {
            return low + (high - low) * std::uniform_real_distribution<float> (0.0f, 1.0f) (random);
        };
        ReverbSettings s;
        s.decay = in (0.2f, 20.0f);
        s.predelay = in (0.0f, 250.0f);
        s.high_freq = in (1000.0f, 20000.0f);
        // One time in four the shelf is exactly 0, and bass_mult and mod_depth likewise get their
        // neutral value below. A continuous draw would hardly ever hit these values, so any
        // handling special to them would go untested.
        s.high_shelf = random() % 4 == 0 ? 0.0f : in (-24.0f, 0.0f);
        s.bass_freq = in (100.0f, 10000.0f);
        s.bass_mult = random() % 4 == 0 ? 1.0f : in (0.25f, 4.0f);
        s.size = in (0.0f, 100.0f);
        s.attack = in (0.0f, 100.0f);
        s.early_diff = in (0.0f, 100.0f);
        s.late_diff = in (0.0f, 100.0f);
        s.mod_rate = in (0.1f, 10.0f);
        s.mod_depth = random() % 4 == 0 ? 0.0f : in (0.0f, 100.0f);
        s.low_cut = in (10.0f, 1500.0f);
        s.high_cut = in (1000.0f, 20000.0f);
        return s;
    }

    /** Runs a core as the engine does (coefficients every 32 samples, each period
        in stretches of random length) next to its straightforward reference, and
        returns the first sample where they differ, or -1. */
    template <typename Core, typename Reference>
    long firstDifference (double rate, uint32_t seed, double seconds = 0.6, bool fixedShortDecay = false)
    {
        // One generator drives the settings, the stretch lengths and the negative zeros, and the
        // noise uses the same seed, so a reported difference can be reproduced from rate and seed.
        std::mt19937 random (seed);
        Core core;
        Reference reference;
        core.prepare (rate);
        reference.prepare (rate);

        const auto input = noise ((size_t) (rate * seconds), seed);
        auto s = randomSettings (random);
        long n = 0;

        while (n < (long) input.size())
        {
            // a new setting now and then, and a glide-like drift in between
            if (random() % 12 == 0)
                s = randomSettings (random);
            // Set anew in each period before the drift, so the decay stays at 0.2 * 1.001 = 0.2002
            // and cannot creep upwards, even after new random settings.
            if (fixedShortDecay)
                s.decay = 0.2f;
            s.decay = std::min (20.0f, s.decay * 1.001f);
            s.size = std::max (0.0f, s.size - 0.05f);

            core.updateCoefficients (s);
            reference.updateCoefficients (s);

            const auto period = std::min (32L, (long) input.size() - n);
            for (long done = 0; done < period;)
            {
                // A stretch is 1 to 32 samples, cut to what is left of the period, so no block
                // spans a coefficient update. The reference gets its update at the same sample.
                const auto stretch = std::min (period - done, (long) (1 + random() % 32));
                std::array<float, 32> inL, inR, outL, outR;
                for (long i = 0; i < stretch; ++i)
                {
                    // bursts with silence between, an occasional negative zero
                    const bool on = fixedShortDecay ? n + done + i < 2000 : ((n + done + i) / 4000) % 3 != 2;
                    inL[(size_t) i] = on ? input.left[(size_t) (n + done + i)] : (random() % 97 == 0 ? -0.0f : 0.0f);
                    inR[(size_t) i] = on ? input.right[(size_t) (n + done + i)] : 0.0f;
                }

                core.processBlock (inL.data(), inR.data(), outL.data(), outR.data(), (int) stretch);

                for (long i = 0; i < stretch; ++i)
                {
                    const auto expected = reference.processSample (inL[(size_t) i], inR[(size_t) i]);
                    // Bit patterns are compared because == would treat 0.0f and -0.0f as equal and
                    // hide a wrong sign on a silent sample.
                    if (std::bit_cast<uint32_t> (expected.left) != std::bit_cast<uint32_t> (outL[(size_t) i])
                        || std::bit_cast<uint32_t> (expected.right) != std::bit_cast<uint32_t> (outR[(size_t) i]))
                        return n + done + i;
                }
                done += stretch;
            }
            n += period;
        }
        return -1;
    }
}

TEST (PlateCores, GiveExactlyWhatTheStraightforwardPlatesGive)
{
    for (double rate : { 8000.0, 44100.0, 96000.0 })
    {
        EXPECT_EQ ((firstDifference<SilkPlateCore, ReferenceSilkPlate> (rate, 11)), -1) << rate;
        EXPECT_EQ ((firstDifference<SteelPlateCore, ReferenceSteelPlate> (rate, 12)), -1) << rate;
    }
}

TEST (PlateCores, StayExactWhereTheTailFlushesToZero)
{
    // With denormals flushed, as hosts run, a dying tail leaves signed zeros in the
    // lines; even the sign of a silent sample must come out as the plain plate's.
    const auto mxcsr = _mm_getcsr();
    // 0x8000 flushes denormal results to zero and 0x0040 treats denormal inputs as zero. The
    // register belongs to the thread, so core and reference both run under it, and the old value
    // goes back at the end so that later tests keep their usual arithmetic.
    _mm_setcsr (mxcsr | 0x8040);
    EXPECT_EQ ((firstDifference<SilkPlateCore, ReferenceSilkPlate> (8000.0, 21, 6.0, true)), -1);
    EXPECT_EQ ((firstDifference<SteelPlateCore, ReferenceSteelPlate> (8000.0, 22, 6.0, true)), -1);
    _mm_setcsr (mxcsr);
}
