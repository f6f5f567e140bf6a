#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace dsp_engines
{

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
        if (delay > (float) maxDelay)
            delay = (float) maxDelay;
        else if (delay < 0.0f)
            delay = 0.0f;

        const auto whole = (uint64_t) delay;
        const auto frac = delay - (float) whole;
        const auto index = (writeIndex - 1 - whole) & mask;
        const auto a = buffer[(size_t) index];
        const auto b = buffer[(size_t) ((index - 1) & mask)];
        return a + (b - a) * frac;
    }

    /** Zeroes the ring and rewinds it; the size stays. */
    void clear() noexcept;

    int getMaxDelay() const noexcept { return maxDelay; }
    size_t getSize() const noexcept { return buffer.size(); }

private:
    std::vector<float> buffer;
    uint64_t mask = 0;
    uint64_t writeIndex = 0;
    int32_t maxDelay = 1;
};

} // namespace dsp_engines
