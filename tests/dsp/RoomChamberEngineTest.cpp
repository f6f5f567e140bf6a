// The room and chamber families through their engines: decay, the mode mapping,
// and the engines' own fallbacks.
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

using namespace engine_test;

namespace
{
    // Category 1 is the room family and 3 the chamber, with one mode for each family's two
    // characters.
    const Character roomAndChamber[] {
        { "StudioRoom", 1, 0, true },
        { "LiveRoom", 1, 1, true },
        { "VelvetChamber", 3, 0, true },
        { "StoneChamber", 3, 1, true },
    };

    /** A non-neutral record, so that every setting reaches the output. */
    EngineParams colouredParams (int category, int mode)
    {
        auto p = neutralParams (category, mode, 1.7f);
        p.predelay = 12.0f;
        p.high_freq = 5000.0f;
        p.high_shelf = -9.0f;
        p.bass_mult = 1.6f;
        p.size = 70.0f;
        p.attack = 40.0f;
        p.mod_depth = 60.0f;
        p.mod_rate = 1.3f;
        p.low_cut = 60.0f;
        p.high_cut = 12000.0f;
        return p;
    }

    // A new engine for each call means no tail or glide is carried over, so two renders of the
    // same input can differ only through category, settings and rate.
    Stereo renderFresh (int category, const EngineParams& p, const Stereo& input, double rate = 48000.0)
    {
        auto engine = makeEngine (category);
        engine->prepare (rate, 512);
        return render (*engine, input, p);
    }
}

TEST (RoomAndChamberEngines, ReverberationTimeFollowsDecayAtNeutralTone)
{
    const juce::ScopedNoDenormals noDenormals; // as the processor runs its engines; a long tail's filters go denormal
    for (const auto& c : roomAndChamber)
        for (const double rate : { 44100.0, 96000.0 })
            for (const float decay : { 0.5f, 2.0f, 6.0f })
            {
                // The response covers one and a half decay times plus half a second: a decay of 2
                // s gives 3.5 s, or 154350 samples at 44.1 kHz. The tail thus falls well past 60
                // dB even when the decay is short.
                const auto n = (size_t) (rate * (decay * 1.5 + 0.5));
                const auto response = renderFresh (c.category, neutralParams (c.category, c.mode, decay), impulse (n), rate);
                // The tolerance is relative: a decay of 2 s may measure 1.84 to 2.16 s, one of 0.5
                // s only 0.46 to 0.54 s.
                EXPECT_NEAR (measureRt60 (response, rate), decay, 0.08 * decay) << c.name << " " << rate;
            }
}

TEST (RoomAndChamberEngines, ModesThatGiveOneCharacterSoundTheSame)
{
    // Room: every mode but 0 is the live room; chamber: every mode but 1 is velvet.
    struct Pair { int category, mode, sameAs, differentFrom; };
    const auto input = noise (30000);
    for (const auto& pair : { Pair { 1, 2, 1, 0 }, Pair { 3, 2, 0, 1 } })
    {
        const auto out = renderFresh (pair.category, colouredParams (pair.category, pair.mode), input);
        const auto same = renderFresh (pair.category, colouredParams (pair.category, pair.sameAs), input);
        const auto other = renderFresh (pair.category, colouredParams (pair.category, pair.differentFrom), input);
        EXPECT_EQ (out.left, same.left) << pair.category;
        EXPECT_EQ (out.right, same.right) << pair.category;
        // Without this check the equalities above would also hold for an engine that ignored its
        // mode.
        EXPECT_NE (out.left, other.left) << pair.category;
    }
}

TEST (RoomAndChamberEngines, AModeChangeWithinOneCharacterKeepsTheTailRunning)
{
    // Live room from mode 1 to mode 2, velvet chamber from 0 to 2: no reset, so
    // the output is that of never having changed.
    struct Change { int category, from, to; };
    const auto input = noise (40000);
    for (const auto& change : { Change { 1, 1, 2 }, Change { 3, 0, 2 } })
    {
        auto engine = makeEngine (change.category);
        engine->prepare (48000.0, 512);
        auto p = colouredParams (change.category, change.from);

        Stereo out (input.size());
        // The input length must be a multiple of 500, or the last block would run past the
        // buffers. 40000 samples make 80 blocks, and the mode changes exactly at the 41st.
        for (size_t pos = 0; pos < input.size(); pos += 500)
        {
            p.mode = pos < 20000 ? change.from : change.to;
            engine->process (input.left.data() + pos, input.right.data() + pos,
                             out.left.data() + pos, out.right.data() + pos, 500, p);
        }

        // A reset at the change would cut the tail that 20000 samples of noise have built up, and
        // the second half would differ from this render.
        const auto unchanged = renderFresh (change.category, colouredParams (change.category, change.from), input);
        EXPECT_EQ (out.left, unchanged.left) << change.category;
        EXPECT_EQ (out.right, unchanged.right) << change.category;
    }
}

TEST (RoomAndChamberEngines, SettingsThatAreNotFiniteFallBackToTheFamilysDefaults)
{
    struct Case { int category; float decay; float lowCut; };
    const auto input = noise (20000);
    for (const auto& c : { Case { 1, 0.8f, 20.0f }, Case { 3, 2.0f, 20.0f } })
    {
        // Only two fields are broken, one with NaN and one with infinity. The other settings stay
        // coloured in both records, so an engine that replaced the whole record by defaults would
        // fail.
        auto broken = colouredParams (c.category, 0);
        broken.decay = std::numeric_limits<float>::quiet_NaN();
        broken.low_cut = std::numeric_limits<float>::infinity();
        auto fallback = colouredParams (c.category, 0);
        fallback.decay = c.decay;
        fallback.low_cut = c.lowCut;

        const auto a = renderFresh (c.category, broken, input);
        const auto b = renderFresh (c.category, fallback, input);
        // The exact comparison also catches a NaN that gets through to the output, as NaN is
        // unequal even to itself.
        EXPECT_EQ (a.left, b.left) << c.category;
        EXPECT_EQ (a.right, b.right) << c.category;
    }
}
