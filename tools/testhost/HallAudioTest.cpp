// The hall family as a host hears it: every mode rings, and moving to or from the
// other families crossfades.
#include "FamilyChecks.h"

using hosted::Choice;

namespace
{
    // normalised values: HALL is the third of four categories
    constexpr Choice concertHall { "Concert Hall", 2.0f / 3.0f, 0.0f };
    constexpr Choice concertHallMode2 { "Concert Hall (Mode 2)", 2.0f / 3.0f, 0.5f };
    constexpr Choice cathedral { "Cathedral", 2.0f / 3.0f, 1.0f };
    constexpr Choice modernSilk { "Modern Silk", 0.0f, 0.0f };
    constexpr Choice classicSteel { "Classic Steel", 0.0f, 0.5f };
}

TEST (HostedHall, EveryModeLeavesAReverbTail)
{
    for (const auto& choice : { concertHall, concertHallMode2, cathedral })
        hosted::expectTail (choice);

    // modes 1 and 2 are the same character
    const auto first = hosted::impulseResponse (concertHall);
    const auto second = hosted::impulseResponse (concertHallMode2);
    EXPECT_EQ (first.left, second.left);
    EXPECT_EQ (first.right, second.right);
}

TEST (HostedHall, SwitchesToAndFromTheHallCrossfadeWithoutAClick)
{
    const std::pair<Choice, Choice> switches[] {
        { modernSilk, concertHall },
        { concertHall, modernSilk },
        { classicSteel, cathedral },
        { cathedral, classicSteel },
        { concertHall, cathedral },
        { cathedral, concertHall },
    };
    hosted::expectSwitchesCrossfade (switches);
}
