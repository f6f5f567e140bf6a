/*
 * Turns decay times into per-pass gains, exp (k / band decay), so that short and long lines fall
 * at the same rate.
 */
#include "HallDampingFilter.h"

#include "OnePole.h"

#include <cmath>

namespace dsp_engines
{

void computeHallDecayCoefficients (HallDampingFilter& filter, double sampleRate, float seconds, float decay,
                                   float bassFreq, float bassMult, float highFreq, float highShelf) noexcept
{
    // -6.9077554 is ln (0.001): a 0.05 s pass with a 2 s decay gives a gain of 0.841, and 40
    // passes reach 0.001.
    const auto k = seconds * -6.9077554f;
    filter.gain = std::exp (k / decay);

    auto factor = 1.0f;
    if (! (bassMult == 1.0f && highShelf == 0.0f))
    {
        factor = ((1.0f - std::pow (10.0f, highShelf / 24.0f)) * 0.16f + 1.0f) * std::pow (bassMult, 1.35f);
        if (factor > 4.0f)
            factor = 4.0f;
        else if (factor < 0.15f)
            factor = 0.15f;
    }

    filter.bassGain = std::exp (k / (factor * decay));
    // Divided by gain because process applies hfRatio to a signal already scaled by it.
    filter.hfRatio = std::exp (k / (std::pow (10.0f, highShelf / 22.0f) * decay)) / filter.gain;
    filter.bassCoef = OnePole::settingCoefficient (bassFreq, sampleRate);
    filter.dampCoef = OnePole::settingCoefficient (highFreq, sampleRate);
}

} // namespace dsp_engines
