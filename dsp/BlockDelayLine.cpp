#include "BlockDelayLine.h"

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

} // namespace dsp_engines
