// The room and chamber families as a host hears them: every mode rings, the modes
// that give one character sound the same, and moving between them and the plates
// crossfades.
#include "FamilyChecks.h"

using hosted::Choice;

namespace
{
    // normalised values: ROOM is the second of four categories, CHAMBER the fourth
    constexpr Choice studioRoom { "Studio Room", 1.0f / 3.0f, 0.0f };
    constexpr Choice liveRoom { "Live Room", 1.0f / 3.0f, 0.5f };
    constexpr Choice liveRoomMode3 { "Live Room (Mode 3)", 1.0f / 3.0f, 1.0f };
    constexpr Choice velvetChamber { "Velvet Chamber", 1.0f, 0.0f };
    constexpr Choice stoneChamber { "Stone Chamber", 1.0f, 0.5f };
    constexpr Choice velvetChamberMode3 { "Velvet Chamber (Mode 3)", 1.0f, 1.0f };
    constexpr Choice modernSilk { "Modern Silk", 0.0f, 0.0f };
    constexpr Choice classicSteel { "Classic Steel", 0.0f, 0.5f };
}

TEST (HostedRoomAndChamber, EveryModeLeavesAReverbTail)
{
    for (const auto& choice : { studioRoom, liveRoom, liveRoomMode3, velvetChamber, stoneChamber, velvetChamberMode3 })
        hosted::expectTail (choice);
}

TEST (HostedRoomAndChamber, ModesOfOneCharacterSoundTheSame)
{
    for (const auto& [a, b] : { std::pair { liveRoom, liveRoomMode3 }, std::pair { velvetChamber, velvetChamberMode3 } })
    {
        SCOPED_TRACE (std::string (a.name) + " = " + b.name);
        const auto first = hosted::impulseResponse (a);
        const auto second = hosted::impulseResponse (b);
        EXPECT_EQ (first.left, second.left);
        EXPECT_EQ (first.right, second.right);
    }

    // and the two characters of a family do differ
    EXPECT_NE (hosted::impulseResponse (studioRoom).left, hosted::impulseResponse (liveRoom).left);
    EXPECT_NE (hosted::impulseResponse (velvetChamber).left, hosted::impulseResponse (stoneChamber).left);
}

TEST (HostedRoomAndChamber, SwitchesBetweenThemAndThePlatesCrossfadeWithoutAClick)
{
    const std::pair<Choice, Choice> switches[] {
        { modernSilk, studioRoom },    { studioRoom, modernSilk },
        { classicSteel, liveRoom },    { liveRoom, classicSteel },
        { modernSilk, velvetChamber }, { velvetChamber, modernSilk },
        { classicSteel, stoneChamber }, { stoneChamber, classicSteel },
        { studioRoom, liveRoom },      { velvetChamber, stoneChamber },
        { liveRoom, stoneChamber },    { velvetChamber, studioRoom },
    };
    hosted::expectSwitchesCrossfade (switches);
}
