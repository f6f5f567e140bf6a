/*
 * Turns a frequency, Q and decibel gain into the coefficients of a peaking section, all divided by
 * a0 because Biquad::process has no a0 term.
 */
#include "Biquad.h"

#include <cmath>

namespace dsp_engines
{

void makePeakingBiquad (Biquad& section, double sampleRate, double frequency, double q, double gainDb) noexcept
{
    const auto A = std::pow (10.0, gainDb / 40.0);

    if (frequency > 0.45 * sampleRate)
        frequency = 0.45 * sampleRate;
    else if (frequency < 10.0)
        frequency = 10.0;

    const auto w = 2.0 * 3.14159265358979323846 * frequency / sampleRate;
    const auto alpha = std::sin (w) / (2.0 * q);
    const auto a0 = 1.0 + alpha / A;

    section.b0 = (1.0 + alpha * A) / a0;
    section.b1 = -2.0 * std::cos (w) / a0;
    section.b2 = (1.0 - alpha * A) / a0;
    // In this design the middle terms are both -2cos(w) / a0.
    section.a1 = section.b1;
    section.a2 = (1.0 - alpha / A) / a0;
}

} // namespace dsp_engines
