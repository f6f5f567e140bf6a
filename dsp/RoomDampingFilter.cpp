#include "RoomDampingFilter.h"

#include "OnePole.h"

#include <algorithm>
#include <cmath>

namespace dsp_engines
{

void computeRoomDecayCoefficients (RoomDampingFilter& filter, double sampleRate, float seconds, const ReverbSettings& s) noexcept
{
    const auto k = seconds * -6.9077554f;
    filter.gain = std::exp (k / s.decay);

    auto factor = 1.0f;
    if (! (s.bass_mult == 1.0f && s.high_shelf == 0.0f))
        factor = std::clamp (((1.0f - std::pow (10.0f, s.high_shelf / 24.0f)) * 0.16f + 1.0f) * std::pow (s.bass_mult, 1.35f),
                             0.15f, 4.0f);

    filter.bassGain = std::exp (k / (factor * s.decay));
    filter.hfRatio = std::exp (k / (std::pow (10.0f, s.high_shelf / 22.0f) * s.decay)) / filter.gain;
    filter.bassCoef = OnePole::settingCoefficient (s.bass_freq, sampleRate);
    filter.dampCoef = OnePole::settingCoefficient (s.high_freq, sampleRate);
}

} // namespace dsp_engines
