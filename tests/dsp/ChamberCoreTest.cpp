// The chamber core's tables, coefficients and glides, from the numbers that
// define them.
#include <ChamberCore.h>
#include <OnePole.h>

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

using namespace dsp_engines;

namespace
{
    using Ramp = ChamberCore::Ramp;

    // At size 100 the length tables apply unscaled, and the flat shelf with bass_mult 1 adds no
    // tone colour. Tests that need something else change the returned copy.
    ReverbSettings chamberSettings (float size = 100.0f, float decay = 2.0f)
    {
        ReverbSettings s;
        s.decay = decay;
        s.predelay = 0.0f;
        s.high_freq = 6000.0f;
        s.high_shelf = 0.0f;
        s.bass_freq = 300.0f;
        s.bass_mult = 1.0f;
        s.size = size;
        s.attack = 35.0f;
        s.early_diff = 100.0f;
        s.late_diff = 100.0f;
        s.mod_rate = 0.5f;
        s.mod_depth = 20.0f;
        s.low_cut = 20.0f;
        s.high_cut = 9000.0f;
        return s;
    }

    // The first update after prepare jumps to its targets, so the returned core's values can be
    // read at once, without running samples through it.
    ChamberCore prepared (double rate, const ReverbSettings& s, int stone)
    {
        ChamberCore core;
        core.prepare (rate);
        core.updateCoefficients (s, stone);
        return core;
    }

    /** Runs the core over an impulse-like input for n samples, updating every 32. */
    std::vector<StereoSample> run (ChamberCore& core, const ReverbSettings& s, int stone, size_t n, float left, float right)
    {
        std::vector<StereoSample> out (n);
        for (size_t i = 0; i < n; ++i)
        {
            // The glide takes 32 samples, so an update at this spacing finds the previous one
            // finished. At sample 0 it repeats the update made by prepared, which changes nothing
            // when the settings are the same.
            if (i % 32 == 0)
                core.updateCoefficients (s, stone);
            out[i] = core.processSample (i == 0 ? left : 0.0f, i == 0 ? right : 0.0f);
        }
        return out;
    }
}

TEST (ChamberCore, MixMatrixIsAnOrthonormalShuffledCosineTransform)
{
    // Each pair of rows is multiplied out: 1 on the diagonal and 0 elsewhere means the mix neither
    // adds nor loses energy, so the decay of the loops is left to their gains.
    ChamberCore core;
    core.prepare (48000.0);
    const auto& m = core.getMixMatrix();

    for (size_t a = 0; a < 12; ++a)
        for (size_t b = 0; b < 12; ++b)
        {
            double dot = 0.0;
            for (size_t i = 0; i < 12; ++i)
                dot += (double) m[a][i] * m[b][i];
            EXPECT_NEAR (dot, a == b ? 1.0 : 0.0, 1e-6) << a << " " << b;
        }

    // The rows are cosine rows in shuffled order. Row 9 holds the constant one, 1/√12 = 0.288675,
    // and row 0 holds k = 3, whose first entry is cos(π/8) × √(1/6). Changing the shuffle moves
    // these two rows even though the matrix would still pass the check above.
    for (size_t i = 0; i < 12; ++i)
        EXPECT_EQ (m[9][i], 0.28867513f); // k = 0
    EXPECT_FLOAT_EQ (m[0][0], (float) (std::cos (3.14159265358979 / 8.0) * std::sqrt (1.0 / 6.0))); // k = 3

    // Each tap is 0.91 times the one before: 0.28, 0.2548, 0.2319 and so on down to 0.0992.
    const float gains[] { 0.28f, 0.2548f, 0.2319f, 0.2110f, 0.1920f, 0.1747f, 0.1590f, 0.1447f, 0.1317f, 0.1198f, 0.1090f, 0.0992f };
    for (size_t j = 0; j < 12; ++j)
        EXPECT_NEAR (core.getTapGains()[j], gains[j], 1e-4f) << j;
}

TEST (ChamberCore, LengthsFollowTheCharacterTables)
{
    // First and last line length in seconds. Character 0 gives 0.0193 × 48000 = 926.4, so 926
    // samples, and character 1 gives 657.6, so 658; its lengths spread wider at both ends.
    struct Case { int stone; float first, last; };
    for (const auto& c : { Case { 0, 0.0193f, 0.0671f }, Case { 1, 0.0137f, 0.0883f } })
    {
        const auto core = prepared (48000.0, chamberSettings(), c.stone);
        EXPECT_EQ (core.value (Ramp::fdnLengths), std::round (c.first * 48000.0f)) << c.stone;
        EXPECT_EQ (core.value (Ramp::fdnLengths + 11), std::round (c.last * 48000.0f)) << c.stone;

        // the first line's allpass: 1.7 ms × (0.55 + 0.6)
        EXPECT_EQ (core.value (Ramp::fdnAllpassLengths), std::round (48000.0f * 0.0017f * 1.15f));
        EXPECT_FLOAT_EQ (core.value (Ramp::fdnAllpassGains), 0.76f);
    }

    // a chamber of size 0 at 8 kHz keeps every loop at its minimum or longer
    auto small = chamberSettings (0.0f);
    // With both diffusion settings at zero too, the lengths are checked at the low end of three
    // controls at once, and at a low rate where few samples remain.
    small.early_diff = small.late_diff = 0.0f;
    for (const int stone : { 0, 1 })
    {
        const auto core = prepared (8000.0, small, stone);
        for (size_t k = 0; k < 12; ++k)
        {
            EXPECT_GE (core.value (Ramp::fdnLengths + k), 4.0f);
            EXPECT_GE (core.value (Ramp::fdnAllpassLengths + k), 1.0f);
        }
        for (size_t i = 0; i < 16; ++i)
            EXPECT_GE (core.value (Ramp::diffuserLengths + i), 1.0f);
    }
}

TEST (ChamberCore, LeftEarlyTapsRunLaterThanTheRightByTwiceTheirOffset)
{
    for (const int stone : { 0, 1 })
    {
        const auto core = prepared (48000.0, chamberSettings(), stone);
        // The left taps fill slots 0 to 11 and the right ones 12 to 23. Tap 0 has no offset, so
        // both sides start together.
        EXPECT_EQ (core.value (Ramp::earlyTapDelays), core.value (Ramp::earlyTapDelays + 12));
        for (size_t j = 1; j < 12; ++j)
        {
            // For j = 1 the offset is 0.13 + 0.17 = 0.30 ms, so the sides lie 0.60 ms or 28.8
            // samples apart. The tolerance of 0.01 samples means these delays must stay
            // fractional; rounding them would fail here.
            const auto offset = ((float) (j % 3) * 0.13f + 0.17f) * 0.001f;
            const auto gap = core.value (Ramp::earlyTapDelays + j) - core.value (Ramp::earlyTapDelays + 12 + j);
            EXPECT_NEAR (gap, 2.0f * offset * 48000.0f, 1e-2f) << stone << " " << j;
        }
    }
}

TEST (ChamberCore, BassShelfAndBassDecayFollowTheTrebleShelf)
{
    // lowShelfDb is the level after its clamp, while factor is the bass decay factor that the
    // check below still clamps to 0.2..4.5. With bass_mult 4 the shelf would be 2.6 × 2 + 1.4 =
    // 6.6 dB and is held at 3.6. With 0.25 the factor is about 0.208, just above the lower clamp.
    struct Case { float highShelf, bassMult; int stone; float lowShelfDb; float factor; };
    const Case cases[] {
        { 0.0f, 2.0f, 0, 0.0f, 2.0f }, // flat treble: flat bass shelf, bass factor is bass_mult itself
        { 0.0f, 0.5f, 1, 0.0f, 0.5f },
        { -6.0f, 1.0f, 0, 1.4f, 1.35f },
        { -6.0f, 1.5f, 1, 2.6f * std::log2 (1.5f) + 1.4f, std::pow (1.5f, 1.35f) * 1.4f },
        { -6.0f, 4.0f, 1, 3.6f, 4.5f }, // both clamped
        { -6.0f, 0.25f, 0, 2.6f * -2.0f + 1.4f, std::pow (0.25f, 1.35f) * 1.35f },
    };

    for (const auto& c : cases)
    {
        auto s = chamberSettings();
        s.high_shelf = c.highShelf;
        s.bass_mult = c.bassMult;

        const auto tone = ChamberCore::toneCoefficients (48000.0, s);
        // Elements 5 and 6 are the low and high shelf as gain minus one. The high shelf divides by
        // 44 instead of 20, so a setting of -6 cuts about 2.7 dB.
        EXPECT_NEAR (tone[5], std::pow (10.0f, c.lowShelfDb / 20.0f) - 1.0f, 1e-6f) << c.highShelf << " " << c.bassMult;
        EXPECT_NEAR (tone[6], std::pow (10.0f, c.highShelf / 44.0f) - 1.0f, 1e-6f);

        const auto decay = ChamberCore::decayCoefficients (48000.0, 0.05f, s, c.stone);
        // 6.9077554 is ln 1000, the 60 dB of a decay time, so a 50 ms loop at 2 s has gain 0.8414.
        const auto k = 0.05f * -6.9077554f;
        EXPECT_FLOAT_EQ (decay.gain, std::exp (k / 2.0f));
        // The bass has its own decay time: factor × 2 s divided by 1.32 or 1.42 for the character.
        // A factor of 2 on character 0 gives 4 / 1.32 = 3.03 s.
        EXPECT_NEAR (decay.bassGain, std::exp (k / (std::clamp (c.factor, 0.2f, 4.5f) * 2.0f / (c.stone ? 1.42f : 1.32f))), 1e-6f);
        EXPECT_EQ (decay.bassCoef, OnePole::settingCoefficient (300.0, 48000.0));
    }
}

TEST (ChamberCore, TheFirstUpdateJumpsAndTheNextGlidesOntoWholeLengths)
{
    ChamberCore core;
    core.prepare (48000.0);
    core.updateCoefficients (chamberSettings (40.0f), 0);
    EXPECT_FALSE (core.isGliding());
    const auto from = core.value (Ramp::fdnLengths + 5);
    // Size 40 scales the length by 0.676: 0.0389 × 48000 × 0.676 = 1262.2, so 1262 samples. Size
    // 90 below scales by 0.946 and gives 1766, so the glide moves 504 / 32 = 15.75 samples per
    // step.
    EXPECT_EQ (from, std::round ((40.0f * 0.54f * 0.01f + 0.46f) * 0.0389f * 48000.0f));

    core.updateCoefficients (chamberSettings (90.0f), 0);
    EXPECT_TRUE (core.isGliding());
    const auto to = std::round ((90.0f * 0.54f * 0.01f + 0.46f) * 0.0389f * 48000.0f);
    for (int k = 1; k <= 32; ++k)
    {
        core.processSample (0.0f, 0.0f);
        const auto expected = from + (to - from) * (float) k / 32.0f;
        EXPECT_NEAR (core.value (Ramp::fdnLengths + 5), expected, 1e-3f) << k;
    }
    // The end value is compared exactly: the last step must land on the whole length, with no
    // rounding left over from the steps.
    EXPECT_EQ (core.value (Ramp::fdnLengths + 5), to);
    EXPECT_FALSE (core.isGliding());

    // the same settings again: nothing glides
    core.updateCoefficients (chamberSettings (90.0f), 0);
    EXPECT_FALSE (core.isGliding());
}

TEST (ChamberCore, WithoutModulationTheRateMakesNoDifference)
{
    // The rates differ a hundredfold, and with depth 0 half a second of output must still match
    // bit for bit.
    auto slow = chamberSettings();
    slow.mod_depth = 0.0f;
    slow.mod_rate = 0.1f;
    auto fast = slow;
    fast.mod_rate = 10.0f;

    auto a = prepared (48000.0, slow, 1);
    auto b = prepared (48000.0, fast, 1);
    const auto x = run (a, slow, 1, 24000, 1.0f, 0.5f);
    const auto y = run (b, fast, 1, 24000, 1.0f, 0.5f);
    for (size_t i = 0; i < x.size(); ++i)
    {
        ASSERT_EQ (x[i].left, y[i].left) << i;
        ASSERT_EQ (x[i].right, y[i].right) << i;
    }
}

TEST (ChamberCore, ALeftImpulseReachesBothEarlyOutputs)
{
    // Before the network answers (its shortest loop plus the attack tap), all that
    // comes out is the early layer: the left input reaches the right side too.
    const auto s = chamberSettings();
    auto core = prepared (48000.0, s, 0);
    // Both delays are read from the core itself. The settings stay the same during the run, so
    // nothing glides and the window holds.
    const auto window = (size_t) (core.value (Ramp::fdnLengths) + core.value (Ramp::attackTapDelays));
    const auto out = run (core, s, 0, window, 1.0f, 0.0f);

    double left = 0.0, right = 0.0;
    for (const auto& o : out)
    {
        left += (double) o.left * o.left;
        right += (double) o.right * o.right;
    }
    EXPECT_GT (left, 1e-6);
    EXPECT_GT (right, 1e-6);
    EXPECT_GT (left, right); // 0.78 of every tap on its own side, 0.22 on the other
}

TEST (ChamberCore, BlocksEqualSingleSamplesWhetherTheValuesGlideOrNot)
{
    // Updates alternate between changed and repeated settings, so some periods
    // glide and some hold still; processBlock in odd stretches must equal
    // processSample throughout.
    ChamberCore blocks, samples;
    blocks.prepare (44100.0);
    samples.prepare (44100.0);

    std::mt19937 random (10);
    std::uniform_real_distribution<float> value (-1.0f, 1.0f);
    for (int period = 0; period < 400; ++period)
    {
        // The size leaves 30 on every third period and returns on the next, the decay rises by one
        // every 40 periods, and the character changes once, at period 251.
        auto s = chamberSettings (period % 3 == 0 ? 30.0f + (float) (period % 50) : 30.0f, 1.0f + (float) (period / 40));
        s.predelay = (float) (period % 5) * 3.0f;
        const auto stone = period > 250 ? 1 : 0;
        blocks.updateCoefficients (s, stone);
        samples.updateCoefficients (s, stone);

        float inL[32], inR[32], outL[32], outR[32];
        for (int k = 0; k < 32; ++k)
        {
            inL[k] = value (random);
            inR[k] = value (random);
        }
        // The split point walks through 0 to 31, so every way of cutting a period in two is
        // covered. At 0 the whole period goes through in one call, and neither call is ever given
        // an empty stretch.
        const int split = period % 32;
        if (split > 0)
            blocks.processBlock (inL, inR, outL, outR, split);
        blocks.processBlock (inL + split, inR + split, outL + split, outR + split, 32 - split);

        for (int k = 0; k < 32; ++k)
        {
            const auto out = samples.processSample (inL[k], inR[k]);
            // Exact equality, not a tolerance: a block path that computes in another order and
            // rounds differently would fail.
            ASSERT_EQ (out.left, outL[k]) << period << " " << k;
            ASSERT_EQ (out.right, outR[k]) << period << " " << k;
        }
    }
}
