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

/** The input band limit of both plates, on both channels at once, one sample of
    each channel's run at a time, in place. Loaded from the channels' filters and
    stored back after the run. */
template <typename Run>
struct PlateInputBand
{
    std::array<Run, 2>& inputs;
    StereoOnePole highPass, lowPass;

    PlateInputBand (std::array<Run, 2>& runs, const std::array<OnePole, 2>& highPassFilters,
                    const std::array<OnePole, 2>& lowPassFilters) noexcept
        : inputs (runs), highPass (StereoOnePole::load (highPassFilters)), lowPass (StereoOnePole::load (lowPassFilters))
    {
    }

    [[gnu::always_inline]] void operator() (size_t j) noexcept
    {
        auto p = stereo (inputs[0][j], inputs[1][j]);
        p = p - highPass.process (p);
        p = lowPass.process (p);
        inputs[0][j] = p[0];
        inputs[1][j] = p[1];
    }

    void store (std::array<OnePole, 2>& highPassFilters, std::array<OnePole, 2>& lowPassFilters) const noexcept
    {
        highPass.store (highPassFilters);
        lowPass.store (lowPassFilters);
    }
};

/** The pre-delay of both plates (read after the write, so 0 passes the sample
    straight on), into each channel's run of samples. */
template <typename Run>
[[gnu::always_inline]] inline void runPlatePreDelay (std::array<DelayLine, 2>& preDelayLines, float preDelay,
                                                     const float* left, const float* right,
                                                     std::array<Run, 2>& inputs, size_t count) noexcept
{
    preDelayLines[0].writeAndRead (left, inputs[0].data(), count, preDelay);
    preDelayLines[1].writeAndRead (right, inputs[1].data(), count, preDelay);
}

/** The input of both plates: the pre-delay, then the band limit. */
template <typename Run>
[[gnu::always_inline]] inline void runPlateInput (std::array<DelayLine, 2>& preDelayLines, float preDelay,
                                                  std::array<OnePole, 2>& highPassFilters,
                                                  std::array<OnePole, 2>& lowPassFilters,
                                                  const float* left, const float* right,
                                                  std::array<Run, 2>& inputs, size_t count) noexcept
{
    runPlatePreDelay (preDelayLines, preDelay, left, right, inputs, count);

    PlateInputBand<Run> band (inputs, highPassFilters, lowPassFilters);
    for (size_t j = 0; j < count; ++j)
        band (j);
    band.store (highPassFilters, lowPassFilters);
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
