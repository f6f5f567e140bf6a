// The frame every engine shares: clamping, fallbacks, linear ramps, the coefficient
// period and the choice of character from mode.
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace engine_test;
using dsp_engines::ChamberEngine;
using dsp_engines::EngineFrame;
using dsp_engines::HallEngine;
using dsp_engines::PlateEngine;
using dsp_engines::ReverbSettings;
using dsp_engines::RoomEngine;

namespace
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();

    // One engine with its own buffers, fed silence on both inputs, since these tests look at the
    // settings and not at the sound. A run must not ask for more than the 4096 samples the buffers
    // hold.
    template <typename Engine>
    struct Driven
    {
        Engine engine;
        std::vector<float> in = std::vector<float> (4096, 0.0f), outL = in, outR = in;

        explicit Driven (double rate = 48000.0) { engine.prepare (rate, 512); }

        void run (const EngineParams& p, int n)
        {
            engine.process (in.data(), in.data(), outL.data(), outR.data(), n, p);
        }

        // The smoothed settings as the last processed sample left them, not the requested ones.
        const ReverbSettings& settings() const { return engine.getFrame().currentSettings(); }
    };

    EngineParams withDecay (int mode, float decay)
    {
        auto p = neutralParams (0, mode);
        p.decay = decay;
        return p;
    }

    // Overwrites each float from decay to high_cut, mix included. This relies on EngineParams
    // holding nothing but floats between those two; mode must stay outside that span.
    EngineParams allNotFinite (int mode)
    {
        EngineParams p;
        p.mode = mode;
        for (float* f = &p.decay; f <= &p.high_cut; ++f)
            *f = nan;
        return p;
    }

    // Copies the fields in index order so that a whole row can be compared at once. The order is
    // the one listed above the expected tables.
    std::vector<float> fallbackRow (const ReverbSettings& s)
    {
        std::vector<float> row;
        for (int i = 0; i < ReverbSettings::numFields; ++i)
            row.push_back (s[i]);
        return row;
    }

    /** Feeds decay 2 until settled, then asks for 4 one sample at a time and returns
        the decay each sample ran with. */
    template <typename Engine>
    std::vector<float> glideFromTwoToFour (double rate, int mode, int samples)
    {
        Driven<Engine> d (rate);
        d.run (withDecay (mode, 2.0f), 64);
        std::vector<float> seen;
        for (int i = 0; i < samples; ++i)
        {
            // The target is passed again with each sample, so this also shows that repeating a
            // request does not restart the glide.
            d.run (withDecay (mode, 4.0f), 1);
            seen.push_back (d.settings().decay);
        }
        return seen;
    }
}

TEST (EngineFrame, EveryEngineFallsBackToItsOwnValuesForNotFiniteSettings)
{
    // decay, predelay, high_freq, high_shelf, bass_freq, bass_mult, size, attack,
    // early_diff, late_diff, mod_rate, mod_depth, low_cut, high_cut
    const std::vector<float> plate { 2.39f, 15, 6000, -18, 300, 1, 100, 30, 100, 100, 0.8f, 20, 20, 9000 };
    const std::vector<float> room { 0.8f, 5, 6000, -12, 300, 1, 100, 25, 100, 100, 0.5f, 15, 20, 10000 };
    const std::vector<float> hall { 3.99f, 20, 6000, -24, 300, 1.5f, 100, 50, 100, 100, 2.53f, 38, 10, 8010 };
    const std::vector<float> chamber { 2, 15, 6000, -16, 300, 1, 100, 35, 100, 100, 0.5f, 20, 20, 9000 };

    Driven<PlateEngine> p;
    Driven<RoomEngine> r;
    Driven<HallEngine> h;
    Driven<ChamberEngine> c;
    // The first block jumps to its settings, so one sample is enough to read the fallbacks without
    // waiting for a glide.
    p.run (allNotFinite (0), 1);
    r.run (allNotFinite (0), 1);
    h.run (allNotFinite (0), 1);
    c.run (allNotFinite (0), 1);

    EXPECT_EQ (fallbackRow (p.settings()), plate);
    EXPECT_EQ (fallbackRow (r.settings()), room);
    EXPECT_EQ (fallbackRow (h.settings()), hall);
    EXPECT_EQ (fallbackRow (c.settings()), chamber);

    // infinities are not finite either: they fall back rather than clamp
    auto inf = withDecay (0, std::numeric_limits<float>::infinity());
    // The range of low_cut starts at 10, so a clamp would give 10 here and 20 for decay; the
    // fallbacks are 20 and 2.
    inf.low_cut = -std::numeric_limits<float>::infinity();
    Driven<ChamberEngine> c2;
    c2.run (inf, 1);
    EXPECT_EQ (c2.settings().decay, 2.0f);
    EXPECT_EQ (c2.settings().low_cut, 20.0f);
}

TEST (EngineFrame, SettingsOutsideTheirRangeAreClamped)
{
    // The field number is the index in ReverbSettings, for example 12 for low_cut with its range
    // 10..1500. The last case asks for a mod_rate of exactly 10 and must get it back unchanged.
    struct Case { int field; float requested, expected; };
    for (const auto& c : { Case { 12, 5000.0f, 1500.0f }, Case { 12, 1.0f, 10.0f }, Case { 0, 0.01f, 0.2f },
                           Case { 0, 99.0f, 20.0f }, Case { 3, 6.0f, 0.0f }, Case { 5, 0.0f, 0.25f },
                           Case { 13, 30000.0f, 20000.0f }, Case { 1, -5.0f, 0.0f }, Case { 10, 10.0f, 10.0f } })
    {
        auto p = withDecay (0, 2.0f);
        (&p.decay)[c.field < 2 ? c.field : c.field + 1] = c.requested; // EngineParams has mix after predelay
        // A new engine for each case: a used one would glide towards the clamped value, and one
        // sample would not reach it.
        Driven<PlateEngine> d;
        d.run (p, 1);
        EXPECT_EQ (d.settings()[c.field], c.expected) << "field " << c.field << " asked " << c.requested;
    }
}

TEST (EngineFrame, FirstBlockAfterPrepareOrResetUsesTheRequestedSettingsWithoutAGlide)
{
    Driven<PlateEngine> d;
    d.run (withDecay (0, 7.5f), 1);
    EXPECT_EQ (d.settings().decay, 7.5f);

    d.run (withDecay (0, 3.0f), 10); // primed now: this one glides
    // Ten samples are a small part of the 2400 in the plate's ramp, so the decay is still on its
    // way down from 7.5.
    EXPECT_GT (d.settings().decay, 3.0f);

    d.engine.reset();
    d.run (withDecay (0, 3.0f), 1);
    EXPECT_EQ (d.settings().decay, 3.0f);
    // A count of 1 after one sample shows that reset also restarts the coefficient period, not
    // just the settings.
    EXPECT_EQ (d.engine.getFrame().getUpdateCounter(), 1);
}

TEST (EngineFrame, AGlideReachesItsTargetAfterTheRampLengthInEqualSteps)
{
    struct Case { double rate; bool chamber; };
    for (const auto& c : { Case { 48000.0, false }, Case { 44100.0, false }, Case { 48000.0, true }, Case { 96000.0, true } })
    {
        const auto ramp = c.chamber ? ChamberEngine::rampSeconds : PlateEngine::rampSeconds;
        // The ramp is cut down to whole samples, so a constant that fell slightly short of 0.05 or
        // 0.06 could lose a step. Comparing with the rounded product catches that: 2205 at 44.1
        // kHz, 5760 for the chamber at 96 kHz.
        const auto steps = (int) std::floor (ramp * c.rate);
        EXPECT_EQ (steps, (int) std::lround ((c.chamber ? 0.06 : 0.05) * c.rate));

        const auto seen = c.chamber ? glideFromTwoToFour<ChamberEngine> (c.rate, 0, steps + 5)
                                    : glideFromTwoToFour<PlateEngine> (c.rate, 0, steps + 5);

        // seen[0] is already one step along, so the target is due at index steps - 1 and must not
        // be there one sample earlier. The five extra samples show that it then holds.
        EXPECT_LT (seen[(size_t) steps - 2], 4.0f) << c.rate;
        for (size_t i = (size_t) steps - 1; i < seen.size(); ++i)
            ASSERT_EQ (seen[i], 4.0f) << c.rate << " sample " << i;

        const auto step = 2.0 / steps;
        EXPECT_NEAR (seen[0], 2.0 + step, 1e-5);
        // At 48 kHz the plate moves 2 / 2400 = 0.00083 per sample. The last step is left out
        // because it lands exactly on 4 and may take up the rounding of the others.
        for (size_t i = 1; i + 1 < (size_t) steps; ++i)
            ASSERT_NEAR (seen[i] - seen[i - 1], step, 1e-5) << c.rate << " sample " << i;
    }
}

TEST (EngineFrame, AValueWithinRoundingOfTheTargetDoesNotStartAGlide)
{
    Driven<PlateEngine> d;
    d.run (withDecay (0, 2.0f), 16);
    // 3000 samples are longer than the 2400 of the ramp, so a glide would have ended on the
    // neighbouring float by now. Staying at exactly 2 proves that none began.
    d.run (withDecay (0, std::nextafter (2.0f, 3.0f)), 3000);
    EXPECT_EQ (d.settings().decay, 2.0f);
}

TEST (EngineFrame, ABlockOfNoSamplesStillPrimesTheEngine)
{
    Driven<RoomEngine> d;
    // The empty block takes decay 2 as its starting point without counting a sample. If it did not
    // prime the engine, the next block would jump straight to 4.
    d.run (withDecay (1, 2.0f), 0);
    EXPECT_TRUE (d.engine.getFrame().isPrimed());
    EXPECT_EQ (d.engine.getFrame().getUpdateCounter(), 0);

    d.run (withDecay (1, 4.0f), 1); // glides from 2 rather than jumping to 4
    EXPECT_GT (d.settings().decay, 2.0f);
    EXPECT_LT (d.settings().decay, 2.01f);
}

TEST (EngineFrame, CoefficientPeriodRunsAcrossBlocks)
{
    Driven<PlateEngine> d;
    // The lengths add up to 108, and 108 % 32 = 12. A counter that restarted with each block would
    // end at 7.
    for (int n : { 5, 31, 1, 64, 7 })
        d.run (withDecay (0, 2.0f), n);
    EXPECT_EQ (d.engine.getFrame().getUpdateCounter(), (5 + 31 + 1 + 64 + 7) % EngineFrame::coefficientPeriod);
}

TEST (EngineFrame, ModeChangesThatKeepTheCharacterNeitherResetNorJump)
{
    // Room: 1 and 2 are both "Live Room"; Hall: 0 -> 2 switches core without a reset.
    Driven<RoomEngine> room;
    room.run (withDecay (1, 2.0f), 100);
    room.run (withDecay (2, 4.0f), 1);
    EXPECT_GT (room.settings().decay, 2.0f);
    EXPECT_LT (room.settings().decay, 2.01f);
    // 101 % 32 = 5, while a reset would leave the counter at 1. Together with a decay barely above
    // 2 this rules out both a restart and a jump.
    EXPECT_EQ (room.engine.getFrame().getUpdateCounter(), 101 % 32);

    Driven<HallEngine> hall;
    hall.run (withDecay (0, 2.0f), 100);
    hall.run (withDecay (2, 4.0f), 1);
    EXPECT_GT (hall.settings().decay, 2.0f);
    EXPECT_LT (hall.settings().decay, 2.01f);
    EXPECT_EQ (hall.engine.getFrame().getUpdateCounter(), 101 % 32);

    // Room 1 -> 0 changes the character: reset and jump.
    room.run (withDecay (0, 6.0f), 1);
    EXPECT_EQ (room.settings().decay, 6.0f);
    EXPECT_EQ (room.engine.getFrame().getUpdateCounter(), 1);
}

TEST (EngineFrame, PlateKeepsSilkForModesZeroAndTwoAndResetsSteelOnEverySwitch)
{
    const auto input = noise (12000);
    // The two helpers cut a signal at sample 6000. That is no multiple of the 32-sample period, so
    // the mode changes in the middle of one.
    const auto firstHalf = [&] (const Stereo& s)
    {
        Stereo part (6000);
        std::copy (s.left.begin(), s.left.begin() + 6000, part.left.begin());
        std::copy (s.right.begin(), s.right.begin() + 6000, part.right.begin());
        return part;
    };
    const auto secondHalf = [&] (const Stereo& s)
    {
        Stereo part (6000);
        std::copy (s.left.begin() + 6000, s.left.end(), part.left.begin());
        std::copy (s.right.begin() + 6000, s.right.end(), part.right.begin());
        return part;
    };

    // 0 then 2: the same silk plate carries on as if nothing happened
    PlateEngine steady, switched;
    steady.prepare (48000.0, 512);
    switched.prepare (48000.0, 512);
    // The reference runs all 12000 samples in mode 0 on one engine. Its two halves must match the
    // switched engine exactly, so even a short fade or a cleared delay at the switch would show.
    const auto reference = render (steady, input, withDecay (0, 2.0f));
    auto first = render (switched, firstHalf (input), withDecay (0, 2.0f));
    auto second = render (switched, secondHalf (input), withDecay (2, 2.0f));
    EXPECT_EQ (first.left, firstHalf (reference).left);
    EXPECT_EQ (second.left, secondHalf (reference).left);
    EXPECT_EQ (second.right, secondHalf (reference).right);

    // steel, then silk, then steel again with a new decay: the second steel run
    // starts from a cleared core with the new decay at once, exactly like a fresh engine
    PlateEngine engine, fresh;
    engine.prepare (48000.0, 512);
    fresh.prepare (48000.0, 512);
    // This run leaves a tail and a decay of 2 in the steel core. Either one surviving the silk run
    // would make the last render differ from the fresh engine.
    render (engine, firstHalf (input), withDecay (1, 2.0f));
    render (engine, firstHalf (input), withDecay (0, 2.0f));
    const auto again = render (engine, secondHalf (input), withDecay (1, 5.0f));
    const auto clean = render (fresh, secondHalf (input), withDecay (1, 5.0f));
    EXPECT_EQ (again.left, clean.left);
    EXPECT_EQ (again.right, clean.right);
    // Two silent outputs would also be equal, so the comparison counts only if something was
    // heard.
    EXPECT_GT (energy (again.left), 0.0);
}
