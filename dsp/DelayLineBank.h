#pragma once

#include "DelayLine.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace dsp_engines
{

/** N delay lines of one capacity that are written together once per sample: the
    lines of a feedback network, or the lanes of a bank of allpasses. They share
    one write position, but each lane keeps a ring of its own, so that a lane's
    reads walk through memory sample by sample as a single line's do; each ring's
    last slot is repeated just before its first, so the older neighbour of a read
    never has to wrap. Every lane reads exactly like a DelayLine of the same
    capacity (clamped to [0, maxDelay], interpolating towards the older neighbour). */
template <size_t N>
class DelayLineBank
{
public:
    /** A fixed read of every lane, split once into whole samples and a fraction,
        for taps that stay put between coefficient updates. */
    struct Taps
    {
        std::array<uint32_t, N> whole {};
        std::array<float, N> frac {};
    };

    /** The sizing of DelayLine::allocate: sampleRate × seconds plus 16 samples. */
    void allocate (double sampleRate, double seconds) { allocateSamples ((int) (sampleRate * seconds + 16.0)); }

    /** The sizing of DelayLine::allocateCeil: the same, rounded up. */
    void allocateCeil (double sampleRate, double seconds) { allocateSamples ((int) std::ceil (sampleRate * seconds) + 16); }

    void allocateSamples (int maxDelaySamples)
    {
        maxDelay = std::max (1, maxDelaySamples);

        size = 1;
        while (size < (uint32_t) maxDelay + 4)
            size <<= 1;

        stride = size + lanePadding;
        frames.assign ((size_t) stride * N, 0.0f);
        writeIndex = 0;
    }

    void clear() noexcept
    {
        std::fill (frames.begin(), frames.end(), 0.0f);
        writeIndex = 0;
    }

    void write (const std::array<float, N>& x) noexcept
    {
        auto* slot = ring() + writeIndex;
        for (size_t i = 0; i < N; ++i)
            slot[i * stride] = x[i];
        if (writeIndex == size - 1)
            for (size_t i = 0; i < N; ++i)
                frames[i * stride] = x[i]; // the copy before the ring's first slot
        writeIndex = (writeIndex + 1) & (size - 1);
    }

    /** Sets lane's tap for a read at delay. */
    void setTap (Taps& taps, size_t lane, float delay) const noexcept
    {
        delay = clampDelay (delay, maxDelay);
        const auto whole = (int32_t) delay;
        taps.whole[lane] = (uint32_t) whole;
        taps.frac[lane] = delay - (float) whole;
    }

    /** out[i] = lane i at its fixed tap, for every lane: equals DelayLine::read at
        each tap's delay. */
    void readAll (const Taps& taps, std::array<float, N>& out) const noexcept
    {
        const auto mask = size - 1;
        std::array<uint32_t, N> newer;
        for (size_t i = 0; i < N; ++i)
            newer[i] = offsetFor (i, (writeIndex - 1 - taps.whole[i]) & mask);

        const auto* r = ring();
        std::array<float, N> a, b;
        for (size_t i = 0; i < N; ++i)
        {
            const auto* slot = r + newer[i];
            a[i] = slot[0];
            b[i] = slot[-1]; // the copy of the last slot when slot is the first
        }

        for (size_t i = 0; i < N; ++i)
            out[i] = a[i] + (b[i] - a[i]) * taps.frac[i];
    }

    /** out[i] = lane i read at delays[i], for every lane. */
    void readAll (const std::array<float, N>& delays, std::array<float, N>& out) const noexcept
    {
        const auto mask = size - 1;
        std::array<uint32_t, N> newer;
        std::array<float, N> fracs;
        for (size_t i = 0; i < N; ++i)
        {
            const auto delay = clampDelay (delays[i], maxDelay);
            const auto whole = (int32_t) delay;
            newer[i] = offsetFor (i, (writeIndex - 1 - (uint32_t) whole) & mask);
            fracs[i] = delay - (float) whole;
        }

        const auto* r = ring();
        std::array<float, N> a, b;
        for (size_t i = 0; i < N; ++i)
        {
            const auto* slot = r + newer[i];
            a[i] = slot[0];
            b[i] = slot[-1]; // the copy of the last slot when slot is the first
        }

        for (size_t i = 0; i < N; ++i)
            out[i] = a[i] + (b[i] - a[i]) * fracs[i];
    }

    int getMaxDelay() const noexcept { return maxDelay; }
    size_t getSize() const noexcept { return size; }

private:
    uint32_t offsetFor (size_t lane, uint32_t slot) const noexcept { return (uint32_t) lane * stride + slot; }

    float* ring() noexcept { return frames.data() + 1; }
    const float* ring() const noexcept { return frames.data() + 1; }

    // Per lane: a copy of its last slot, its ring, and padding, so that rings a
    // power of two long do not all fall on the same cache sets.
    static constexpr uint32_t lanePadding = 16;

    std::vector<float> frames;
    uint32_t stride = 1 + lanePadding;
    uint32_t size = 1;
    uint32_t writeIndex = 0;
    int32_t maxDelay = 1;
};

} // namespace dsp_engines
