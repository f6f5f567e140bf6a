#include "HallEngine.h"

#include "EngineRate.h"

namespace dsp_engines
{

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
