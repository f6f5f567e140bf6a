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
            lines[i][k].allocate (d * 2.5f + 8.0f);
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

    // Each step reads one block and writes the other, the two taking turns.
    HallBlock* from = &x;
    HallBlock* to = &delayed;

    for (size_t i = 0; i < numSteps; ++i)
    {
        for (size_t k = 0; k < 16; ++k)
            lines[i][k].processBlock ((*from)[k].data(), (*to)[k].data(), n, taps[i][k], polarities[i][k]);

        butterflyMix16 (rotation, *to, true);
        std::swap (from, to);
    }

    if (from != &x)
        x = *from;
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
