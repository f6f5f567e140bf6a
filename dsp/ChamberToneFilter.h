#pragma once

#include "CoefficientRamp.h"
#include "RampedOnePole.h"

namespace dsp_engines
{

/** The chamber's output equaliser of one channel: a fixed low lift and mid dip,
    then gliding bass and treble shelves. */
struct ChamberToneFilter
{
    RampedOnePole lp240, lp550, lp1600, lpBass, lpHigh;
    CoefficientRamp lowShelf;  // shelf gain minus one
    CoefficientRamp highShelf; // shelf gain minus one

    void reset() noexcept
    {
        for (auto* f : { &lp240, &lp550, &lp1600, &lpBass, &lpHigh })
            f->reset();
        lowShelf.reset();
        highShelf.reset();
    }
};

} // namespace dsp_engines
