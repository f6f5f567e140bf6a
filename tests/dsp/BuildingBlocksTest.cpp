/*
 * Checks the small parts a reverb is built from against closed formulas and hand-worked numbers:
 * delay ring, one-pole coefficients, loop damping, tone shelves and the eight-point Hadamard mix.
 * The tests share no state, only a settings helper with flat tone, and build their own objects, so
 * they can run in any order. A test that needs coloured tone starts from that helper and changes
 * just the fields it is about.
 */
#include <DampedDelay.h>
#include <DelayLine.h>
#include <Hadamard8.h>
#include <OnePole.h>
#include <ToneFilter.h>

#include <gtest/gtest.h>

#include <cmath>

using namespace dsp_engines;

namespace
{
    ReverbSettings neutralSettings (float decay)
    {
        ReverbSettings s;
        s.decay = decay;
        s.high_freq = 6000.0f;
        s.high_shelf = 0.0f;
        s.bass_freq = 300.0f;
        s.bass_mult = 1.0f;
        return s;
    }
}

TEST (DelayLine, AllocationSizesTheRingToAPowerOfTwo)
{
    // The expected delays are rate times seconds plus 16 samples: 48000 × 0.07 = 3360 gives 3376.
    // The ring is a power of two above that delay, so 16 needs 32 slots, not 16.
    struct Case { double rate, seconds; int maxDelay; size_t size; };
    for (const auto& c : { Case { 48000.0, 0.07, 3376, 4096 }, Case { 48000.0, 0.0, 16, 32 }, Case { 192000.0, 0.26, 49936, 65536 } })
    {
        DelayLine line;
        line.allocate (c.rate, c.seconds);
        EXPECT_EQ (line.getMaxDelay(), c.maxDelay);
        EXPECT_EQ (line.getSize(), c.size);
    }

    DelayLine tiny;
    // A request for no samples still leaves a usable delay of one.
    tiny.allocateSamples (0);
    EXPECT_EQ (tiny.getMaxDelay(), 1);
}

TEST (DelayLine, ReadsInterpolateTowardsTheOlderSampleAndClamp)
{
    DelayLine line;
    line.allocate (48000.0, 0.0); // maxDelay 16

    for (float x : { 1.0f, 2.0f, 3.0f, 4.0f })
        line.write (x);

    // Delay 0 is the newest sample. 2.5 lies halfway between delay 2 (value 2) and delay 3 (value
    // 1), hence 1.5; a negative delay reads as 0.
    EXPECT_FLOAT_EQ (line.read (0.0f), 4.0f);
    EXPECT_FLOAT_EQ (line.read (1.0f), 3.0f);
    EXPECT_FLOAT_EQ (line.read (2.5f), 1.5f);
    EXPECT_FLOAT_EQ (line.read (-3.0f), 4.0f);

    // Forty writes go past the 32 slots, so these reads also cover the wrap. The last value
    // written is 49, and 16 samples back is 33.
    for (int i = 0; i < 40; ++i)
        line.write ((float) (i + 10));

    // far beyond maxDelay: the sample maxDelay back
    EXPECT_FLOAT_EQ (line.read (1.0e9f), line.read (16.0f));
    EXPECT_FLOAT_EQ (line.read (16.0f), 49.0f - 16.0f);

    line.clear();
    EXPECT_EQ (line.read (3.0f), 0.0f);
    EXPECT_EQ (line.getMaxDelay(), 16);
}

TEST (OnePole, DesignFrequenciesAboveTheLimitBecomeFortyFivePercentOfTheRate)
{
    // At 8 kHz the limit is 0.45 × 8000 = 3600 Hz, so both design frequencies give the same
    // coefficient. Settings are also held at 1 Hz from below.
    EXPECT_EQ (OnePole::designCoefficient (15500.0, 8000.0), OnePole::coefficientFor (3600.0, 8000.0));
    EXPECT_EQ (OnePole::designCoefficient (13500.0, 8000.0), OnePole::coefficientFor (3600.0, 8000.0));
    EXPECT_EQ (OnePole::settingCoefficient (0.1, 48000.0), OnePole::coefficientFor (1.0, 48000.0));
    EXPECT_EQ (OnePole::settingCoefficient (30000.0, 48000.0), OnePole::coefficientFor (21600.0, 48000.0));

    // DC passes the low-pass unchanged once settled
    OnePole lp;
    lp.setFrequency (1000.0, 48000.0);
    float y = 0.0f;
    for (int i = 0; i < 2000; ++i)
        y = lp.process (1.0f);
    EXPECT_NEAR (y, 1.0f, 1e-5f);
}

TEST (DampingFilter, PassGainsFollowTheDecay)
{
    DampingFilter neutral;
    computeDampingCoefficients (neutral, 48000.0, 0.05f, neutralSettings (2.0f));
    // A 50 ms loop makes 40 passes in 2 s; at 1.5 dB each that is the 60 dB of the decay time, and
    // one pass is 0.8414.
    EXPECT_NEAR (neutral.gain, std::pow (10.0, -3.0 * 0.05 / 2.0), 1e-6);
    EXPECT_NEAR (neutral.gain, 0.8414f, 1e-4f);
    EXPECT_FLOAT_EQ (neutral.bassGain, neutral.gain);
    EXPECT_FLOAT_EQ (neutral.hfRatio, 1.0f);
    EXPECT_LT (neutral.shelfGain, 1.0f);

    DampingFilter steel;
    computeSteelDampingCoefficients (steel, 48000.0, 0.05f, neutralSettings (2.0f));
    EXPECT_LT (steel.shelfGain, neutral.shelfGain);
    EXPECT_FLOAT_EQ (steel.gain, neutral.gain);

    auto dark = neutralSettings (2.0f);
    dark.high_shelf = -12.0f;
    dark.bass_mult = 2.0f;
    DampingFilter coloured;
    computeDampingCoefficients (coloured, 48000.0, 0.05f, dark);
    EXPECT_LT (coloured.hfRatio, 1.0f);           // treble dies faster
    EXPECT_GT (coloured.bassGain, coloured.gain); // bass lasts longer
}

TEST (DampedDelay, LengthRoundsToWholeSamplesAndNeverFallsBelowOne)
{
    DampedDelay d;
    d.line.allocate (48000.0, 0.07);
    // 48000 × 0.00117 = 56.16, which becomes 56 samples.
    d.setLength (48000.0, 0.00117f, neutralSettings (2.0f));
    EXPECT_EQ (d.length, std::round (48000.0f * 0.00117f));

    d.setLength (48000.0, 0.0f, neutralSettings (2.0f));
    EXPECT_EQ (d.length, 1.0f);
}

TEST (ToneFilter, ShelvesAreFlatOnlyAtNeutralTone)
{
    // The shelves are stored as gain minus one, so 0 is flat. A treble shelf of -6 also lifts the
    // bass by 1.5 dB, even with bass_mult at 1.
    struct Case { float bassMult, highShelf, lowShelf, highShelfGain; };
    for (const auto& c : { Case { 1.0f, 0.0f, 0.0f, 0.0f },
                           Case { 1.0f, -6.0f, std::pow (10.0f, 1.5f / 20.0f) - 1.0f, std::pow (10.0f, -6.0f / 44.0f) - 1.0f } })
    {
        ToneFilter tone;
        auto s = neutralSettings (2.0f);
        s.bass_mult = c.bassMult;
        s.high_shelf = c.highShelf;
        computeToneCoefficients (tone, 48000.0, s);
        EXPECT_NEAR (tone.lowShelf, c.lowShelf, 1e-6f);
        EXPECT_NEAR (tone.highShelf, c.highShelfGain, 1e-6f);
    }

    ToneFilter tone;
    auto s = neutralSettings (2.0f);
    s.high_shelf = -6.0f;
    computeToneCoefficients (tone, 48000.0, s);
    EXPECT_NEAR (tone.lowShelf, 0.1885f, 1e-4f);
}

TEST (Hadamard8, IsOrthonormalAndItsOwnInverse)
{
    // Each output is 1/√8, so the energy of the impulse stays 1.
    std::array<float, 8> impulse { 1, 0, 0, 0, 0, 0, 0, 0 };
    hadamard8 (impulse);
    for (auto v : impulse)
        EXPECT_FLOAT_EQ (v, 0.35355338f);

    std::array<float, 8> x { 0.3f, -1.0f, 2.5f, 0.0f, 4.0f, -0.25f, 1.0f, 7.0f };
    auto y = x;
    hadamard8 (y);
    hadamard8 (y);
    for (size_t i = 0; i < 8; ++i)
        EXPECT_NEAR (y[i], x[i], 1e-5f);
}
