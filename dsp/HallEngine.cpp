#include "HallEngine.h"

#include "EngineRate.h"

#include <algorithm>

namespace dsp_engines
{

namespace
{
    /** Stands in for a core inside the frame's per-sample loop and keeps the
        cleaned-up input, so the real core can run the period as one block. */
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

    /** Runs a hall core a coefficient period (or the part of one the block holds)
        at a time: the frame ramps the settings and hands the core its coefficients
        at each period start, exactly as per sample, and the core then renders the
        stretch in one go. */
    static_assert (EngineFrame::coefficientPeriod <= HallDelayLine::maxBlock);

    template <typename Core>
    void runInPeriods (EngineFrame& frame, Core& core, const float* inputLeft, const float* inputRight,
                       float* outputLeft, float* outputRight, int numSamples) noexcept
    {
        const auto update = [&core] (InputCollector&, const ReverbSettings& s) { core.updateCoefficients (s); };

        for (int pos = 0; pos < numSamples;)
        {
            const auto n = std::min (numSamples - pos, EngineFrame::coefficientPeriod - frame.getUpdateCounter());

            float left[EngineFrame::coefficientPeriod], right[EngineFrame::coefficientPeriod];
            InputCollector collector { left, right };
            frame.run (collector, update, inputLeft + pos, inputRight + pos, outputLeft + pos, outputRight + pos, n);
            core.processBlock (left, right, outputLeft + pos, outputRight + pos, n);
            pos += n;
        }
    }
}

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

    if (params.mode == 2)
        runInPeriods (frame, cathedral, inputLeft, inputRight, outputLeft, outputRight, numSamples);
    else
        runInPeriods (frame, concertHall, inputLeft, inputRight, outputLeft, outputRight, numSamples);
}

} // namespace dsp_engines
