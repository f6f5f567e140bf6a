/*
 * Plays test signals through the hosted plug-in and judges the returned samples by energy, by
 * largest step between neighbours or by exact equality. Each case creates a fresh instance, sets
 * its parameters as a host would, and runs the input through hosted::process, whose callback makes
 * changes in mid-stream. Those changes are tied to a block's start sample, so the chosen position
 * must be a multiple of the block size or the change never happens.
 */
#include "HostedPlugin.h"

#include <gtest/gtest.h>

namespace
{
    // Sample positions in the tests are written for this rate: 4800 samples are 100 ms.
    constexpr double rate = 48000.0;

    // Takes the value as display text, such as "2 s". A missing parameter records a failure and
    // leaves this helper before the pointer is used.
    void set (juce::AudioPluginInstance& instance, const char* id, const char* text)
    {
        auto* parameter = hosted::findParameter (instance, id);
        ASSERT_NE (parameter, nullptr) << id;
        hosted::setFromText (*parameter, text);
    }

    // Takes the value in the host's 0 to 1 range, with no conversion from text.
    void setNormalised (juce::AudioPluginInstance& instance, const char* id, float value)
    {
        auto* parameter = hosted::findParameter (instance, id);
        ASSERT_NE (parameter, nullptr) << id;
        parameter->setValueNotifyingHost (value);
    }

    // The category and mode are normalised values, ready for setNormalised.
    struct Family { const char* name; float category; float mode; };

    // The plate's characters; the other families have checks of their own.
    const std::vector<Family>& soundingFamilies()
    {
        static const std::vector<Family> families {
            { "Modern Silk", 0.0f, 0.0f },
            { "Classic Steel", 0.0f, 0.5f },
        };
        return families;
    }
}

// A single full-scale sample in two seconds of silence: whatever sounds after it comes from the
// reverb.
TEST (HostedAudio, AnImpulseLeavesAReverbTail)
{
    for (const auto& family : soundingFamilies())
    {
        SCOPED_TRACE (family.name);
        auto instance = hosted::createInstance();
        ASSERT_NE (instance, nullptr);
        setNormalised (*instance, "category", family.category);
        setNormalised (*instance, "mode", family.mode);
        set (*instance, "decay", "2 s");

        hosted::Audio input ((size_t) rate * 2);
        input.left[0] = input.right[0] = 1.0f;
        const auto output = hosted::process (*instance, input);

        // well after the impulse the tail is still ringing, and it dies away
        const auto early = hosted::energy (output.left, 2400, 24000) + hosted::energy (output.right, 2400, 24000);
        // The early window runs from 50 to 500 ms, past the impulse itself, and this one from 1.5
        // to 2 s. With a 2 s decay the late one must still hold some energy, but less.
        const auto late = hosted::energy (output.left, 72000, 96000) + hosted::energy (output.right, 72000, 96000);
        EXPECT_GT (early, 1e-4);
        EXPECT_GT (late, 0.0);
        EXPECT_LT (late, early);
    }
}

TEST (HostedAudio, FamilyAndModeChangesCrossfadeWithoutAClick)
{
    // A quiet steady sine through the reverb: a hard switch of engines would show
    // as a step far larger than the signal's own steps.
    const auto input = hosted::sine ((size_t) rate * 3, 220.0, 0.25f);
    // That is sample 96256, the start of block 188. A position between boundaries would never
    // equal start in the callback.
    const size_t changeAt = 188 * 512; // about 2 s, on a block boundary

    // Every pair stays at category 0 and moves the mode: 0 to 0.5, 0.5 to 0, and 0 to 1.
    const std::vector<std::pair<Family, Family>> switches {
        { soundingFamilies()[0], soundingFamilies()[1] },
        { soundingFamilies()[1], soundingFamilies()[0] },
        { soundingFamilies()[0], Family { "Modern Silk, mode 3", 0.0f, 1.0f } },
    };

    for (const auto& [from, to] : switches)
    {
        SCOPED_TRACE (std::string (from.name) + " -> " + to.name);
        auto instance = hosted::createInstance();
        ASSERT_NE (instance, nullptr);
        set (*instance, "decay", "1.5 s");
        setNormalised (*instance, "category", from.category);
        setNormalised (*instance, "mode", from.mode);

        const auto output = hosted::process (*instance, input, 512, [&] (int, size_t start)
        {
            if (start == changeAt)
            {
                setNormalised (*instance, "category", to.category);
                setNormalised (*instance, "mode", to.mode);
            }
        });

        for (const auto* channel : { &output.left, &output.right })
        {
            // The half second before the change gives the signal's own largest step, by which time
            // the reverb has had 1.5 s to build up.
            const auto steady = hosted::largestStep (*channel, changeAt - 24000, changeAt);
            // Covers 100 ms from the change on. largestStep compares each sample with the one
            // before it, so the jump across the block boundary itself is included.
            const auto aroundChange = hosted::largestStep (*channel, changeAt, changeAt + 4800);
            // A silent output would have no step to measure against, so it stops the test here.
            ASSERT_GT (steady, 0.0f);
            EXPECT_LT (aroundChange, 2.0f * steady);
        }
    }
}

TEST (HostedAudio, BypassRampsToTheDryInputInTwentyMilliseconds)
{
    auto instance = hosted::createInstance();
    ASSERT_NE (instance, nullptr);
    const auto input = hosted::sine ((size_t) rate, 440.0, 0.5f);
    // 47 blocks of 512 samples, about half a second in.
    const size_t bypassAt = 24064; // a block boundary

    const auto output = hosted::process (*instance, input, 512, [&] (int, size_t start)
    {
        if (start == bypassAt)
            setNormalised (*instance, "bypass", 1.0f);
    });

    // before: the wet reverb, not the input
    EXPECT_GT (hosted::energy (output.left, bypassAt - 4800, bypassAt), 0.0);
    // Energy alone would also be there if the dry input were passed through, so at least one
    // sample in these 100 ms must differ from it.
    bool wetDiffers = false;
    for (size_t i = bypassAt - 4800; i < bypassAt; ++i)
        wetDiffers = wetDiffers || output.left[i] != input.left[i];
    EXPECT_TRUE (wetDiffers);

    // after 960 samples exactly the dry input, and no step larger than the sine's own on the way
    for (size_t i = bypassAt + 960; i < input.size(); ++i)
    {
        // Exact equality is meant: from sample 25024 on, no trace of the reverb may remain. The
        // assertion stops at the first difference instead of reporting thousands.
        ASSERT_EQ (output.left[i], input.left[i]) << i;
        ASSERT_EQ (output.right[i], input.right[i]) << i;
    }
    // The input's largest step is about 0.029, so the limit is about 0.093. The fixed 0.05 leaves
    // room for the wet signal's own movement during the ramp.
    EXPECT_LT (hosted::largestStep (output.left, bypassAt, bypassAt + 960),
               1.5f * hosted::largestStep (input.left, 0, 4800) + 0.05f);
}
