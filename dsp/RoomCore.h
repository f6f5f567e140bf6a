#pragma once

#include "ReverbSettings.h"

namespace dsp_engines
{

/** Placeholder until this character's algorithm lands: silent. */
class RoomCore
{
public:
    void prepare (double newSampleRate) { sampleRate = newSampleRate; reset(); }
    void reset() noexcept {}
    void updateCoefficients (const ReverbSettings&, int) noexcept {}
    StereoSample processSample (float, float) noexcept { return {}; }

private:
    double sampleRate = 48000.0;
};

} // namespace dsp_engines
