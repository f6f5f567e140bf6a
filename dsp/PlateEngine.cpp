/*
 * Runs one of two plate cores, chosen by mode, through one frame that both share. Both cores are
 * prepared up front, so process can switch between them mid-stream without preparing again.
 */
#include "PlateEngine.h"

#include "EngineRate.h"

namespace dsp_engines
{

void PlateEngine::prepare (double sampleRate, int)
{
    const auto rate = engineSampleRate (sampleRate);
    silk.prepare (rate);
    steel.prepare (rate);
    frame.prepare (rate, rampSeconds);
    reset();
}

void PlateEngine::reset()
{
    silk.reset();
    steel.reset();
    frame.unprime();
    // Matches neither variant, so the next process call takes the switch branch whatever the mode.
    lastVariant = -1;
}

void PlateEngine::process (const float* inputLeft, const float* inputRight,
                           float* outputLeft, float* outputRight,
                           int numSamples, const EngineParams& params)
{
    const int variant = params.mode == 1 ? 1 : 0;

    // The incoming core may still hold the tail from when it last ran, so it is cleared before
    // use.
    if (variant != lastVariant)
    {
        if (variant == 1)
            steel.reset();
        else
            silk.reset();

        frame.unprime();
        lastVariant = variant;
    }

    frame.setTargets (params, fallbacks);

    // An empty block has still switched the variant and set the targets by now.
    if (numSamples <= 0)
        return;

    const auto update = [] (auto& core, const ReverbSettings& s) { core.updateCoefficients (s); };

    if (variant == 1)
        frame.run (steel, update, inputLeft, inputRight, outputLeft, outputRight, numSamples);
    else
        frame.run (silk, update, inputLeft, inputRight, outputLeft, outputRight, numSamples);
}

} // namespace dsp_engines
