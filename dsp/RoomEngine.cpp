/*
 * Runs the room core on ramped settings, resetting it whenever the mode crosses between zero and
 * nonzero.
 */
#include "RoomEngine.h"

#include "EngineRate.h"
#include "PeriodRunner.h"

namespace dsp_engines
{

void RoomEngine::prepare (double sampleRate, int)
{
    const auto rate = engineSampleRate (sampleRate);
    core.prepare (rate);
    frame.prepare (rate, rampSeconds);
    reset();
}

void RoomEngine::reset()
{
    core.reset();
    frame.unprime();
    // Matches neither variant (0 or 1), so the next process call always takes the switch branch.
    lastVariant = -1;
}

void RoomEngine::process (const float* inputLeft, const float* inputRight,
                          float* outputLeft, float* outputRight,
                          int numSamples, const EngineParams& params)
{
    // Modes 1 and 2 both give 1, so moving between them resets nothing.
    const int liveRoom = params.mode != 0 ? 1 : 0;

    if (liveRoom != lastVariant)
    {
        core.reset();
        frame.unprime();
        lastVariant = liveRoom;
    }

    frame.setTargets (params, fallbacks);

    // Checked after setTargets, so even an empty block passes its parameters on.
    if (numSamples <= 0)
        return;

    runInPeriods (frame, core, [liveRoom] (RoomCore& c, const ReverbSettings& s) { c.updateCoefficients (s, liveRoom); },
                  inputLeft, inputRight, outputLeft, outputRight, numSamples);
}

} // namespace dsp_engines
