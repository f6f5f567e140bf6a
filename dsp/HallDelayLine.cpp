#include "HallDelayLine.h"

#include <algorithm>

namespace dsp_engines
{

int HallDelayLine::maxDelayFor (double capacity) noexcept
{
    // Also keeps a capacity that is not a number, or absurdly large, from reaching
    // the integer conversion.
    if (! (capacity >= 1.0))
        return 1;
    if (capacity > 1.0e9)
        return 1000000000;
    return (int) capacity;
}

void HallDelayLine::allocate (double capacity)
{
    maxDelay = maxDelayFor (capacity);

    uint32_t size = 1;
    while (size < (uint32_t) maxDelay + 4)
        size <<= 1;

    storage.assign ((size_t) size + maxBlock, 0.0f);
    buffer = storage.data();
    writeIndex = 0;
    mask = size - 1;
}

void HallDelayLine::clear() noexcept
{
    std::fill (storage.begin(), storage.end(), 0.0f);
    writeIndex = 0;
}

void HallDelayLine::processBlock (const float* in, float* out, int n, Tap tap) noexcept
{
    // The window of samples the block interpolates between: relative to the
    // block's first sample, indices -whole - 1 to n - whole - 1. The part before
    // the block is in the ring (contiguous thanks to the mirror), the rest is the
    // block's own input.
    const auto start = (writeIndex - tap.whole - 1) & mask;
    const float* window = buffer + start;
    float joined[maxBlock + 1];

    if (tap.whole < (uint32_t) n)
    {
        const auto fromRing = (int) tap.whole + 1;
        for (int t = 0; t < fromRing; ++t)
            joined[t] = window[t];
        for (int t = fromRing; t <= n; ++t)
            joined[t] = in[t - fromRing];
        window = joined;
    }

    const auto frac = tap.frac;
    for (int j = 0; j < n; ++j)
    {
        const auto a = window[j + 1];
        const auto b = window[j];
        out[j] = a + (b - a) * frac;
    }

    // Then the block goes into the ring, in contiguous runs; when it reaches the
    // ring's first slots, their mirror follows.
    const auto size = mask + 1;
    const bool touchesStart = writeIndex < (uint32_t) maxBlock || writeIndex + (uint32_t) n > size;
    auto slot = writeIndex;
    for (int j = 0; j < n;)
    {
        const auto run = std::min ((uint32_t) (n - j), size - slot);
        std::copy (in + j, in + j + run, buffer + slot);
        j += (int) run;
        slot = (slot + run) & mask;
    }
    writeIndex = slot;

    if (touchesStart)
        for (uint32_t p = size; p < size + maxBlock; ++p)
            buffer[p] = buffer[p & mask];
}

} // namespace dsp_engines
