// The two hall characters: their tables, their laws, and what the listener hears
// from them (onset, decay, separation, switching).
#include "EngineTestSupport.h"

#include <CathedralCore.h>
#include <ConcertHallCore.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace dsp_engines;
using namespace engine_test;

namespace
{
    // A neutral baseline from which tests change a few values. The modulation depth is zero, so
    // line lengths stay fixed unless a test asks for movement, and both diffusion controls are
    // fully open.
    ReverbSettings settings (float size = 100.0f, float attack = 0.0f)
    {
        ReverbSettings s;
        s.decay = 2.0f;
        s.predelay = 0.0f;
        s.high_freq = 6000.0f;
        s.high_shelf = 0.0f;
        s.bass_freq = 300.0f;
        s.bass_mult = 1.0f;
        s.size = size;
        s.attack = attack;
        s.early_diff = 100.0f;
        s.late_diff = 100.0f;
        s.mod_rate = 1.0f;
        s.mod_depth = 0.0f;
        s.low_cut = 10.0f;
        s.high_cut = 20000.0f;
        return s;
    }

    // Returns the sixteen line lengths, in samples at 48 kHz, that a new core derives from one
    // size setting. The core must be prepared first, because its lengths depend on the sample
    // rate.
    template <typename Core>
    std::array<float, 16> lengthsAt (float size)
    {
        Core core;
        core.prepare (48000.0);
        core.updateCoefficients (settings (size));
        return core.getFdnLengths();
    }

    // Takes at most sixteen values, the size of the array they are copied into. With fewer, the
    // remaining entries stay zero.
    std::array<float, 16> floats (std::initializer_list<float> values)
    {
        std::array<float, 16> a {};
        std::copy (values.begin(), values.end(), a.begin());
        return a;
    }

    constexpr int hall = 2;
}

TEST (ConcertHallCore, LineLengthsFollowSize)
{
    const auto primes = ConcertHallCore().getDesign().linePrimes;
    EXPECT_EQ (lengthsAt<ConcertHallCore> (100.0f), primes);
    EXPECT_EQ (lengthsAt<ConcertHallCore> (0.0f),
               floats ({ 643, 991, 750, 1306, 846, 1464, 936, 1115, 702, 1207, 804, 1390, 1061, 1561, 900, 1661 }));
}

TEST (CathedralCore, LineLengthsStretchFromPointSixToOnePointSix)
{
    const auto primes = CathedralCore().getDesign().linePrimes;
    // The stretch is 0.6 + size / 100, so a size of 40 gives exactly 1 and leaves the primes
    // unchanged.
    EXPECT_EQ (lengthsAt<CathedralCore> (40.0f), primes);
    EXPECT_EQ (lengthsAt<CathedralCore> (100.0f),
               floats ({ 4654, 6738, 5714, 8094, 6258, 9938, 7227, 11154, 5202, 8754, 6114, 12027, 7893, 13266, 9282, 14478 }));
    EXPECT_EQ (lengthsAt<CathedralCore> (0.0f),
               floats ({ 1745, 2527, 2143, 3035, 2347, 3727, 2710, 4183, 1951, 3283, 2293, 4510, 2960, 4975, 3481, 5429 }));
}

TEST (HallCores, AttackMovesLevelFromTheEarlySoundToTheTail)
{
    struct Case { float attack, concertEarly, concertLate, cathedralEarly, cathedralLate; };
    // Across the attack range the early level falls to about a tenth, from 1.8 to 0.18 in the
    // concert hall, while the tail rises far less, from 0.84 to 1.14.
    for (const auto& c : { Case { 0.0f, 1.8f, 0.8409f, 0.73f, 0.9220f }, Case { 100.0f, 0.18f, 1.1433f, 0.08f, 1.0724f } })
    {
        ConcertHallCore concert;
        CathedralCore cathedral;
        concert.prepare (48000.0);
        cathedral.prepare (48000.0);
        concert.updateCoefficients (settings (100.0f, c.attack));
        cathedral.updateCoefficients (settings (100.0f, c.attack));
        EXPECT_NEAR (concert.getEarlyGain(), c.concertEarly, 1e-4f);
        EXPECT_NEAR (concert.getLateGain(), c.concertLate, 1e-4f);
        EXPECT_NEAR (cathedral.getEarlyGain(), c.cathedralEarly, 1e-4f);
        EXPECT_NEAR (cathedral.getLateGain(), c.cathedralLate, 1e-4f);
    }
}

TEST (HallCores, AttackDelaysSpreadOverTheirSlots)
{
    // The % operator of C++ keeps the sign of the dividend, so -5 % 16 is -5. The slot calculation
    // needs an index from 0 to 15, here 11.
    EXPECT_EQ (positiveModulo (-5, 16), 11);
    EXPECT_EQ (positiveModulo (-15, 16), 1);
    EXPECT_EQ (positiveModulo (0, 16), 0);

    ConcertHallCore concert;
    CathedralCore cathedral;
    concert.prepare (48000.0);
    cathedral.prepare (48000.0);

    concert.updateCoefficients (settings (100.0f, 0.0f));
    EXPECT_EQ (concert.getAttackDelays(), (std::array<float, 16> {})); // no attack: the tail enters at once

    for (float size : { 100.0f, 0.0f })
    {
        cathedral.updateCoefficients (settings (size, 0.0f));
        // At 48 kHz 12 ms is 576 samples, and the stretch is 1.6 at size 100 and 0.6 at size 0.
        // Unlike the concert hall, the cathedral keeps this delay on all its lines even without
        // attack.
        const auto floor = size == 100.0f ? 921.6f : 345.6f; // 12 ms × stretch
        for (auto d : cathedral.getAttackDelays())
            EXPECT_NEAR (d, floor, 1e-3f);
    }

    // At full attack the delays follow the slots: (7k) mod 16 in the concert hall,
    // (-5k) mod 16 = 0, 11, 6, 1, ... in the cathedral.
    concert.updateCoefficients (settings (100.0f, 100.0f));
    // A size of 40 makes the cathedral's stretch 1, so the expected values below need no size
    // factor.
    cathedral.updateCoefficients (settings (40.0f, 100.0f));
    const int concertSlots[16] { 0, 7, 14, 5, 12, 3, 10, 1, 8, 15, 6, 13, 4, 11, 2, 9 };
    const int cathedralSlots[16] { 0, 11, 6, 1, 12, 7, 2, 13, 8, 3, 14, 9, 4, 15, 10, 5 };
    for (size_t k = 0; k < 16; ++k)
    {
        // Slot 0 waits 40 % of 160 ms and slot 15 all of it. Channel 1 has slot 7: 7680 × (7 × 0.6
        // / 15 + 0.4) = 5222.4 samples.
        EXPECT_NEAR (concert.getAttackDelays()[k], 48000.0f * 0.16f * ((float) concertSlots[k] * 0.6f / 15.0f + 0.4f), 0.01f) << k;
        // The spread covers 50 to 200 ms on top of the 12 ms floor. Channel 1 has slot 11: (0.8 ×
        // 0.2 + 0.012) × 48000 = 8256 samples.
        EXPECT_NEAR (cathedral.getAttackDelays()[k],
                     (((float) cathedralSlots[k] / 15.0f * 0.75f + 0.25f) * 0.2f + 0.012f) * 48000.0f, 0.01f) << k;
    }
}

TEST (CathedralCore, FeedbackRunsOneLoopThroughAllSixteenLines)
{
    const auto& source = CathedralCore().getDesign().feedbackSource;
    EXPECT_EQ (source[9], 0);  // line 0 feeds line 9
    EXPECT_EQ (source[14], 9); // line 9 feeds line 14
    EXPECT_EQ (source[15], 14);

    // following the feeds from line 0 visits every line once before returning
    std::array<int, 16> feeds {};
    // Inverts the table, which names the line each one listens to, so that the loop can be walked
    // forwards: source[9] = 0 becomes feeds[0] = 9.
    for (size_t k = 0; k < 16; ++k)
        feeds[source[k]] = (int) k;
    int line = 0, steps = 0;
    do
    {
        line = feeds[(size_t) line];
        ++steps;
    } while (line != 0 && steps < 20);
    EXPECT_EQ (steps, 16);
}

TEST (HallCores, DiffusionWidensWithTheSettings)
{
    ConcertHallCore core;
    core.prepare (48000.0);

    auto s = settings();
    s.early_diff = 100.0f;
    s.late_diff = 0.0f;
    core.updateCoefficients (s);
    EXPECT_EQ (core.getEarlyBlend(), 1.0f);
    EXPECT_EQ (core.getFdnRotation().cosine, 1.0f); // no late diffusion: the lines stay apart
    EXPECT_EQ (core.getFdnRotation().sine, 0.0f);
    EXPECT_EQ (core.getLateBank().rotation.sine, 0.0f);

    s.late_diff = 100.0f;
    core.updateCoefficients (s);
    // Full late diffusion turns the mix by 45 degrees, the angle at which one line's sound spreads
    // evenly over all sixteen.
    EXPECT_NEAR (core.getFdnRotation().cosine, 0.70710677f, 1e-6f);
    EXPECT_NEAR (core.getFdnRotation().sine, 0.70710677f, 1e-6f);
}

// The hall's first sound comes 2 ms after the pre-delay, at every rate.
TEST (HallEngine, OnsetComesTwoMillisecondsAfterThePredelay)
{
    for (int mode : { 0, 2 })
        for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
            for (float predelay : { 0.0f, 20.0f, 250.0f })
                for (float earlyDiff : { 0.0f, 100.0f })
                {
                    HallEngine engine;
                    engine.prepare (rate, 512);
                    auto p = neutralParams (hall, mode);
                    p.predelay = predelay;
                    p.early_diff = earlyDiff;

                    // A pre-delay of 20 ms at 48 kHz gives 0.022 × 48000 = 1056. At 44.1 kHz the 2
                    // ms alone are 88.2 samples, hence the rounding to the nearest one.
                    const auto onset = (size_t) std::lround ((predelay * 0.001 + 0.002) * rate);
                    const auto out = render (engine, impulse (onset + 64), p);
                    const auto trace = ::testing::Message() << "mode " << mode << " rate " << rate << " predelay " << predelay
                                                            << " early " << earlyDiff;

                    // nothing before the onset, apart from the interpolation's
                    // rounding crumb one sample early
                    EXPECT_EQ (energy (out.left, 0, onset - 1) + energy (out.right, 0, onset - 1), 0.0) << trace;
                    if (earlyDiff == 0.0f)
                    {
                        // the undiffused early sound arrives at once, at full level
                        EXPECT_GT (std::abs (out.left[onset]), 0.01f) << trace;
                        // The limit is relative to the onset itself, so the crumb may be at most a
                        // ten-thousandth of it, whatever the level of the mode.
                        EXPECT_LT (std::abs (out.left[onset - 1]), 1e-4f * std::abs (out.left[onset])) << trace;
                    }
                }
}

TEST (HallEngine, ReverberationTimeFollowsDecayAtNeutralTone)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
        for (int mode : { 0, 2 })
            for (float decay : { 1.0f, 3.0f })
            {
                HallEngine engine;
                engine.prepare (rate, 512);
                // For a decay of 3 s the render lasts 2.75 s, so the tail has not yet fallen by
                // the full 60 dB when it ends.
                const auto n = (size_t) (rate * (decay * 0.75 + 0.5));
                const auto response = render (engine, impulse (n), neutralParams (hall, mode, decay));
                EXPECT_NEAR (measureRt60 (response, rate), decay, 0.05 * decay) << rate << " Hz, mode " << mode << " decay " << decay;
            }
}

TEST (HallEngine, WithoutDiffusionTheConcertHallKeepsLeftAndRightApart)
{
    for (float late : { 0.0f, 100.0f })
    {
        HallEngine engine;
        engine.prepare (48000.0, 512);
        auto p = neutralParams (hall, 0);
        p.early_diff = 0.0f;
        p.late_diff = late;

        auto input = noise (9600);
        // Only the left input carries sound, 0.2 s of noise followed by silence up to one second,
        // so anything on the right output must have crossed over inside the engine.
        std::fill (input.right.begin(), input.right.end(), 0.0f);
        auto longer = Stereo (48000);
        std::copy (input.left.begin(), input.left.end(), longer.left.begin());

        const auto out = render (engine, longer, p);
        // Rules out a silent engine, for which the exact zero expected on the right would prove
        // nothing.
        EXPECT_GT (energy (out.left), 1.0);
        // With both diffusion settings at zero no path may join the sides, so the right output is
        // exactly zero. Early diffusion stays at zero in both runs, which leaves late diffusion as
        // the cause of any crossing.
        if (late == 0.0f)
            EXPECT_EQ (energy (out.right), 0.0);
        else
            EXPECT_GT (energy (out.right), 0.01 * energy (out.left)); // diffusion crosses over
    }
}

TEST (HallEngine, ModesZeroAndOneAreTheConcertHallAndTwoTheCathedral)
{
    const auto input = noise (12000);
    Stereo out[3];
    for (int mode = 0; mode < 3; ++mode)
    {
        // Every mode gets a new engine, so the outputs can be compared exactly without anything
        // left over from the mode before.
        HallEngine engine;
        engine.prepare (48000.0, 512);
        out[mode] = render (engine, input, neutralParams (hall, mode));
    }
    EXPECT_EQ (out[0].left, out[1].left);
    EXPECT_EQ (out[0].right, out[1].right);
    EXPECT_NE (out[0].left, out[2].left);
}

// Switching to the cathedral and back leaves the concert hall as it was: it
// resumes its own tail rather than starting again.
TEST (HallEngine, SwitchingCharactersKeepsEachCoresState)
{
    const auto input = noise (4000);
    const auto params = neutralParams (hall, 0);
    auto cathedral = params;
    cathedral.mode = 2;

    HallEngine switched, steady;
    switched.prepare (48000.0, 512);
    steady.prepare (48000.0, 512);

    Stereo scratch (4000);
    // Renders n samples starting at offset from and returns a copy of the left channel only. The
    // copy is needed because every call writes to the start of the same scratch buffer.
    const auto run = [&] (HallEngine& e, size_t from, size_t n, const EngineParams& p)
    {
        e.process (input.left.data() + from, input.right.data() + from, scratch.left.data(), scratch.right.data(), (int) n, p);
        return std::vector<float> (scratch.left.begin(), scratch.left.begin() + (long) n);
    };

    run (switched, 0, 1000, params);
    run (steady, 0, 1000, params);
    // Coefficients are renewed every 32 samples and 640 is 20 such periods, so both engines carry
    // on from the same point within a period. Any other remainder would shift the updates and
    // break the exact comparison.
    const auto cathedralPart = run (switched, 1000, 640, cathedral); // a whole number of coefficient periods
    EXPECT_GT (energy (cathedralPart), 0.0);

    const auto resumed = run (switched, 1640, 2000, params);
    // The steady engine skips the input from 1000 to 1639, which the other engine gave to its
    // cathedral. Equal results show that the idle concert hall was neither cleared nor moved on in
    // the meantime.
    const auto continued = run (steady, 1640, 2000, params);
    EXPECT_EQ (resumed, continued);
}

// Every line's longest read fits its ring at every supported rate, at the most
// demanding settings.
TEST (HallCores, LinesHoldTheirLongestReadAtEveryRate)
{
    auto s = settings (100.0f, 100.0f);
    s.predelay = 250.0f;
    s.mod_depth = 100.0f;
    s.early_diff = 100.0f;
    s.late_diff = 100.0f;

    // A read beyond a line's capacity is limited rather than refused, so a ring that is too small
    // would quietly shorten the delay. Comparing each request with its capacity brings that to
    // light.
    const auto check = [&] (const HallNetwork& core, double rate)
    {
        const auto trace = ::testing::Message() << "rate " << rate;
        EXPECT_LE (core.getPredelaySamples(), (float) core.getPredelayLine (0).getMaxDelay()) << trace;
        for (size_t k = 0; k < 16; ++k)
        {
            // The modulated lines need room for their swing as well as their fixed length, so the
            // depth counts towards the longest read.
            EXPECT_LE (core.getFdnLengths()[k] + core.getModDepthSamples() - 1.0f, (float) core.getFdnLine (k).getMaxDelay()) << trace;
            EXPECT_LE (core.getAttackDelays()[k], (float) core.getAttackLine (k).getMaxDelay()) << trace;
            for (size_t i = 0; i < DiffuserBank::stepCount; ++i)
            {
                // The diffuser lines are sized for 2.5 times their base delay plus 8 samples,
                // which bounds how far the early and late scales may grow.
                EXPECT_LE (core.getEarlyScale() * core.getEarlyBank().baseDelay (i, k),
                           (float) core.getEarlyBank().line (i, k).getMaxDelay()) << trace;
                EXPECT_LE (core.getLateScale() * core.getLateBank().baseDelay (i, k),
                           (float) core.getLateBank().line (i, k).getMaxDelay()) << trace;
            }
        }
    };

    for (double rate : { 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 })
    {
        ConcertHallCore concert;
        concert.prepare (rate);
        concert.updateCoefficients (s);
        check (concert, rate);

        CathedralCore cathedral;
        cathedral.prepare (rate);
        cathedral.updateCoefficients (s);
        check (cathedral, rate);
    }
}

// A coefficient period rendered as one block is the same as sample by sample.
TEST (HallCores, BlocksMatchSampleBySample)
{
    const auto input = noise (3200);
    const auto check = [&] (auto& perSample, auto& perBlock)
    {
        perSample.prepare (44100.0);
        perBlock.prepare (44100.0);
        auto s = settings (30.0f, 60.0f);
        s.mod_depth = 80.0f;
        s.early_diff = 40.0f;
        s.late_diff = 70.0f;

        Stereo a (input.size()), b (input.size());
        // Coefficients may change only between periods, so both cores are updated at the same
        // 32-sample boundaries. The input length must be a multiple of 32, and 3200 gives 100
        // periods.
        for (size_t start = 0; start < input.size(); start += 32)
        {
            // The size takes the values 0, 32, 64, 96, 28 and so on, so line lengths jump while
            // the lines are full of sound.
            s.size = (float) (start % 100); // settings move every period
            perSample.updateCoefficients (s);
            perBlock.updateCoefficients (s);
            for (size_t j = start; j < start + 32; ++j)
            {
                const auto out = perSample.processSample (input.left[j], input.right[j]);
                a.left[j] = out.left;
                a.right[j] = out.right;
            }
            perBlock.processBlock (input.left.data() + start, input.right.data() + start,
                                   b.left.data() + start, b.right.data() + start, 32);
        }
        EXPECT_EQ (a.left, b.left);
        EXPECT_EQ (a.right, b.right);
        // Two silent outputs would also be equal, so some sound is required.
        EXPECT_GT (energy (a.left), 0.0);
    };

    // Each way of rendering needs its own core, because the delay lines, filters and modulation
    // carry state from one period to the next.
    ConcertHallCore concertA, concertB;
    check (concertA, concertB);
    CathedralCore cathedralA, cathedralB;
    check (cathedralA, cathedralB);
}
