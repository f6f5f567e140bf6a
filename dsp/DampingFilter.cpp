/*
 * Turns reverb settings into DampingFilter coefficients in two stages. A rule first fixes decay
 * times and corners, independent of pass length; applying it then converts those times into gains
 * for one length. One rule can therefore serve many filters.
 */
#include "DampingFilter.h"

#include <algorithm>
#include <cmath>

namespace dsp_engines
{

namespace
{
    // Natural log of 0.001, the amplitude ratio of a 60 dB fall.
    constexpr float lnOneThousandth = -6.9077554f;

    DampingRule makeRule (double sampleRate, const ReverbSettings& s, float shelfAmount) noexcept
    {
        // The bass band lasts longer with bass_mult, and a little longer still the
        // more the treble is shelved down, so a dark setting does not also sound thin.
        auto factor = 1.0f;
        if (! (s.bass_mult == 1.0f && s.high_shelf == 0.0f))
        {
            // With bass_mult 1 and high_shelf -24 this gives 0.9 * 0.16 + 1 = 1.144.
            factor = ((1.0f - std::pow (10.0f, s.high_shelf / 24.0f)) * 0.16f + 1.0f) * std::pow (s.bass_mult, 1.35f);
            factor = std::clamp (factor, 0.15f, 4.0f);
        }

        DampingRule rule;
        rule.decay = s.decay;
        rule.bassDecay = factor * s.decay;
        rule.trebleDecay = std::pow (10.0f, s.high_shelf / 22.0f) * s.decay;
        rule.shelfDecay = s.decay * 2.8f;
        rule.shelfAmount = shelfAmount;
        rule.shelfCoef = OnePole::designCoefficient (260.0, sampleRate);
        rule.bassCoef = OnePole::settingCoefficient (s.bass_freq, sampleRate);
        rule.dampCoef = OnePole::settingCoefficient (s.high_freq, sampleRate);
        return rule;
    }
}

DampingRule makeDampingRule (double sampleRate, const ReverbSettings& s) noexcept
{
    return makeRule (sampleRate, s, 0.22f);
}

DampingRule makeSteelDampingRule (double sampleRate, const ReverbSettings& s) noexcept
{
    return makeRule (sampleRate, s, 0.32f);
}

void applyDampingRule (DampingFilter& filter, const DampingRule& rule, float seconds) noexcept
{
    // A 0.1 s pass with a 2 s decay gains exp (-0.345), about 0.708; twenty such passes multiply
    // to 0.001.
    const auto k = seconds * lnOneThousandth;
    filter.gain = std::exp (k / rule.decay);
    filter.bassGain = std::exp (k / rule.bassDecay);
    // Divided by gain because process() has already applied gain before the damping stage.
    filter.hfRatio = std::exp (k / rule.trebleDecay) / filter.gain;
    filter.bassCoef = rule.bassCoef;
    filter.dampCoef = rule.dampCoef;
    // shelfAmount scales the exponent, so it is a share of the dB loss. The filter states are left
    // alone, so updates keep the running signal.
    filter.shelfGain = std::exp (k / rule.shelfDecay * rule.shelfAmount);
    filter.shelfCoef = rule.shelfCoef;
}

void computeDampingCoefficients (DampingFilter& filter, double sampleRate, float seconds, const ReverbSettings& s) noexcept
{
    applyDampingRule (filter, makeDampingRule (sampleRate, s), seconds);
}

void computeSteelDampingCoefficients (DampingFilter& filter, double sampleRate, float seconds, const ReverbSettings& s) noexcept
{
    applyDampingRule (filter, makeSteelDampingRule (sampleRate, s), seconds);
}

} // namespace dsp_engines
