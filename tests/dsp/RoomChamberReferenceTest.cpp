// The room and chamber cores against their plainest form: the same settings,
// updates and input must give the same output bit for bit, whether the settings
// hold still or glide, whatever the rate and however the periods are split.
#include "ChamberReference.h"
#include "RoomReference.h"

#include <ChamberCore.h>
#include <RoomCore.h>

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace dsp_engines;

namespace
{
    /** Settings that wander through their ranges: each call gives the next period's. */
    struct WanderingSettings
    {
        std::mt19937 random { 11 };
        ReverbSettings s;
        int period = 0;

        WanderingSettings()
        {
            s.decay = 2.0f;
            s.predelay = 8.0f;
            s.high_freq = 6000.0f;
            s.high_shelf = -12.0f;
            s.bass_freq = 300.0f;
            s.bass_mult = 1.0f;
            s.size = 80.0f;
            s.attack = 30.0f;
            s.early_diff = 90.0f;
            s.late_diff = 70.0f;
            s.mod_rate = 0.7f;
            s.mod_depth = 40.0f;
            s.low_cut = 30.0f;
            s.high_cut = 12000.0f;
        }

        const ReverbSettings& next()
        {
            // Most periods keep the settings (the cores' fixed paths); some move
            // one setting a little (glides), now and then one jumps.
            ++period;
            const auto roll = random() % 8;
            const auto pick = (int) (random() % 14);
            std::uniform_real_distribution<float> unit (0.0f, 1.0f);
            if (roll == 0 || roll == 1)
                s[pick] += (unit (random) - 0.5f) * 0.02f * (s[pick] == 0.0f ? 1.0f : std::abs (s[pick]));
            else if (roll == 2)
            {
                const float lows[] { 0.2f, 0.0f, 1000.0f, -24.0f, 100.0f, 0.25f, 0.0f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 10.0f, 1000.0f };
                const float highs[] { 8.0f, 250.0f, 20000.0f, 0.0f, 10000.0f, 4.0f, 100.0f, 100.0f, 100.0f, 100.0f, 10.0f, 100.0f, 1500.0f, 20000.0f };
                s[pick] = lows[pick] + unit (random) * (highs[pick] - lows[pick]);
                if (pick == 3 && unit (random) < 0.3f)
                    s.high_shelf = 0.0f; // the flat-treble rules
            }
            s.decay = std::clamp (s.decay, 0.2f, 8.0f);
            s.size = std::clamp (s.size, 0.0f, 100.0f);
            return s;
        }
    };

    template <typename Core, typename Reference>
    void expectSameOutput (double rate, int flag, int periods)
    {
        Core core;
        Reference reference;
        core.prepare (rate);
        reference.prepare (rate);

        WanderingSettings settings;
        std::mt19937 random (12);
        std::uniform_real_distribution<float> value (-1.0f, 1.0f);

        for (int period = 0; period < periods; ++period)
        {
            const auto& s = settings.next();
            if (period == periods / 2)
            {
                core.reset();
                reference.reset();
                flag = 1 - flag;
            }
            core.updateCoefficients (s, flag);
            reference.updateCoefficients (s, flag);

            float inL[32], inR[32], outL[32], outR[32];
            for (int k = 0; k < 32; ++k)
            {
                // bursts of noise with silence between, so tails ring out too
                const bool on = (period / 40) % 2 == 0;
                inL[k] = on ? value (random) : 0.0f;
                inR[k] = on ? value (random) : 0.0f;
            }

            const int split = (period * 7) % 32; // a period may reach the core in two pieces
            if (split > 0)
                core.processBlock (inL, inR, outL, outR, split);
            core.processBlock (inL + split, inR + split, outL + split, outR + split, 32 - split);

            for (int k = 0; k < 32; ++k)
            {
                const auto expected = reference.processSample (inL[k], inR[k]);
                ASSERT_EQ (outL[k], expected.left) << rate << " " << period << " " << k;
                ASSERT_EQ (outR[k], expected.right) << rate << " " << period << " " << k;
            }
        }
    }
}

TEST (RoomCore, EqualsItsPlainFormBitForBit)
{
    for (const double rate : { 8000.0, 44100.0, 96000.0 })
        for (const int live : { 0, 1 })
            expectSameOutput<RoomCore, room_reference::RoomCore> (rate, live, 1200);
}

TEST (ChamberCore, EqualsItsPlainFormBitForBit)
{
    for (const double rate : { 8000.0, 44100.0, 96000.0 })
        for (const int stone : { 0, 1 })
            expectSameOutput<ChamberCore, chamber_reference::ChamberCore> (rate, stone, 1200);
}
