#pragma once

#include "DelayLine.h"
#include "StereoFilters.h"
#include "ToneFilter.h"

#include <array>
#include <cstddef>

namespace dsp_engines
{

/** The tank allpasses' modulation of both plates: stage A of each of the `lines`
    lines moves with its oscillator, stage B against it at 0.71 of the depth. The
    oscillators' values are in the first `lines` runs of modulation; stage B's
    follow them. */
template <size_t lines, typename Modulation>
[[gnu::always_inline]] inline void splitPlateModulation (Modulation& modulation, size_t count) noexcept
{
    for (size_t k = 0; k < lines; ++k)
    {
        const auto& a = modulation[k];
        auto& b = modulation[k + lines];

        #pragma omp simd
        for (size_t j = 0; j < count; ++j)
            b[j] = -0.71f * a[j];
    }
}

/** The input of both plates: the pre-delay (read after the write, so 0 passes the
    sample straight on), then the band limit on both channels at once, into each
    channel's run of samples. */
template <typename Run>
[[gnu::always_inline]] inline void runPlateInput (std::array<DelayLine, 2>& preDelayLines, float preDelay,
                                                  std::array<OnePole, 2>& highPassFilters,
                                                  std::array<OnePole, 2>& lowPassFilters,
                                                  const float* left, const float* right,
                                                  std::array<Run, 2>& inputs, size_t count) noexcept
{
    auto highPass = StereoOnePole::load (highPassFilters);
    auto lowPass = StereoOnePole::load (lowPassFilters);

    preDelayLines[0].writeAndRead (left, inputs[0].data(), count, preDelay);
    preDelayLines[1].writeAndRead (right, inputs[1].data(), count, preDelay);

    for (size_t j = 0; j < count; ++j)
    {
        auto p = stereo (inputs[0][j], inputs[1][j]);
        p = p - highPass.process (p);
        p = lowPass.process (p);
        inputs[0][j] = p[0];
        inputs[1][j] = p[1];
    }

    highPass.store (highPassFilters);
    lowPass.store (lowPassFilters);
}

/** The output of both plates: tone, low cut and high cut on both channels at once. */
template <typename Run>
[[gnu::always_inline]] inline void runPlateOutput (std::array<ToneFilter, 2>& tone,
                                                   std::array<OnePole, 2>& lowCutFilters,
                                                   std::array<OnePole, 2>& highCutFilters,
                                                   const Run& left, const Run& right,
                                                   float* outLeft, float* outRight, size_t count) noexcept
{
    auto toneFilters = StereoToneFilter::load (tone);
    auto lowCut = StereoOnePole::load (lowCutFilters);
    auto highCut = StereoOnePole::load (highCutFilters);

    for (size_t j = 0; j < count; ++j)
    {
        auto y = toneFilters.process (stereo (left[j], right[j]));
        y = y - lowCut.process (y);
        y = highCut.process (y);
        outLeft[j] = y[0];
        outRight[j] = y[1];
    }

    toneFilters.store (tone);
    lowCut.store (lowCutFilters);
    highCut.store (highCutFilters);
}

} // namespace dsp_engines
