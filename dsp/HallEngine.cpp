#include "HallEngine.h"

#include "EngineRate.h"

#include <algorithm>

namespace dsp_engines
{

// The frame hands the core its coefficients at each period start and the core
// renders the stretch up to the next one in one go.
static_assert (EngineFrame::coefficientPeriod <= HallDelayLine::maxBlock);

void HallEngine::prepare (double sampleRate, int)
{
    const auto rate = engineSampleRate (sampleRate);
    concertHall.prepare (rate);
    cathedral.prepare (rate);
    frame.prepare (rate, rampSeconds);
    reset();
}

void HallEngine::reset()
{
    concertHall.reset();
    cathedral.reset();
    frame.unprime();
}

void HallEngine::process (const float* inputLeft, const float* inputRight,
                          float* outputLeft, float* outputRight,
                          int numSamples, const EngineParams& params)
{
    frame.setTargets (params, fallbacks);

    if (numSamples <= 0)
        return;

    const auto update = [] (auto& core, const ReverbSettings& s) { core.updateCoefficients (s); };
    if (params.mode == 2)
        frame.run (cathedral, update, inputLeft, inputRight, outputLeft, outputRight, numSamples);
    else
        frame.run (concertHall, update, inputLeft, inputRight, outputLeft, outputRight, numSamples);
}

} // namespace dsp_engines
