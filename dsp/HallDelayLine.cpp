#include "HallDelayLine.h"

#include "VectorTargets.h"

#include <algorithm>
#include <cstring>
#include <limits>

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

void HallDelayLine::allocate (double capacity, bool blockWindows)
{
    maxDelay = maxDelayFor (capacity);

    const auto needed = (uint32_t) maxDelay + (blockWindows ? (uint32_t) maxBlock + 1 : 4);
    uint32_t size = 1;
    while (size < needed)
        size <<= 1;

    storage.assign ((size_t) size + mirrorLength + maxBlock, 0.0f);
    buffer = storage.data();
    writeIndex = 0;
    mask = size - 1;
}

void HallDelayLine::clear() noexcept
{
    std::fill (storage.begin(), storage.end(), 0.0f);
    writeIndex = 0;
}

VARNEL_VECTOR_CLONES void HallDelayLine::processBlock (const float* in, float* out, int n, Tap tap, float gain) noexcept
{
    if (n == maxBlock && (size_t) tap.whole + maxBlock + 1 <= getSize())
    {
        // A full period whose reads all lie behind its writes: written first,
        // then read from the ring in one run, at a fixed length.
        writeBlock (in, n);
        const float* window = blockWindow (tap, n);
        const auto frac = tap.frac;
        #pragma omp simd
        for (int j = 0; j < maxBlock; ++j)
        {
            const auto a = window[j + 1];
            const auto b = window[j];
            out[j] = (a + (b - a) * frac) * gain;
        }
        prefetchNextWindow (tap);
        return;
    }

    // Relative to the block's first sample, sample j reads indices j - whole and
    // j - whole - 1: from the ring while they lie before the block (contiguous
    // thanks to the mirror), from the block's own input once they lie inside it.
    const auto start = (writeIndex - tap.whole - 1) & mask;
    const float* window = buffer + start;
    const auto frac = tap.frac;
    const auto fromRing = (int) std::min (tap.whole, (uint32_t) n);

    #pragma omp simd
    for (int j = 0; j < fromRing; ++j)
    {
        const auto a = window[j + 1];
        const auto b = window[j];
        out[j] = (a + (b - a) * frac) * gain;
    }

    if (fromRing < n)
    {
        const auto a = in[0];
        const auto b = window[fromRing];
        out[fromRing] = (a + (b - a) * frac) * gain;

        const float* inside = in - fromRing - 1;
        #pragma omp simd
        for (int j = fromRing + 1; j < n; ++j)
        {
            const auto a2 = inside[j + 1];
            const auto b2 = inside[j];
            out[j] = (a2 + (b2 - a2) * frac) * gain;
        }
    }

    writeBlock (in, n);

    // The next block reads and writes just past this one: fetch it now, so the
    // many lines of a network do not all wait on memory at once.
    prefetch ((start + (uint32_t) n) & mask);
}

VARNEL_VECTOR_CLONES void HallDelayLine::readAheadBlock (const float* delays, float* out, int n) const noexcept
{
    // The read positions as readAhead finds them, worked out side by side.
    int32_t whole[maxBlock];
    float frac[maxBlock];
    const auto longest = (float) maxDelay;
    auto lowest = std::numeric_limits<int32_t>::max(), highest = 0;
    #pragma omp simd reduction (min : lowest) reduction (max : highest)
    for (int j = 0; j < n; ++j)
    {
        const auto d = delays[j];
        const auto clamped = d > longest ? longest : (d >= 0.0f ? d : 0.0f);
        const auto w = (int32_t) clamped;
        whole[j] = w;
        frac[j] = clamped - (float) w;
        lowest = std::min (lowest, w);
        highest = std::max (highest, w);
    }

    if (highest - lowest > 1)
    {
        for (int j = 0; j < n; ++j)
            out[j] = readAhead (j, delays[j]);
        return;
    }

    // A modulated delay moves by less than a sample within a block, so sample j
    // reads slots j and j + 1 of one window, or the pair after them where its
    // delay is a sample shorter (the mirror keeps the window contiguous).
    const auto start = (writeIndex - 2 - (uint32_t) highest) & mask;
    const float* window = buffer + start;
    prefetch ((start + (uint32_t) n) & mask); // where the next block will read
    #pragma omp simd
    for (int j = 0; j < n; ++j)
    {
        const bool shorter = whole[j] != highest;
        const auto b = shorter ? window[j + 1] : window[j];
        const auto a = shorter ? window[j + 2] : window[j + 1];
        out[j] = a + (b - a) * frac[j];
    }
}

void HallDelayLine::refreshMirrorBlock() noexcept
{
    // A ring smaller than the mirror (a delay of a few samples) repeats in it.
    const auto size = mask + 1;
    if (size >= (uint32_t) mirrorLength)
        std::memcpy (buffer + size, buffer, (size_t) mirrorLength * sizeof (float));
    else
        for (uint32_t p = size; p < size + mirrorLength; ++p)
            buffer[p] = buffer[p & mask];
}


void HallDelayLine::writeRuns (const float* in, int n) noexcept
{
    // Contiguous runs; when the block reaches the ring's first slots, their mirror
    // follows.
    const auto size = mask + 1;
    const bool touchesStart = writeIndex < (uint32_t) mirrorLength || writeIndex + (uint32_t) n > size;
    auto slot = writeIndex;
    for (int j = 0; j < n;)
    {
        const auto run = std::min ((uint32_t) (n - j), size - slot);
        std::memcpy (buffer + slot, in + j, run * sizeof (float));
        j += (int) run;
        slot = (slot + run) & mask;
    }
    writeIndex = slot;
    prefetchWrite();

    if (touchesStart)
        refreshMirrorBlock();
}

} // namespace dsp_engines
