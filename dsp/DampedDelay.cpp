/*
 * Sets a tank delay's whole-sample length and derives its decay filter, plain or steel, from it.
 */
#include "DampedDelay.h"

#include <algorithm>
#include <cmath>

namespace dsp_engines
{

float TankDelay::wholeSamples (double sampleRate, float seconds) noexcept
{
    return std::max (1.0f, std::round ((float) sampleRate * seconds));
}

void TankDelay::setLength (double sampleRate, float seconds, const ReverbSettings& s) noexcept
{
    length = wholeSamples (sampleRate, seconds);
    // Uses the rounded time, not `seconds`: at 48000 Hz, 0.00101 s gives 48.48, hence 48 samples
    // and 0.001 s.
    computeDampingCoefficients (filter, sampleRate, length / (float) sampleRate, s);
}

void TankDelay::setSteelLength (double sampleRate, float seconds, const ReverbSettings& s) noexcept
{
    length = wholeSamples (sampleRate, seconds);
    computeSteelDampingCoefficients (filter, sampleRate, length / (float) sampleRate, s);
}

} // namespace dsp_engines
