#pragma once

#include <cmath>

namespace dsp_engines
{

/** The rate an engine prepares for: one that is not finite or below 8 kHz falls
    back to 48 kHz. */
inline double engineSampleRate (double sampleRate) noexcept
{
    return (std::isfinite (sampleRate) && sampleRate >= 8000.0) ? sampleRate : 48000.0;
}

} // namespace dsp_engines
