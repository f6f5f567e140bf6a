#pragma once

#include "ChamberDampingFilter.h"
#include "CoefficientRamp.h"
#include "DelayLine.h"

namespace dsp_engines
{

/** A damped Schroeder allpass whose length and gain glide, so a change of size
    slides the chamber's diffusion instead of restarting it. */
struct ChamberAllpass
{
    DelayLine line;
    CoefficientRamp length; // samples
    CoefficientRamp allpassGain;
    ChamberDampingFilter filter;

    /** Clears the loop and its filter, keeping the allocation. */
    void reset() noexcept
    {
        line.clear();
        length.reset();
        allpassGain.reset();
        filter.reset();
    }
};

} // namespace dsp_engines
