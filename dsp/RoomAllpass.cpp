/*
 * Sets up one damped allpass, deriving its decay filter from the rounded length so the loss fits
 * the real loop time.
 */
#include "RoomAllpass.h"

#include <algorithm>
#include <cmath>

namespace dsp_engines
{

void RoomAllpass::set (double sampleRate, float samples, float gain, const ReverbSettings& s) noexcept
{
    length = std::max (1.0f, std::round (samples));
    allpassGain = gain;
    computeRoomDecayCoefficients (filter, sampleRate, length / (float) sampleRate, s);
}

} // namespace dsp_engines
