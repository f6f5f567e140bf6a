#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace dsp_engines
{

/** A read's delay held to [0, maxDelay], for the single and the banked lines. */
inline float clampDelay (float delay, int maxDelay) noexcept
{
    if (delay > (float) maxDelay)
        return (float) maxDelay;
    if (delay < 0.0f)
        return 0.0f;
    return delay;
}

/** A power-of-two ring with a fractional read that interpolates towards the older
    neighbour. Reads are clamped to [0, maxDelay]; the ring keeps four slots beyond
    that, so a read never leaves the written history. */
class DelayLine
{
public:
    /** Sizes for sampleRate × seconds plus a margin of 16 samples, and clears. */
    void allocate (double sampleRate, double seconds);

    /** Sizes for exactly maxDelaySamples (at least 1) and clears. */
    void allocateSamples (int maxDelaySamples);

    void write (float x) noexcept
    {
        buffer[(size_t) writeIndex] = x;
        writeIndex = (writeIndex + 1) & mask;
    }

    /** read (0) is the most recent sample. */
    float read (float delay) const noexcept
    {
        delay = clampDelay (delay, maxDelay);
        const auto whole = (uint64_t) delay;
        const auto frac = delay - (float) whole;
        const auto index = (writeIndex - 1 - whole) & mask;
        const auto a = buffer[(size_t) index];
        const auto b = buffer[(size_t) ((index - 1) & mask)];
        return a + (b - a) * frac;
    }

    /** For each of count samples in turn, write (x[j]) and then out[j] = read (delay),
        with the same delay throughout; out may be x. */
    void writeAndRead (const float* x, float* out, size_t count, float delay) noexcept
    {
        delay = clampDelay (delay, maxDelay);
        const auto whole = (uint64_t) delay;
        const auto frac = delay - (float) whole;
        const auto size = mask + 1;
        float* ring = buffer.data();

        for (size_t done = 0; done < count;)
        {
            const auto n = std::min (count - done, runLength);
            const auto* in = x + done;
            auto* o = out + done;

            // Unless a later write of the run would land on an earlier sample's
            // reads, the run is written first and then read.
            if (whole + n >= size)
            {
                for (size_t j = 0; j < n; ++j)
                {
                    write (in[j]);
                    o[j] = read (delay);
                }
                done += n;
                continue;
            }

            const auto start = writeIndex;
            if (start + n <= size)
            {
                float* to = ring + start;
                for (size_t j = 0; j < n; ++j)
                    to[j] = in[j];
            }
            else
            {
                for (size_t j = 0; j < n; ++j)
                    ring[(start + j) & mask] = in[j];
            }
            writeIndex = (start + n) & mask;

            // sample j reads a at start + j - whole and b just before it
            const auto older = (start - whole - 1) & mask;
            if (older + n < size)
            {
                const float* from = ring + older;
                for (size_t j = 0; j < n; ++j)
                    o[j] = from[j + 1] + (from[j] - from[j + 1]) * frac;
            }
            else
            {
                for (size_t j = 0; j < n; ++j)
                {
                    const auto a = ring[(older + j + 1) & mask];
                    const auto b = ring[(older + j) & mask];
                    o[j] = a + (b - a) * frac;
                }
            }
            done += n;
        }
    }

    /** Zeroes the ring and rewinds it; the size stays. */
    void clear() noexcept;

    int getMaxDelay() const noexcept { return maxDelay; }
    size_t getSize() const noexcept { return buffer.size(); }

private:
    static constexpr size_t runLength = 32;

    std::vector<float> buffer;
    uint64_t mask = 0;
    uint64_t writeIndex = 0;
    int32_t maxDelay = 1;
};

} // namespace dsp_engines
