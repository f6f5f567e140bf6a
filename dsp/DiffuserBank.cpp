#include "DiffuserBank.h"

#include "VectorTargets.h"

#include <algorithm>
#include <cmath>

namespace dsp_engines
{

void DiffuserBank::prepare (double sampleRate, const StepLengths& stepLengthsMs, uint32_t seed)
{
    numSteps = stepCount;
    rotation = Rotation::fromAngle (0.785398185f);

    auto x = seed;
    const auto perMs = (float) sampleRate * 0.001f;

    for (size_t i = 0; i < stepCount; ++i)
    {
        const auto stepSamples = perMs * stepLengthsMs[i];

        for (size_t k = 0; k < 16; ++k)
        {
            x = xorshift32 (x);
            const auto r = (float) (x >> 8) * 5.9604645e-8f; // 2^-24: [0, 1)

            // Sixteen evenly spaced slots, shuffled differently in every step, each
            // nudged by up to 0.7 of a slot so no two steps line up.
            const auto slot = (float) ((3 * i + 5 * k) % 16);
            const auto d = std::round ((0.7f * r + (slot + 0.15f)) * stepSamples * 0.0625f);

            delays[i][k] = d;
            lines[i][k].allocate (d * 2.5f + 8.0f, true);
            polarities[i][k] = (x & 1u) != 0 ? 1.0f : -1.0f;
        }
    }

    scaleInUse = -1.0f;
}

void DiffuserBank::clear() noexcept
{
    for (auto& step : lines)
        for (auto& l : step)
            l.clear();
}

void DiffuserBank::setScale (float scale) noexcept
{
    scaleInUse = scale;
    for (size_t i = 0; i < stepCount; ++i)
        for (size_t k = 0; k < 16; ++k)
            taps[i][k] = lines[i][k].tapFor (scale * delays[i][k]);
}

VARNEL_VECTOR_CLONES void DiffuserBank::processBlock (HallBlock& x, int n, float scale) noexcept
{
    if (scale != scaleInUse)
        setScale (scale);

    // Each step's input goes into its lines first (they have room for that at any
    // tap); the step then reads its delayed block straight from the rings and
    // mixes it on the way (through `delayed`) into `mixed`, the next step's input.
    std::array<const HallDelayLine*, 16> first;
    for (size_t k = 0; k < 16; ++k)
    {
        lines[0][k].writeBlock (x[k].data(), n);
        first[k] = &lines[0][k];
    }

    runSteps (first, x, n);
}

void DiffuserBank::processBlockFrom (const std::array<const HallDelayLine*, 16>& inputs, HallBlock& out, int n,
                                     float scale) noexcept
{
    if (scale != scaleInUse)
        setScale (scale);

    runSteps (inputs, out, n);
}

VARNEL_VECTOR_CLONES void DiffuserBank::runSteps (const std::array<const HallDelayLine*, 16>& first, HallBlock& out, int n) noexcept
{
    std::array<const HallDelayLine*, 16> from = first;
    for (size_t i = 0; i < numSteps; ++i)
    {
        const bool last = i + 1 == numSteps;
        mixStep (i, n, from, last ? out : mixed);

        if (! last)
            for (size_t k = 0; k < 16; ++k)
            {
                lines[i + 1][k].writeBlock (mixed[k].data(), n);
                from[k] = &lines[i + 1][k];
            }
    }
}

/** The reads of one step (its input already written, into stepLines) and the
    butterfly over them:
    the same operations on every channel and sample as HallDelayLine::processBlock
    followed by butterflyMix16, in the same order. Strides 1 and 2 mix within
    groups of four neighbouring channels, strides 4 and 8 within the groups
    {r, r + 4, r + 8, r + 12}, so each group is mixed in one pass; the second
    pass leaves its result in out (not `delayed`). */
VARNEL_VECTOR_CLONES void DiffuserBank::mixStep (size_t step, int n, const std::array<const HallDelayLine*, 16>& stepLines,
                                                HallBlock& out) noexcept
{
    constexpr size_t width = std::tuple_size_v<HallChannelBlock>;
    const auto c = rotation.cosine;
    const auto s = rotation.sine;
    const auto& stepTaps = taps[step];
    const auto& gains = polarities[step];

    for (size_t g = 0; g < 16; g += 4)
    {
        const float* __restrict w0 = stepLines[g]->blockWindow (stepTaps[g], n);
        const float* __restrict w1 = stepLines[g + 1]->blockWindow (stepTaps[g + 1], n);
        const float* __restrict w2 = stepLines[g + 2]->blockWindow (stepTaps[g + 2], n);
        const float* __restrict w3 = stepLines[g + 3]->blockWindow (stepTaps[g + 3], n);
        const auto f0 = stepTaps[g].frac, f1 = stepTaps[g + 1].frac, f2 = stepTaps[g + 2].frac, f3 = stepTaps[g + 3].frac;
        const auto p0 = gains[g], p1 = gains[g + 1], p2 = gains[g + 2], p3 = gains[g + 3];
        float* __restrict o0 = delayed[g].data();
        float* __restrict o1 = delayed[g + 1].data();
        float* __restrict o2 = delayed[g + 2].data();
        float* __restrict o3 = delayed[g + 3].data();

        #pragma omp simd
        for (size_t t = 0; t < width; ++t)
        {
            const auto a0 = w0[t + 1], a1 = w1[t + 1], a2 = w2[t + 1], a3 = w3[t + 1];
            const auto x0 = (a0 + (w0[t] - a0) * f0) * p0;
            const auto x1 = (a1 + (w1[t] - a1) * f1) * p1;
            const auto x2 = (a2 + (w2[t] - a2) * f2) * p2;
            const auto x3 = (a3 + (w3[t] - a3) * f3) * p3;

            const auto y0 = x0 * c + x1 * s, y1 = x0 * s - x1 * c; // stride 1
            const auto y2 = x2 * c + x3 * s, y3 = x2 * s - x3 * c;
            o0[t] = y0 * c + y2 * s; // stride 2
            o2[t] = y0 * s - y2 * c;
            o1[t] = y1 * c + y3 * s;
            o3[t] = y1 * s - y3 * c;
        }

        for (size_t q = g; q < g + 4; ++q)
            stepLines[q]->prefetchNextWindow (stepTaps[q]);
    }

    for (size_t r = 0; r < 4; ++r)
    {
        const float* __restrict i0 = delayed[r].data();
        const float* __restrict i1 = delayed[r + 4].data();
        const float* __restrict i2 = delayed[r + 8].data();
        const float* __restrict i3 = delayed[r + 12].data();
        float* __restrict o0 = out[r].data();
        float* __restrict o1 = out[r + 4].data();
        float* __restrict o2 = out[r + 8].data();
        float* __restrict o3 = out[r + 12].data();

        #pragma omp simd
        for (size_t t = 0; t < width; ++t)
        {
            const auto x0 = i0[t], x1 = i1[t], x2 = i2[t], x3 = i3[t];
            const auto y0 = x0 * c + x1 * s, y1 = x0 * s - x1 * c; // stride 4
            const auto y2 = x2 * c + x3 * s, y3 = x2 * s - x3 * c;
            o0[t] = y0 * c + y2 * s; // stride 8
            o2[t] = y0 * s - y2 * c;
            o1[t] = y1 * c + y3 * s;
            o3[t] = y1 * s - y3 * c;
        }
    }
}

HallChannels DiffuserBank::process (HallChannels x, float scale) noexcept
{
    HallBlock block {};
    for (size_t k = 0; k < 16; ++k)
        block[k][0] = x[k];

    processBlock (block, 1, scale);

    for (size_t k = 0; k < 16; ++k)
        x[k] = block[k][0];
    return x;
}

} // namespace dsp_engines
