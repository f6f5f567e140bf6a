#pragma once

#include "CoefficientRamp.h"

namespace dsp_engines
{

/** The two-band decay filter of one chamber path, every coefficient gliding:
    full-band and bass-band pass gains and the high-frequency damping. */
struct ChamberDampingFilter
{
    CoefficientRamp gain;
    CoefficientRamp bassGain;
    CoefficientRamp hfRatio;
    CoefficientRamp bassCoef;
    float bassState = 0.0f;
    CoefficientRamp dampCoef;
    float dampState = 0.0f;

    void reset() noexcept { *this = {}; }
};

} // namespace dsp_engines
