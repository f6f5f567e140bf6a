#pragma once

#include "OnePole.h"
#include "ReverbSettings.h"

namespace dsp_engines
{

/** The decay filter of one pass through a damped delay: a 260 Hz shelf, the
    full-band and bass-band pass gains, and the high-frequency damping. */
struct DampingFilter
{
    float shelfCoef = 0.0f;
    float shelfState = 0.0f;
    float shelfGain = 1.0f;
    float bassCoef = 0.0f;
    float bassState = 0.0f;
    float dampCoef = 0.0f;
    float dampState = 0.0f;
    float gain = 0.0f;
    float bassGain = 0.0f;
    float hfRatio = 0.0f;

    float process (float a) noexcept
    {
        const auto lp1 = step (a, shelfCoef, shelfState);
        const auto c = a + (shelfGain - 1.0f) * lp1;
        const auto lp2 = step (c, bassCoef, bassState);
        const auto f = gain * c + (bassGain - gain) * lp2;
        const auto lp3 = step (f, dampCoef, dampState);
        return (1.0f - hfRatio) * lp3 + hfRatio * f;
    }

    void clearState() noexcept { shelfState = bassState = dampState = 0.0f; }

private:
    static float step (float x, float coef, float& state) noexcept
    {
        const auto v = (x - state) * coef;
        const auto y = v + state;
        state = y + v;
        return y;
    }
};

/** What the passes of every element share for one set of settings: the filter
    corners and the decay times of the full band, the bass band, the treble and the
    band below 260 Hz. Worked out once per coefficient update, then applied to each
    element's own pass length. */
struct DampingRule
{
    float decay = 1.0f;       // full band, seconds
    float bassDecay = 1.0f;   // below bass_freq
    float trebleDecay = 1.0f; // above high_freq
    float shelfDecay = 1.0f;  // below 260 Hz, before shelfAmount
    float shelfAmount = 0.22f;
    float shelfCoef = 0.0f;
    float bassCoef = 0.0f;
    float dampCoef = 0.0f;
};

/** The silk rule (0.22 of the decay below 260 Hz) and the steel rule (0.32). */
DampingRule makeDampingRule (double sampleRate, const ReverbSettings& s) noexcept;
DampingRule makeSteelDampingRule (double sampleRate, const ReverbSettings& s) noexcept;

/** The filter of one pass of the given length under a rule. */
void applyDampingRule (DampingFilter& filter, const DampingRule& rule, float seconds) noexcept;

/** Per-pass gains for a pass of the given length, so that repeated passes fall by
    60 dB in `decay` seconds (bass and treble by what the tone settings ask). */
void computeDampingCoefficients (DampingFilter& filter, double sampleRate, float seconds, const ReverbSettings& s) noexcept;

/** The same with a stronger cut below 260 Hz per pass, for the steel plate. */
void computeSteelDampingCoefficients (DampingFilter& filter, double sampleRate, float seconds, const ReverbSettings& s) noexcept;

} // namespace dsp_engines
