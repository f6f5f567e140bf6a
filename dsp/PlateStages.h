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

/** The output of both plates (tone, low cut and high cut on both channels at
    once) as a pipeline, one step at a time, so that a loop can carry other work
    beside it: step j takes sample j into the 240 Hz lift while the dip takes
    j - 1, the shelves j - 2, the low cut j - 3 and the high cut j - 4. A
    sample's way through all five sections is far longer than any one section's
    wait on its own previous sample; this way the sections' work on different
    samples is at hand together. Steps 0 to count + 3, in order, give the whole
    run; every section takes its samples in order, so each gives exactly what it
    gives in a plain loop. Loaded from the filters, stored back by finish. */
template <typename Run>
struct PlateOutputSteps
{
    const Run &left, &right;
    float *outLeft, *outRight;
    size_t count;
    StereoToneFilter toneFilters;
    StereoOnePole lowCut, highCut;
    StereoVector lifted {}, dipped {}, shelved {}, cut {};

    PlateOutputSteps (const Run& l, const Run& r, float* outL, float* outR, size_t n, const std::array<ToneFilter, 2>& tone,
                      const std::array<OnePole, 2>& lowCutFilters, const std::array<OnePole, 2>& highCutFilters) noexcept
        : left (l), right (r), outLeft (outL), outRight (outR), count (n), toneFilters (StereoToneFilter::load (tone)),
          lowCut (StereoOnePole::load (lowCutFilters)), highCut (StereoOnePole::load (highCutFilters))
    {
    }

    [[gnu::always_inline]] void operator() (size_t j) noexcept
    {
        // a section lagging by lag samples works while its sample is in the run
        const auto takes = [this, j] (size_t lag) { return j >= lag && j - lag < count; };

        if (takes (4))
        {
            const auto y = highCut.process (cut);
            outLeft[j - 4] = y[0];
            outRight[j - 4] = y[1];
        }
        if (takes (3))
            cut = shelved - lowCut.process (shelved);
        if (takes (2))
            shelved = toneFilters.shelves (dipped);
        if (takes (1))
            dipped = toneFilters.dip (lifted);
        if (takes (0))
            lifted = toneFilters.lift (stereo (left[j], right[j]));
    }

    /** The steps past the run's last sample, then the filters' states stored back. */
    void finish (std::array<ToneFilter, 2>& tone, std::array<OnePole, 2>& lowCutFilters,
                 std::array<OnePole, 2>& highCutFilters) noexcept
    {
        for (size_t j = count; j < count + 4; ++j)
            (*this) (j);

        toneFilters.store (tone);
        lowCut.store (lowCutFilters);
        highCut.store (highCutFilters);
    }
};

/** The output of both plates over a run, on its own. */
template <typename Run>
[[gnu::always_inline]] inline void runPlateOutput (std::array<ToneFilter, 2>& tone,
                                                   std::array<OnePole, 2>& lowCutFilters,
                                                   std::array<OnePole, 2>& highCutFilters,
                                                   const Run& left, const Run& right,
                                                   float* outLeft, float* outRight, size_t count) noexcept
{
    PlateOutputSteps<Run> output (left, right, outLeft, outRight, count, tone, lowCutFilters, highCutFilters);

    #pragma GCC unroll 4
    for (size_t j = 0; j < count; ++j)
        output (j);

    output.finish (tone, lowCutFilters, highCutFilters);
}

} // namespace dsp_engines
