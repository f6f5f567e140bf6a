/*
 * Adapts the chamber core to the engine interface: each call turns its parameters into frame
 * targets, then runs the core in periods whose coefficient updates carry the stone flag.
 */
#include "ChamberEngine.h"

#include "EngineRate.h"
#include "PeriodRunner.h"

namespace dsp_engines
{

void ChamberEngine::prepare (double sampleRate, int)
{
    const auto rate = engineSampleRate (sampleRate);
    core.prepare (rate);
    frame.prepare (rate, rampSeconds);
    reset();
}

void ChamberEngine::reset()
{
    core.reset();
    frame.unprime();
    lastVariant = -1;
}

void ChamberEngine::process (const float* inputLeft, const float* inputRight,
                          float* outputLeft, float* outputRight,
                          int numSamples, const EngineParams& params)
{
    const int stone = params.mode == 1 ? 1 : 0;

    // Both variants share one core, so a switch clears its state and unprimes the frame. After a
    // reset, -1 matches neither flag, so the next call takes this branch too.
    if (stone != lastVariant)
    {
        core.reset();
        frame.unprime();
        lastVariant = stone;
    }

    frame.setTargets (params, fallbacks);

    if (numSamples <= 0)
        return;

    runInPeriods (frame, core, [stone] (ChamberCore& c, const ReverbSettings& s) { c.updateCoefficients (s, stone); },
                  inputLeft, inputRight, outputLeft, outputRight, numSamples);
}

} // namespace dsp_engines
