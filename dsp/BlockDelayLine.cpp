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

VARNEL_VECTOR_CLONES void BlockDelayLine::writeBlock (const float* __restrict in, int n) noexcept
{
    // At most two contiguous runs; when the block touches the ring's first slots,
    // their copy past the end follows.
    const auto size = mask + 1;
    const auto slot = writeIndex;
    const auto first = std::min ((uint32_t) n, size - slot);
    float* __restrict ring = buffer.data();

    for (uint32_t k = 0; k < first; ++k)
        ring[slot + k] = in[k];
    for (uint32_t k = first; k < (uint32_t) n; ++k)
        ring[k - first] = in[k];

    if (slot <= (uint32_t) maxBlock || first < (uint32_t) n)
        for (uint32_t p = 0; p <= (uint32_t) maxBlock; ++p)
            ring[size + p] = ring[p];

    writeIndex = (slot + (uint32_t) n) & mask;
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
