#include "DampingFilter.h"

#include <algorithm>
#include <cmath>

namespace dsp_engines
{

namespace
{
    constexpr float lnOneThousandth = -6.9077554f;

    void compute (DampingFilter& filter, double sampleRate, float seconds, const ReverbSettings& s, float shelfAmount) noexcept
    {
        const auto k = seconds * lnOneThousandth;
        filter.gain = std::exp (k / s.decay);

        auto factor = 1.0f;
        if (! (s.bass_mult == 1.0f && s.high_shelf == 0.0f))
        {
            factor = ((1.0f - std::pow (10.0f, s.high_shelf / 24.0f)) * 0.16f + 1.0f) * std::pow (s.bass_mult, 1.35f);
            factor = std::clamp (factor, 0.15f, 4.0f);
        }

        filter.bassGain = std::exp (k / (factor * s.decay));
        filter.hfRatio = std::exp (k / (std::pow (10.0f, s.high_shelf / 22.0f) * s.decay)) / filter.gain;
        filter.bassCoef = OnePole::settingCoefficient (s.bass_freq, sampleRate);
        filter.dampCoef = OnePole::settingCoefficient (s.high_freq, sampleRate);
        filter.shelfGain = std::exp (k / (s.decay * 2.8f) * shelfAmount);
        filter.shelfCoef = OnePole::designCoefficient (260.0, sampleRate);
    }
}

void computeDampingCoefficients (DampingFilter& filter, double sampleRate, float seconds, const ReverbSettings& s) noexcept
{
    compute (filter, sampleRate, seconds, s, 0.22f);
}

void computeSteelDampingCoefficients (DampingFilter& filter, double sampleRate, float seconds, const ReverbSettings& s) noexcept
{
    compute (filter, sampleRate, seconds, s, 0.32f);
}

} // namespace dsp_engines
