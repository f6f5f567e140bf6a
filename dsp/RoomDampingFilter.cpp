/*
 * Turns the tone settings into the per-pass gains of a decay filter. The rule holds what does not
 * depend on path length, so many paths can share it.
 */
#include "RoomDampingFilter.h"

#include "OnePole.h"

#include <algorithm>
#include <cmath>

namespace dsp_engines
{

RoomDecayRule roomDecayRule (double sampleRate, const ReverbSettings& s) noexcept
{
    auto factor = 1.0f;
    // Clamping keeps the divisor of the bass decay above zero: with no shelf, bass_mult 3 gives
    // about 4.41, held to 4.
    if (! (s.bass_mult == 1.0f && s.high_shelf == 0.0f))
        factor = std::clamp (((1.0f - std::pow (10.0f, s.high_shelf / 24.0f)) * 0.16f + 1.0f) * std::pow (s.bass_mult, 1.35f),
                             0.15f, 4.0f);

    return { factor, std::pow (10.0f, s.high_shelf / 22.0f),
             OnePole::settingCoefficient (s.bass_freq, sampleRate), OnePole::settingCoefficient (s.high_freq, sampleRate) };
}

void computeRoomDecayCoefficients (RoomDampingFilter& filter, float seconds, const ReverbSettings& s, const RoomDecayRule& rule) noexcept
{
    // The constant is ln 1000, or 60 dB: 0.05 s at decay 2 gives 0.841 per pass, 0.001 after 40.
    const auto k = seconds * -6.9077554f;
    filter.gain = std::exp (k / s.decay);
    filter.bassGain = std::exp (k / (rule.factor * s.decay));
    // Divided by gain because the filter applies this ratio to a signal already scaled by it.
    filter.hfRatio = std::exp (k / (rule.trebleScale * s.decay)) / filter.gain;
    filter.bassCoef = rule.bassCoef;
    filter.dampCoef = rule.dampCoef;
}

void computeRoomDecayCoefficients (RoomDampingFilter& filter, double sampleRate, float seconds, const ReverbSettings& s) noexcept
{
    computeRoomDecayCoefficients (filter, seconds, s, roomDecayRule (sampleRate, s));
}

} // namespace dsp_engines
