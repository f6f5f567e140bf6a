// The room and chamber families as a host hears them: every mode rings, the modes
// that give one character sound the same, and moving between them and the plates
// crossfades.
#include "HostedPlugin.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
    constexpr double rate = 48000.0;

    struct Choice { const char* name; float category; float mode; };

    // normalised values: ROOM is the second of four categories, CHAMBER the fourth
    constexpr Choice studioRoom { "Studio Room", 1.0f / 3.0f, 0.0f };
    constexpr Choice liveRoom { "Live Room", 1.0f / 3.0f, 0.5f };
    constexpr Choice liveRoomMode3 { "Live Room (Mode 3)", 1.0f / 3.0f, 1.0f };
    constexpr Choice velvetChamber { "Velvet Chamber", 1.0f, 0.0f };
    constexpr Choice stoneChamber { "Stone Chamber", 1.0f, 0.5f };
    constexpr Choice velvetChamberMode3 { "Velvet Chamber (Mode 3)", 1.0f, 1.0f };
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

TEST (HostedRoomAndChamber, EveryModeLeavesAReverbTail)
{
    for (const auto& choice : { studioRoom, liveRoom, liveRoomMode3, velvetChamber, stoneChamber, velvetChamberMode3 })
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
}

TEST (HostedRoomAndChamber, ModesOfOneCharacterSoundTheSame)
{
    for (const auto& [a, b] : { std::pair { liveRoom, liveRoomMode3 }, std::pair { velvetChamber, velvetChamberMode3 } })
    {
        SCOPED_TRACE (std::string (a.name) + " = " + b.name);
        const auto first = impulseResponse (a);
        const auto second = impulseResponse (b);
        EXPECT_EQ (first.left, second.left);
        EXPECT_EQ (first.right, second.right);
    }

    // and the two characters of a family do differ
    EXPECT_NE (impulseResponse (studioRoom).left, impulseResponse (liveRoom).left);
    EXPECT_NE (impulseResponse (velvetChamber).left, impulseResponse (stoneChamber).left);
}

TEST (HostedRoomAndChamber, SwitchesBetweenThemAndThePlatesCrossfadeWithoutAClick)
{
    const auto input = hosted::sine ((size_t) rate * 3, 220.0, 0.25f);
    const size_t changeAt = 188 * 512; // a block boundary, 2 s in

    const std::pair<Choice, Choice> switches[] {
        { modernSilk, studioRoom },    { studioRoom, modernSilk },
        { classicSteel, liveRoom },    { liveRoom, classicSteel },
        { modernSilk, velvetChamber }, { velvetChamber, modernSilk },
        { classicSteel, stoneChamber }, { stoneChamber, classicSteel },
        { studioRoom, liveRoom },      { velvetChamber, stoneChamber },
        { liveRoom, stoneChamber },    { velvetChamber, studioRoom },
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
