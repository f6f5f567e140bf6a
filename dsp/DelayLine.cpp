/*
 * Sizes and zeroes the ring that the inline reads and writes index through mask.
 */
#include "DelayLine.h"

#include <algorithm>

namespace dsp_engines
{

void DelayLine::allocate (double sampleRate, double seconds)
{
    allocateSamples ((int) (sampleRate * seconds + 16.0));
}

void DelayLine::allocateSamples (int maxDelaySamples)
{
    maxDelay = std::max (1, maxDelaySamples);

    // A power of two lets mask wrap indices: maxDelay 100 gives 128 slots, 125 gives 256.
    uint64_t size = 1;
    while (size < (uint64_t) maxDelay + 4)
        size <<= 1;

    buffer.assign ((size_t) size, 0.0f);
    writeIndex = 0;
    mask = size - 1;
}

void DelayLine::clear() noexcept
{
    std::fill (buffer.begin(), buffer.end(), 0.0f);
    writeIndex = 0;
}

} // namespace dsp_engines
