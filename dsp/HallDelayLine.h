#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace dsp_engines
{

/** The hall networks' delay line: a power-of-two ring with a fractional read that
    interpolates towards the older neighbour, sized for an exact capacity in
    samples (the callers add their own margin for modulation and interpolation).

    Besides the per-sample write and read it runs whole blocks at a fixed delay,
    which is how the diffusers and the attack stage use it: the ring keeps a copy
    of its first slots past its end, so a block's reads are one contiguous run. */
class HallDelayLine
{
public:
    /** The longest block processBlock takes. */
    static constexpr int maxBlock = 32;

    /** How many of the ring's first slots are copied past its end: a block's
        reads, and those of a modulated block with their neighbours, stay
        contiguous. */
    static constexpr int mirrorLength = maxBlock + 8;

    /** A read position split into whole samples and the fraction towards the
        older neighbour, clamped as read clamps it. */
    struct Tap
    {
        uint32_t whole = 0;
        float frac = 0.0f;
    };

    /** Sizes for the whole part of capacity (at least 1) and clears. With
        blockWindows the ring also has room for blockWindow at every delay it
        honours. */
    void allocate (double capacity, bool blockWindows = false);

    void write (float x) noexcept
    {
        buffer[writeIndex] = x;
        if (writeIndex < (uint32_t) mirrorLength)
            refreshMirror (writeIndex, x);
        writeIndex = (writeIndex + 1) & mask;
    }

    /** read (0) is the most recent sample; the delay is clamped to [0, maxDelay]. */
    float read (float delay) const noexcept
    {
        const auto t = tapFor (delay);
        const auto index = (writeIndex - 1 - t.whole) & mask;
        const auto a = buffer[index];
        const auto b = buffer[(index - 1) & mask];
        return a + (b - a) * t.frac;
    }

    Tap tapFor (float delay) const noexcept
    {
        if (delay > (float) maxDelay)
            delay = (float) maxDelay;
        else if (! (delay >= 0.0f))
            delay = 0.0f;

        const auto whole = (uint32_t) delay;
        return { whole, delay - (float) whole };
    }

    /** What read (delay) will return once `ahead` more samples have been written,
        for a delay of more than `ahead` samples: a feedback loop longer than a
        block reads its whole block before writing it. */
    float readAhead (int ahead, float delay) const noexcept
    {
        const auto t = tapFor (delay);
        const auto index = (writeIndex + (uint32_t) ahead - 1 - t.whole) & mask;
        const auto a = buffer[index];
        const auto b = buffer[(index - 1) & mask];
        return a + (b - a) * t.frac;
    }

    /** Gives in out, for j = 0 to n - 1 (n at most maxBlock), what
        readAhead (j, delays[j]) returns: the reads of a block before it is
        written, at a delay that moves from sample to sample. */
    void readAheadBlock (const float* delays, float* out, int n) const noexcept;

    /** n (at most maxBlock) write steps at once. */
    void writeBlock (const float* in, int n) noexcept
    {
        // Most blocks are a full period short of the ring's end: one copy of fixed
        // length, and a second one into the mirror where the block starts within
        // the ring's first slots (the slots past the mirror are room for it).
        const auto size = mask + 1;
        if (n == maxBlock && writeIndex + (uint32_t) maxBlock <= size && size >= (uint32_t) mirrorLength)
        {
            copyPeriod (buffer + writeIndex, in);
            if (writeIndex < (uint32_t) mirrorLength)
                copyPeriod (buffer + size + writeIndex, in);
            writeIndex = (writeIndex + (uint32_t) maxBlock) & mask;
            prefetchWrite();
        }
        else
        {
            writeRuns (in, n);
        }
    }

    /** Writes n (at most maxBlock) samples of in and gives in out, for each, what
        read at the tap returns right after that sample's write, times gain: the
        same as n write-then-read steps. out must not alias in. */
    void processBlock (const float* in, float* out, int n, Tap tap, float gain = 1.0f) noexcept;

    /** Right after a writeBlock of n samples: where the reads of those n steps at
        the tap begin. Sample j of the block reads window[j + 1] and window[j] (the
        ring's mirror keeps the n + 1 values contiguous). It holds what the steps
        read only while tap.whole + n + 1 <= getSize(), which allocate with
        blockWindows makes sure of: a longer delay would reach slots the block
        has just overwritten. */
    const float* blockWindow (Tap tap, int n) const noexcept
    {
        return buffer + ((writeIndex - (uint32_t) n - tap.whole - 1) & mask);
    }

    /** Fetches the window of the next block at the tap into the cache. */
    void prefetchNextWindow (Tap tap) const noexcept { prefetch ((writeIndex - tap.whole - 1) & mask); }

    const float* data() const noexcept { return buffer; }
    uint32_t getMask() const noexcept { return mask; }
    uint32_t getWriteIndex() const noexcept { return writeIndex; }

    /** Zeroes the ring and rewinds it; the size stays. */
    void clear() noexcept;

    int getMaxDelay() const noexcept { return maxDelay; }
    size_t getSize() const noexcept { return (size_t) mask + 1; }

    /** The largest delay allocate (capacity) honours. */
    static int maxDelayFor (double capacity) noexcept;

private:
    void prefetch (uint32_t slot) const noexcept
    {
        __builtin_prefetch (buffer + slot, 0, 2);
        __builtin_prefetch (buffer + slot + 16, 0, 2);
        __builtin_prefetch (buffer + slot + 32, 0, 2);
    }

    void writeRuns (const float* in, int n) noexcept;

    /** maxBlock floats in chunks of eight, so a build for a wide vector unit moves
        each chunk at once. */
    static void copyPeriod (float* to, const float* from) noexcept
    {
        using Chunk = float __attribute__ ((vector_size (32)));
        for (int i = 0; i < maxBlock; i += 8)
        {
            Chunk chunk;
            std::memcpy (&chunk, from + i, sizeof (chunk));
            std::memcpy (to + i, &chunk, sizeof (chunk));
        }
    }

    void prefetchWrite() const noexcept
    {
        __builtin_prefetch (buffer + writeIndex, 1, 2);
        __builtin_prefetch (buffer + writeIndex + 16, 1, 2);
        __builtin_prefetch (buffer + writeIndex + 31, 1, 2);
    }
    void refreshMirrorBlock() noexcept;

    void refreshMirror (uint32_t slot, float x) noexcept
    {
        for (auto p = slot + mask + 1; p < mask + 1 + mirrorLength; p += mask + 1)
            buffer[p] = x;
    }

    // The ring, then mirrorLength slots that mirror its start, then maxBlock
    // spare slots.
    std::vector<float> storage;
    float* buffer = nullptr;
    uint32_t writeIndex = 0;
    uint32_t mask = 0;
    int32_t maxDelay = 1;
};

} // namespace dsp_engines
