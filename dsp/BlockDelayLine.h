#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace dsp_engines
{

/** A delay line that takes its input a block at a time: a DelayLine (same
    capacity rule, same clamped read interpolating towards the older neighbour)
    whose ring holds a block more than it needs and repeats its first slots past
    its end, so the reads of a whole block at a fixed delay are one contiguous run
    that the compiler can vectorise over time. A block is written first; its
    reads then give, for each of its samples, what a read right after that
    sample's write would have given. */
class BlockDelayLine
{
public:
    /** The longest block. */
    static constexpr int maxBlock = 32;

    /** A fixed read split once into whole samples and a fraction. */
    struct Tap
    {
        uint32_t whole = 0;
        float frac = 0.0f;
    };

    /** The capacity rule of DelayLine::allocate: sampleRate × seconds (truncated)
        plus 16 samples, at least 1. */
    void allocate (double sampleRate, double seconds);

    /** The capacity rule of DelayLine::allocateCeil: the same, rounded up. */
    void allocateCeil (double sampleRate, double seconds);

    void clear() noexcept;

    Tap tap (float delay) const noexcept
    {
        if (delay > (float) maxDelay)
            delay = (float) maxDelay;
        else if (delay < 0.0f)
            delay = 0.0f;

        const auto whole = (int32_t) delay;
        return { (uint32_t) whole, delay - (float) whole };
    }

    /** Appends n (at most maxBlock) samples. */
    void writeBlock (const float* in, int n) noexcept;

    /** For the n samples just written: out[k] = the read at the tap right after
        sample k's write. */
    void readBlock (Tap t, float* out, int n) const noexcept;

    /** The same reads, weighted and added: acc[k] += gain × read. */
    void accumulateBlock (Tap t, float gain, float* acc, int n) const noexcept;

    /** For the next n samples, before any of them is written: out[k × stride] =
        the read at the tap just before sample k's write, as a loop that reads
        before it writes sees it. Needs t.whole ≥ n - 1, so every read lands
        before the block. */
    void readAheadBlock (Tap t, float* out, int n, int stride = 1) const noexcept;

    /** One sample's write, and a read at the line's state as it stands: together
        they behave as DelayLine::write and DelayLine::read. */
    void write (float x) noexcept
    {
        buffer[writeIndex] = x;
        if (writeIndex <= (uint32_t) maxBlock)
            buffer[writeIndex + mask + 1] = x;
        writeIndex = (writeIndex + 1) & mask;
    }

    float read (float delay) const noexcept
    {
        const auto t = tap (delay);
        const auto index = (writeIndex - 1 - t.whole) & mask;
        const auto a = buffer[index];
        const auto b = buffer[(index - 1) & mask];
        return a + (b - a) * t.frac;
    }

    int getMaxDelay() const noexcept { return maxDelay; }
    size_t getSize() const noexcept { return (size_t) mask + 1; }

private:
    void allocateSamples (int maxDelaySamples);

    // Sample k of the block reads slots start + k + 1 (a) and start + k (b).
    const float* window (Tap t, int n) const noexcept
    {
        return buffer.data() + ((writeIndex - (uint32_t) n - t.whole - 1) & mask);
    }

    std::vector<float> buffer; // the ring, then its first maxBlock + 1 slots again
    uint32_t writeIndex = 0;
    uint32_t mask = 0;
    int32_t maxDelay = 1;
};

} // namespace dsp_engines
