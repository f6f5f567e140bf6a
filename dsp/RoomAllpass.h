#pragma once

#include "DelayLine.h"
#include "RoomDampingFilter.h"

namespace dsp_engines
{

/** A damped Schroeder allpass: smears a transient into a dense burst while every
    trip round its loop loses what the room's decay filter says. */
struct RoomAllpass
{
    DelayLine line;
    RoomDampingFilter filter;
    float length = 1.0f; // whole samples, at least 1
    float allpassGain = 0.0f;

    float process (float x) noexcept
    {
        const auto d = filter.process (line.read (length - 1.0f));
        const auto w = x + allpassGain * d;
        line.write (w);
        return d - allpassGain * w;
    }

    /** Length from a delay in samples (rounded to whole samples, at least 1), gain,
        and the loop's decay filter for that whole-sample length. */
    void set (double sampleRate, float samples, float gain, const ReverbSettings& s) noexcept;

    void clear() noexcept
    {
        line.clear();
        filter.clearState();
    }
};

} // namespace dsp_engines
