#pragma once

#include "OnePole.h"

namespace dsp_engines
{

/** A coefficient that glides to each new value in 32 equal steps, one per sample,
    so a coefficient period's change never lands as a step in the sound. The first
    value after a reset is taken at once. */
struct CoefficientRamp
{
    static constexpr int steps = 32;

    float current = 0.0f;
    float step = 0.0f;
    float target = 0.0f;
    int count = 0;
    bool primed = false;

    void setTarget (float v) noexcept
    {
        if (! primed)
        {
            current = v;
            primed = true;
            step = 0.0f;
            count = 0;
            return;
        }

        target = v;
        step = (v - current) * 0.03125f;
        count = steps;
    }

    float next() noexcept
    {
        if (count > 0)
        {
            --count;
            current += step;
            if (count == 0)
                current = target;
        }
        return current;
    }

    /** Glides to the one-pole coefficient of a frequency from the settings. */
    void setCutoff (double sampleRate, float frequency) noexcept { setTarget (OnePole::settingCoefficient (frequency, sampleRate)); }

    void reset() noexcept { *this = {}; }
};

} // namespace dsp_engines
