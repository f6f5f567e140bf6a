// Properties every character must have, whatever its algorithm.
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>

using namespace engine_test;

// Each TEST_P body below runs once per entry of allCharacters(), with GetParam() supplying the
// character under test.
class EveryCharacter : public ::testing::TestWithParam<Character>
{
protected:
    // Builds a new engine on each call, so two engines compared within one test share no state.
    std::unique_ptr<ReverbEngine> prepared (double rate = 48000.0)
    {
        auto engine = makeEngine (GetParam().category);
        engine->prepare (rate, 512);
        return engine;
    }

    EngineParams params() const { return neutralParams (GetParam().category, GetParam().mode); }
};

TEST_P (EveryCharacter, SilenceGivesExactZeros)
{
    auto engine = prepared();
    const auto out = render (*engine, Stereo (48000), params());
    EXPECT_EQ (energy (out.left), 0.0);
    EXPECT_EQ (energy (out.right), 0.0);
}

TEST_P (EveryCharacter, NotFiniteInputBehavesAsZero)
{
    auto input = noise (24000);
    auto poisoned = input;
    // The reference input holds zeros exactly where the other holds NaN and infinity, one per
    // channel. Exact equality over the whole output shows that neither value lingers in a feedback
    // path, where it would come back on every pass.
    input.left[100] = input.right[5000] = 0.0f;
    poisoned.left[100] = std::numeric_limits<float>::quiet_NaN();
    poisoned.right[5000] = std::numeric_limits<float>::infinity();

    auto a = prepared();
    auto b = prepared();
    const auto clean = render (*a, input, params());
    const auto dirty = render (*b, poisoned, params());
    EXPECT_EQ (clean.left, dirty.left);
    EXPECT_EQ (clean.right, dirty.right);
}

TEST_P (EveryCharacter, NotFiniteSettingsStillGiveFiniteOutput)
{
    auto p = params();
    p.decay = std::numeric_limits<float>::quiet_NaN();
    p.high_freq = std::numeric_limits<float>::infinity();
    p.size = -std::numeric_limits<float>::infinity();
    p.low_cut = 5000.0f;

    auto engine = prepared();
    const auto out = render (*engine, noise (24000), p);
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_TRUE (std::isfinite (out.left[i]) && std::isfinite (out.right[i])) << i;
}

TEST_P (EveryCharacter, OutputDoesNotDependOnHowBlocksAreSplit)
{
    const auto input = noise (30000);
    auto whole = prepared();
    auto split = prepared();

    std::mt19937 random (7);
    const auto reference = render (*whole, input, params(), [] (int) { return 30000; });
    // Sizes run from 0 to 699, so an empty block may be requested too. The fixed seed repeats the
    // same split on every run.
    const auto pieces = render (*split, input, params(), [&] (int) { return (int) (random() % 700); });
    EXPECT_EQ (reference.left, pieces.left);
    EXPECT_EQ (reference.right, pieces.right);
}

TEST_P (EveryCharacter, ResetAndReplayIsIdentical)
{
    const auto input = noise (20000);
    auto engine = prepared();
    const auto first = render (*engine, input, params());
    // Anything that reset leaves behind, such as delay contents or a modulation phase, would make
    // the second pass differ from the first.
    engine->reset();
    const auto second = render (*engine, input, params());
    EXPECT_EQ (first.left, second.left);
    EXPECT_EQ (first.right, second.right);
}

TEST_P (EveryCharacter, GivesAFiniteTailAtEverySampleRate)
{
    for (double rate : { 8000.0, 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        auto engine = prepared (rate);
        auto p = params();
        p.size = 100.0f;
        p.predelay = 250.0f;
        p.mod_depth = 100.0f;
        p.mod_rate = 10.0f;
        const auto n = (size_t) (rate * 1.0);
        const auto out = render (*engine, impulse (n), p);

        for (size_t i = 0; i < n; ++i)
            ASSERT_TRUE (std::isfinite (out.left[i]) && std::isfinite (out.right[i])) << rate << " " << i;

        if (GetParam().rendersTail)
        {
            // Only the second half of the one-second render counts, from sample 24000 at 48 kHz.
            // The channels are summed, so a tail in either one is enough.
            EXPECT_GT (energy (out.left, n / 2) + energy (out.right, n / 2), 1e-8) << rate;
        }
    }
}

// GoogleTest appends this name to the test's own, so character names must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P (AllEngines, EveryCharacter, ::testing::ValuesIn (allCharacters()),
                          [] (const auto& info) { return info.param.name; });
