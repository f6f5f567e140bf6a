// The room core's tables and coefficients, from the numbers that define them.
#include <RoomCore.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

using namespace dsp_engines;

namespace
{
    // The shelf at 0 dB and the bass multiplier at 1 keep the tone neutral, and there is no
    // pre-delay. At the default size of 100 the line lengths are those of the tables; tests change
    // single fields from here.
    ReverbSettings roomSettings (float size = 100.0f, float decay = 2.0f)
    {
        ReverbSettings s;
        s.decay = decay;
        s.predelay = 0.0f;
        s.high_freq = 6000.0f;
        s.high_shelf = 0.0f;
        s.bass_freq = 300.0f;
        s.bass_mult = 1.0f;
        s.size = size;
        s.attack = 25.0f;
        s.early_diff = 100.0f;
        s.late_diff = 100.0f;
        s.mod_rate = 0.5f;
        s.mod_depth = 15.0f;
        s.low_cut = 20.0f;
        s.high_cut = 10000.0f;
        return s;
    }

    // What a room is expected to be: its sides in metres, the gain left after one wall reflection,
    // and the network's line lengths in seconds.
    struct Room
    {
        const char* name;
        int live;
        double lx, ly, lz, wall;
        std::array<float, 16> lines;
    };

    const Room studio { "studio", 0, 6.1, 4.4, 2.9, 0.68,
                        { 0.0083f, 0.0097f, 0.0113f, 0.0131f, 0.0149f, 0.0167f, 0.0187f, 0.0209f,
                          0.0233f, 0.0257f, 0.0281f, 0.0307f, 0.0331f, 0.0359f, 0.0383f, 0.0413f } };
    const Room live { "live", 1, 11.3, 8.1, 4.9, 0.79,
                      { 0.0137f, 0.0151f, 0.0181f, 0.0217f, 0.0241f, 0.0283f, 0.0311f, 0.0337f,
                        0.0389f, 0.0421f, 0.0457f, 0.0499f, 0.0523f, 0.0569f, 0.0611f, 0.0653f } };

    // The rate has to be set before the coefficients, since lengths and filter coefficients are
    // derived from it. The core comes back after exactly one update and has processed no samples.
    RoomCore prepared (double rate, const ReverbSettings& s, int liveFlag)
    {
        RoomCore core;
        core.prepare (rate);
        core.updateCoefficients (s, liveFlag);
        return core;
    }
}

TEST (RoomCore, TapTableIsTheImageSourceModelOfEachRoom)
{
    for (const auto* room : { &studio, &live })
    {
        SCOPED_TRACE (room->name);
        const auto core = prepared (48000.0, roomSettings(), room->live);

        for (int o = 0; o < 2; ++o)
        {
            // Each ear has its own table, in which the first 24 taps belong to the left source and
            // the rest to the right.
            const auto& taps = core.getTaps (o);
            double energy = 0.0;
            for (size_t t = 0; t < taps.size(); ++t)
            {
                energy += (double) taps[t].gain * taps[t].gain;
                EXPECT_GE (taps[t].delay, 0.0f); // measured from the direct path
                EXPECT_EQ (taps[t].source, t < 24 ? 0 : 1);
            }
            // The squared gains of each ear sum to 0.7 squared, so both rooms feed the same early
            // energy whatever their size and walls.
            EXPECT_NEAR (energy, 0.49, 1e-5);
        }

        // The first tap of the left ear: the left source's image two rooms along
        // x; the fourth: its first-order image in the x = 0 wall.
        const double source[3] { 0.43 * room->lx, 0.29 * room->ly, 0.43 * room->lz };
        const double ear[3] { 0.48 * room->lx, 0.66 * room->ly, 0.46 * room->lz };
        // Images along x share the source's y and z, so only x varies here.
        const auto distance = [&] (double x) { return std::hypot (x - ear[0], source[1] - ear[1], source[2] - ear[2]); };
        const auto direct = distance (source[0]);
        // Moving the source by two room lengths equals one reflection in each x wall, hence second
        // order; negating x mirrors it once in the wall at x = 0. In the studio the source at
        // 2.623 m has images at -9.577 m and -2.623 m, and the ear is at 2.928 m.
        const auto secondOrder = distance (-2.0 * room->lx + source[0]);
        const auto firstOrder = distance (-source[0]);

        const auto& taps = core.getTaps (0);
        // Path lengths beyond the direct one become samples at 343 m/s. In the studio the paths
        // are about 1.66 m direct, 5.79 m first order and 12.61 m second order, which gives delays
        // of about 1533 samples here and 578 for the fourth tap.
        EXPECT_NEAR (taps[0].delay, (secondOrder - direct) / 343.0 * 48000.0, 1e-2);
        EXPECT_NEAR (taps[3].delay, (firstOrder - direct) / 343.0 * 48000.0, 1e-2);
        // A tap's gain is the wall gain to the power of its order, divided by its distance. The
        // ratio cancels the common energy scaling and leaves one extra wall reflection: 0.68 ×
        // 5.79 / 12.61, about 0.31 in the studio.
        EXPECT_NEAR (taps[0].gain / taps[3].gain, room->wall * firstOrder / secondOrder, 1e-5);
    }
}

TEST (RoomCore, TapTableIsRebuiltOnlyWhenSizeOrCharacterChange)
{
    RoomCore core;
    core.prepare (48000.0);
    auto s = roomSettings (60.0f);

    // The steps run in order on one core, and builds is the running total after each. 60.00001f is
    // a different float from 60.0f, as floats near 60 lie about 0.000004 apart.
    struct Step { float size; int live; bool reset; int builds; };
    const Step steps[] {
        { 60.0f, 0, false, 1 },
        { 60.0f, 0, false, 1 },       // same size and flag: kept
        { 60.00001f, 0, false, 2 },   // any change of size
        { 60.00001f, 1, false, 3 },   // the flag
        { 60.00001f, 2, false, 3 },   // another nonzero flag is the same live room
        { 60.00001f, 1, true, 4 },    // after a reset, even unchanged
    };
    for (const auto& step : steps)
    {
        // The reset comes before an update with unchanged values, so a rebuild can only be due to
        // the reset.
        if (step.reset)
            core.reset();
        s.size = step.size;
        core.updateCoefficients (s, step.live);
        EXPECT_EQ (core.getTapTableBuilds(), step.builds) << step.size << " " << step.live;
    }
}

TEST (RoomCore, NetworkAndDiffuserLengthsFollowTheTables)
{
    for (const auto* room : { &studio, &live })
    {
        SCOPED_TRACE (room->name);
        const auto core = prepared (48000.0, roomSettings(), room->live);
        // Lengths are whole samples: the studio's first line of 0.0083 s is 398.4 samples and
        // rounds to 398.
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ (core.getFdnLengths()[(size_t) i], std::round (48000.0f * room->lines[(size_t) i])) << i;

        // the first line's allpass: 1.1 ms × (0.55 + 0.6), stretched in the live room
        EXPECT_EQ (core.getFdnAllpassLength (0), room->live ? 83.0f : 61.0f);
        EXPECT_FLOAT_EQ (core.getFdnAllpassGain (0), 0.76f);
    }

    const auto core = prepared (48000.0, roomSettings(), 0);
    // Each product is rounded to whole samples: 1.15 ms is 55.2 and gives 55, 5.267 ms is 252.8
    // and gives 253, and 1.495 ms is 71.76 and gives 72.
    EXPECT_EQ (core.getEarlyAllpassLength (0, 0), 55.0f);  // 1 ms × 1.15
    EXPECT_EQ (core.getEarlyAllpassLength (1, 2), 253.0f); // (3.3 + 1 + 0.28) ms × 1.15
    EXPECT_FLOAT_EQ (core.getEarlyAllpassGain (0, 0), 0.76f);
    EXPECT_EQ (core.getLateAllpassLength (0, 0), 72.0f);   // 1.3 ms × 1.15
    EXPECT_FLOAT_EQ (core.getLateAllpassGain (1, 1), 0.74f);

    // attack 25 %: window (0.25 × 24 + 2) ms, gains from the character
    EXPECT_FLOAT_EQ (core.getAttackSamples(), 384.0f);
    // A higher attack takes level from the early part and adds a little to the late one. At 25 %
    // the early gain is 0.8375 × 1.2 = 1.005 and the late gain 1.03 × 2.7 = 2.781.
    EXPECT_FLOAT_EQ (core.getEarlyGain(), (1.0f - 0.25f * 0.65f) * 1.2f);
    EXPECT_FLOAT_EQ (core.getLateGain(), (0.25f * 0.12f + 1.0f) * 2.0f * 1.35f);
}

TEST (RoomCore, InputGainMakesUpForTheMeanLoopGain)
{
    for (const float decay : { 0.3f, 2.0f, 15.0f })
    {
        const auto s = roomSettings (100.0f, decay);
        const auto core = prepared (48000.0, s, 0);

        double loop = 0.0;
        // One loop is a line plus its allpass, in seconds. The term 7i mod 17 scatters the allpass
        // lengths so that no two lines share one; for i = 0 it leaves the 1.1 ms of the length
        // test.
        for (int i = 0; i < 16; ++i)
            loop += (((7 * i) % 17) * 0.00034 + 0.0011) * 1.15 + studio.lines[(size_t) i];
        // The constant is the natural logarithm of 1000, so g is the gain of one mean loop that
        // falls by 60 dB within the decay time. The mean loop is about 27.5 ms; a decay of 2 s
        // gives g of about 0.909 and an input gain of about 0.416. Longer decays bring g nearer to
        // 1 and the input gain down.
        const auto g = std::exp (-6.9077554 * loop / 16.0 / decay);
        EXPECT_NEAR (core.getInputGain(), std::sqrt (1.0 - g * g), 1e-5) << decay;
    }
}

TEST (RoomCore, LongDecaysDarkenTheEarlyReflections)
{
    struct Case { float decay; double corner; };
    // Up to 2.3 s the corner is the high cut of 10000 Hz, and from 2.8 s it is 0.82 of high_freq,
    // 4920 Hz. The outer cases show that it holds still beyond both ends.
    for (const auto& c : { Case { 0.5f, 10000.0 }, Case { 2.3f, 10000.0 }, Case { 2.8f, 0.82 * 6000.0 }, Case { 12.0f, 0.82 * 6000.0 } })
    {
        const auto core = prepared (48000.0, roomSettings (100.0f, c.decay), 0);
        EXPECT_FLOAT_EQ (core.getEarlyDampingCoef(), OnePole::settingCoefficient (c.corner, 48000.0)) << c.decay;
    }

    // halfway the corner moves along a smooth step
    const auto core = prepared (48000.0, roomSettings (100.0f, 2.55f), 0);
    // 2.55 s is the middle of the range from 2.3 to 2.8 s, where a smooth step is exactly one
    // half, so the corner is 7460 Hz.
    const auto m = 0.82f * 6000.0f;
    EXPECT_FLOAT_EQ (core.getEarlyDampingCoef(), OnePole::settingCoefficient (10000.0f + (m - 10000.0f) * 0.5f, 48000.0));
}

TEST (RoomCore, LengthsStayAtTheirMinimumsAtSizeZeroAndTheLowestRate)
{
    auto s = roomSettings (0.0f);
    // Size, diffusion and rate are all at their lowest, which makes every length as short as it
    // gets. An allpass shorter than one sample would be a feedback loop without delay.
    s.early_diff = s.late_diff = 0.0f;
    for (const int liveFlag : { 0, 1 })
    {
        const auto core = prepared (8000.0, s, liveFlag);
        for (int i = 0; i < 16; ++i)
        {
            EXPECT_GE (core.getFdnLengths()[(size_t) i], 4.0f);
            EXPECT_GE (core.getFdnAllpassLength (i), 1.0f);
        }
        for (int c = 0; c < 2; ++c)
            for (int j = 0; j < 3; ++j)
            {
                EXPECT_GE (core.getEarlyAllpassLength (c, j), 1.0f);
                EXPECT_GE (core.getLateAllpassLength (c, j), 1.0f);
            }
    }
}

TEST (RoomCore, PredelayOf250MillisecondsFitsAtEveryRate)
{
    for (const double rate : { 8000.0, 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        auto s = roomSettings();
        s.predelay = 250.0f;
        auto core = prepared (rate, s, 0);
        EXPECT_GE (core.getPredelayCapacity(), (int) (0.25 * rate));

        // nothing comes out before the pre-delay, the room does after it
        const auto onset = (size_t) (0.25 * rate);
        // 50 ms beyond the onset leave time for the first reflections, 400 samples at 8 kHz.
        const auto n = onset + (size_t) (0.05 * rate);
        std::vector<float> left (n), right (n);
        for (size_t i = 0; i < n; ++i)
        {
            // Coefficients are renewed every 32 samples, the same period as in the block test.
            if (i % 32 == 0)
                core.updateCoefficients (s, 0);
            const auto out = core.processSample (i == 0 ? 1.0f : 0.0f, i == 0 ? 1.0f : 0.0f);
            left[i] = out.left;
            right[i] = out.right;
        }
        // The silence has to be exact zeros, so anything left in a delay line or leaking past the
        // pre-delay fails.
        EXPECT_TRUE (std::all_of (left.begin(), left.begin() + (long) onset - 1, [] (float x) { return x == 0.0f; })) << rate;
        EXPECT_TRUE (std::any_of (left.begin() + (long) onset, left.end(), [] (float x) { return x != 0.0f; })) << rate;
    }
}

TEST (RoomCore, ALeftImpulseReachesBothEarsThroughTheEarlyReflections)
{
    // Before the first network line can answer (its loop plus the attack window),
    // all the right output holds is the left source as the right ear hears it.
    const auto s = roomSettings();
    auto core = prepared (48000.0, s, 0);
    // For the studio this is 398 + 384 = 782 samples.
    const auto firstLine = (size_t) (core.getFdnLengths()[0] + core.getAttackSamples());

    double left = 0.0, right = 0.0;
    for (size_t i = 0; i < firstLine; ++i)
    {
        if (i % 32 == 0)
            core.updateCoefficients (s, 0);
        const auto out = core.processSample (i == 0 ? 1.0f : 0.0f, 0.0f);
        left += (double) out.left * out.left;
        right += (double) out.right * out.right;
    }
    EXPECT_GT (left, 1e-6);
    EXPECT_GT (right, 1e-6);
}

TEST (RoomCore, BlocksEqualSingleSamplesAcrossChangingSettings)
{
    // The same input and updates through processBlock (as the engine runs it)
    // and through processSample, with the size and decay moving every period.
    RoomCore blocks, samples;
    blocks.prepare (44100.0);
    samples.prepare (44100.0);

    std::mt19937 random (9);
    std::uniform_real_distribution<float> value (-1.0f, 1.0f);
    for (int period = 0; period < 400; ++period)
    {
        // Size swings between 0 and 100 while decay steps through 1 to 7 s, so lengths and gains
        // are nearly always gliding. The flag turns to the live room at period 201, in the middle
        // of a sounding tail.
        auto s = roomSettings (50.0f + 50.0f * std::sin ((float) period * 0.05f), 1.0f + (float) (period % 7));
        s.mod_depth = 100.0f;
        blocks.updateCoefficients (s, period > 200);
        samples.updateCoefficients (s, period > 200);

        float inL[32], inR[32], outL[32], outR[32];
        for (int k = 0; k < 32; ++k)
        {
            inL[k] = value (random);
            inR[k] = value (random);
        }
        blocks.processBlock (inL, inR, outL, outR, 32);
        for (int k = 0; k < 32; ++k)
        {
            const auto out = samples.processSample (inL[k], inR[k]);
            // Both cores carry their state from period to period, so one deviation would spread to
            // all later samples; the run stops at the first.
            ASSERT_EQ (out.left, outL[k]) << period << " " << k;
            ASSERT_EQ (out.right, outR[k]) << period << " " << k;
        }
    }
}
