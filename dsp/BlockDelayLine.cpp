#include "BlockDelayLine.h"

#include "VectorTargets.h"

#include <algorithm>
#include <cmath>

namespace dsp_engines
{

void BlockDelayLine::allocate (double sampleRate, double seconds)
{
    allocateSamples ((int) (sampleRate * seconds + 16.0));
}

void BlockDelayLine::allocateCeil (double sampleRate, double seconds)
{
    allocateSamples ((int) std::ceil (sampleRate * seconds) + 16);
}

void BlockDelayLine::allocateSamples (int maxDelaySamples)
{
    maxDelay = std::max (1, maxDelaySamples);

    // Room for the longest read behind a whole block just written.
    uint32_t size = 1;
    while (size < (uint32_t) maxDelay + 4 + (uint32_t) maxBlock)
        size <<= 1;

    buffer.assign ((size_t) size + maxBlock + 1, 0.0f);
    writeIndex = 0;
    mask = size - 1;
}

void BlockDelayLine::clear() noexcept
{
    std::fill (buffer.begin(), buffer.end(), 0.0f);
    writeIndex = 0;
}

void BlockDelayLine::writeBlock (const float* in, int n) noexcept
{
    const auto size = mask + 1;
    for (int k = 0; k < n; ++k)
    {
        const auto slot = (writeIndex + (uint32_t) k) & mask;
        buffer[slot] = in[k];
        if (slot <= (uint32_t) maxBlock)
            buffer[slot + size] = in[k];
    }
    writeIndex = (writeIndex + (uint32_t) n) & mask;
}

// The block reads are loops over time the compiler vectorises; kept out of line
// so each stays one plain loop wherever it is called from.

VARNEL_VECTOR_CLONES void BlockDelayLine::readBlock (Tap t, float* __restrict out, int n) const noexcept
{
    const float* __restrict b = window (t, n);
    const float* __restrict a = b + 1;
    for (int k = 0; k < n; ++k)
        out[k] = a[k] + (b[k] - a[k]) * t.frac;
}

VARNEL_VECTOR_CLONES void BlockDelayLine::accumulateBlock (Tap t, float gain, float* __restrict acc, int n) const noexcept
{
    const float* __restrict b = window (t, n);
    const float* __restrict a = b + 1;
    for (int k = 0; k < n; ++k)
        acc[k] += gain * (a[k] + (b[k] - a[k]) * t.frac);
}

VARNEL_VECTOR_CLONES void BlockDelayLine::readAheadBlock (Tap t, float* __restrict out, int n, int stride) const noexcept
{
    const float* __restrict b = buffer.data() + ((writeIndex - t.whole - 2) & mask);
    const float* __restrict a = b + 1;
    for (int k = 0; k < n; ++k)
        out[k * stride] = a[k] + (b[k] - a[k]) * t.frac;
}

} // namespace dsp_engines
