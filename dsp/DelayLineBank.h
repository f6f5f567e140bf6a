#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace dsp_engines
{

/** N delay lines of one capacity that are written together once per sample: the
    lines of a feedback network, or the lanes of a bank of allpasses. The lanes of
    one sample sit side by side, so one write fills them all, and the ring's last
    frame is repeated just before its first, so the older neighbour of a read never
    has to wrap. Every lane reads exactly like a DelayLine of the same capacity
    (clamped to [0, maxDelay], interpolating towards the older neighbour). */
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

        frames.assign ((size_t) (size + 1) * N, 0.0f);
        writeIndex = 0;
    }

    void clear() noexcept
    {
        std::fill (frames.begin(), frames.end(), 0.0f);
        writeIndex = 0;
    }

    void write (const std::array<float, N>& x) noexcept
    {
        auto* frame = ring() + (size_t) writeIndex * N;
        for (size_t i = 0; i < N; ++i)
            frame[i] = x[i];
        if (writeIndex == size - 1)
            for (size_t i = 0; i < N; ++i)
                frames[i] = x[i];
        writeIndex = (writeIndex + 1) & (size - 1);
    }

    /** Sets lane's tap for a read at delay. */
    void setTap (Taps& taps, size_t lane, float delay) const noexcept
    {
        delay = clampDelay (delay);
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
            a[i] = r[newer[i]];
            b[i] = r[newer[i] - N];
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
            const auto delay = clampDelay (delays[i]);
            const auto whole = (int32_t) delay;
            newer[i] = offsetFor (i, (writeIndex - 1 - (uint32_t) whole) & mask);
            fracs[i] = delay - (float) whole;
        }

        const auto* r = ring();
        std::array<float, N> a, b;
        for (size_t i = 0; i < N; ++i)
        {
            a[i] = r[newer[i]];
            b[i] = r[newer[i] - N];
        }

        for (size_t i = 0; i < N; ++i)
            out[i] = a[i] + (b[i] - a[i]) * fracs[i];
    }

    int getMaxDelay() const noexcept { return maxDelay; }
    size_t getSize() const noexcept { return size; }

private:
    float clampDelay (float delay) const noexcept
    {
        if (delay > (float) maxDelay)
            return (float) maxDelay;
        if (delay < 0.0f)
            return 0.0f;
        return delay;
    }

    static uint32_t offsetFor (size_t lane, uint32_t frame) noexcept { return frame * (uint32_t) N + (uint32_t) lane; }

    float* ring() noexcept { return frames.data() + N; }
    const float* ring() const noexcept { return frames.data() + N; }

    std::vector<float> frames; // a copy of the ring's last frame, then the ring's size frames of N floats
    uint32_t size = 1;
    uint32_t writeIndex = 0;
    int32_t maxDelay = 1;
};

} // namespace dsp_engines
