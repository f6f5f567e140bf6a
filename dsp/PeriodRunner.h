#pragma once

#include "EngineFrame.h"

#include <algorithm>

namespace dsp_engines
{

/** Runs a core a coefficient period (or the part of one a block holds) at a
    time. The frame ramps the settings and hands the core its coefficients at each
    period start exactly as it does per sample, and collects the cleaned-up input;
    the core then renders the stretch in one go with processBlock, which gives the
    output of as many processSample calls. */
template <typename Core, typename Update>
void runInPeriods (EngineFrame& frame, Core& core, Update&& update,
                   const float* inputLeft, const float* inputRight,
                   float* outputLeft, float* outputRight, int numSamples) noexcept
{
    static_assert (EngineFrame::coefficientPeriod <= Core::maxBlock);

    struct InputCollector
    {
        float* left;
        float* right;
        int count = 0;

        StereoSample processSample (float l, float r) noexcept
        {
            left[count] = l;
            right[count] = r;
            ++count;
            return {};
        }
    };

    for (int pos = 0; pos < numSamples;)
    {
        const auto n = std::min (numSamples - pos, EngineFrame::coefficientPeriod - frame.getUpdateCounter());

        float left[EngineFrame::coefficientPeriod], right[EngineFrame::coefficientPeriod];
        InputCollector collector { left, right };
        frame.run (collector, [&core, &update] (InputCollector&, const ReverbSettings& s) { update (core, s); },
                   inputLeft + pos, inputRight + pos, outputLeft + pos, outputRight + pos, n);
        core.processBlock (left, right, outputLeft + pos, outputRight + pos, n);
        pos += n;
    }
}

} // namespace dsp_engines
