#pragma once

#include "CoefficientRamp.h"

namespace dsp_engines
{

/** The trapezoidal one-pole low-pass with a gliding coefficient: its corner can
    move every coefficient period without a click. */
struct RampedOnePole
{
    CoefficientRamp coef;
    float state = 0.0f;

    /** One step; returns the low-pass output (x minus it is the high-pass). */
    float process (float x) noexcept
    {
        const auto g = coef.next();
        const auto v = (x - state) * g;
        const auto y = v + state;
        state = y + v;
        return y;
    }

    void reset() noexcept
    {
        coef.reset();
        state = 0.0f;
    }
};

} // namespace dsp_engines
