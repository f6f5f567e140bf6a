#pragma once

#include "DampingFilter.h"
#include "DelayLine.h"

namespace dsp_engines
{

/** A damped delay of a plate tank: every pass through it loses what its decay
    filter says. */
struct TankDelay
{
    DelayLine line;
    DampingFilter filter;
    float length = 1.0f; // whole samples, at least 1

    /** Length from seconds (rounded to whole samples) and the pass's decay filter
        for that whole-sample length. */
    void setLength (double sampleRate, float seconds, const ReverbSettings& s) noexcept;
    void setSteelLength (double sampleRate, float seconds, const ReverbSettings& s) noexcept;

    /** The damped output of a full pass, read before this sample's write. */
    float process (float modulation) noexcept { return filter.process (line.read (modulation + length - 1.0f)); }

    static float wholeSamples (double sampleRate, float seconds) noexcept;
};

/** A damped Schroeder allpass: the plates' input diffusers and tank allpasses. */
struct DampedDelay : TankDelay
{
    float allpassGain = 0.0f;

    float processAllpass (float x, float modulation) noexcept
    {
        const auto t = process (modulation);
        const auto w = x + allpassGain * t;
        line.write (w);
        return t - allpassGain * w;
    }
};

} // namespace dsp_engines
