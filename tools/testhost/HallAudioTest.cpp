// The hall family as a host hears it: every mode rings, and moving to or from the
// other families crossfades.
#include "HostedPlugin.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
    constexpr double rate = 48000.0;

    struct Choice { const char* name; float category; float mode; };

    // normalised values: HALL is the third of four categories
    constexpr Choice concertHall { "Concert Hall", 2.0f / 3.0f, 0.0f };
    constexpr Choice concertHallMode2 { "Concert Hall (Mode 2)", 2.0f / 3.0f, 0.5f };
    constexpr Choice cathedral { "Cathedral", 2.0f / 3.0f, 1.0f };
    constexpr Choice modernSilk { "Modern Silk", 0.0f, 0.0f };
    constexpr Choice classicSteel { "Classic Steel", 0.0f, 0.5f };

    void select (juce::AudioPluginInstance& instance, const Choice& choice)
    {
        for (const auto& [id, value] : { std::pair { "category", choice.category }, std::pair { "mode", choice.mode } })
        {
            auto* parameter = hosted::findParameter (instance, id);
            ASSERT_NE (parameter, nullptr) << id;
            parameter->setValueNotifyingHost (value);
        }
    }

    void setDecay (juce::AudioPluginInstance& instance, const char* text)
    {
        auto* parameter = hosted::findParameter (instance, "decay");
        ASSERT_NE (parameter, nullptr);
        hosted::setFromText (*parameter, text);
    }

    hosted::Audio impulseResponse (const Choice& choice)
    {
        auto instance = hosted::createInstance();
        if (instance == nullptr)
            return hosted::Audio {};
        select (*instance, choice);
        setDecay (*instance, "2 s");

        hosted::Audio input ((size_t) rate * 2);
        input.left[0] = input.right[0] = 1.0f;
        return hosted::process (*instance, input);
    }
}

TEST (HostedHall, EveryModeLeavesAReverbTail)
{
    for (const auto& choice : { concertHall, concertHallMode2, cathedral })
    {
        SCOPED_TRACE (choice.name);
        const auto output = impulseResponse (choice);
        ASSERT_EQ (output.size(), (size_t) rate * 2);

        const auto early = hosted::energy (output.left, 2400, 24000) + hosted::energy (output.right, 2400, 24000);
        const auto late = hosted::energy (output.left, 72000, 96000) + hosted::energy (output.right, 72000, 96000);
        EXPECT_GT (early, 1e-4);
        EXPECT_GT (late, 0.0);
        EXPECT_LT (late, early);
    }

    // modes 1 and 2 are the same character
    const auto first = impulseResponse (concertHall);
    const auto second = impulseResponse (concertHallMode2);
    EXPECT_EQ (first.left, second.left);
    EXPECT_EQ (first.right, second.right);
}

TEST (HostedHall, SwitchesToAndFromTheHallCrossfadeWithoutAClick)
{
    const auto input = hosted::sine ((size_t) rate * 3, 220.0, 0.25f);
    const size_t changeAt = 188 * 512; // a block boundary, 2 s in

    const std::pair<Choice, Choice> switches[] {
        { modernSilk, concertHall },
        { concertHall, modernSilk },
        { classicSteel, cathedral },
        { cathedral, classicSteel },
        { concertHall, cathedral },
        { cathedral, concertHall },
    };

    for (const auto& [from, to] : switches)
    {
        SCOPED_TRACE (std::string (from.name) + " -> " + to.name);
        auto instance = hosted::createInstance();
        ASSERT_NE (instance, nullptr);
        setDecay (*instance, "1.5 s");
        select (*instance, from);

        const auto output = hosted::process (*instance, input, 512, [&] (int, size_t start)
        {
            if (start == changeAt)
                select (*instance, to);
        });

        // The signal's own steps, before the change and once the new family has
        // taken over: a hard switch would step far beyond both.
        for (const auto* channel : { &output.left, &output.right })
        {
            const auto steady = std::max (hosted::largestStep (*channel, changeAt - 24000, changeAt),
                                          hosted::largestStep (*channel, changeAt + 9600, input.size()));
            const auto aroundChange = hosted::largestStep (*channel, changeAt, changeAt + 4800);
            ASSERT_GT (steady, 0.0f);
            EXPECT_LT (aroundChange, 2.0f * steady);
        }
    }
}
