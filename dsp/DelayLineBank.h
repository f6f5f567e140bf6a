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
    one sample sit side by side (one write fills them all), and the ring is stored
    twice over so that no read has to wrap. Every lane reads exactly like a
    DelayLine of the same capacity (clamped to [0, maxDelay], interpolating
    towards the older neighbour). */
template <size_t N>
class DelayLineBank
{
public:
    /** A read of one lane split once into an offset and a fraction, for taps that
        stay put between coefficient updates. */
    struct Tap
    {
        uint32_t offset = 0; // in floats, from origin ()
        float frac = 0.0f;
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

        frames.assign ((size_t) size * 2 * N, 0.0f);
        writeIndex = 0;
    }

    void clear() noexcept
    {
        std::fill (frames.begin(), frames.end(), 0.0f);
        writeIndex = 0;
    }

    void write (const std::array<float, N>& x) noexcept
    {
        auto* first = frames.data() + (size_t) writeIndex * N;
        auto* second = first + (size_t) size * N;
        for (size_t i = 0; i < N; ++i)
        {
            first[i] = x[i];
            second[i] = x[i];
        }
        writeIndex = (writeIndex + 1) & (size - 1);
    }

    Tap tap (size_t lane, float delay) const noexcept
    {
        delay = clampDelay (delay);
        const auto whole = (int32_t) delay;
        return { offsetFor (lane, whole), delay - (float) whole };
    }

    /** Where taps count from this sample; valid until the next write. */
    const float* origin() const noexcept { return frames.data() + (size_t) writeIndex * N; }

    /** A tap's read from origin (): equals DelayLine::read at the tap's delay. */
    static float read (const float* from, Tap t) noexcept
    {
        const auto a = from[t.offset];
        const auto b = from[t.offset - N];
        return a + (b - a) * t.frac;
    }

    float read (Tap t) const noexcept { return read (origin(), t); }

    /** out[i] = lane i at its own fixed tap, for every lane. */
    void readAll (const std::array<Tap, N>& taps, std::array<float, N>& out) const noexcept
    {
        const auto* from = origin();
        for (size_t i = 0; i < N; ++i)
            out[i] = read (from, taps[i]);
    }

    /** out[i] = lane i read at delays[i], for every lane. */
    void readAll (const std::array<float, N>& delays, std::array<float, N>& out) const noexcept
    {
        std::array<uint32_t, N> offsets;
        std::array<float, N> fracs;
        for (size_t i = 0; i < N; ++i)
        {
            const auto delay = clampDelay (delays[i]);
            const auto whole = (int32_t) delay;
            offsets[i] = offsetFor (i, whole);
            fracs[i] = delay - (float) whole;
        }

        const auto* from = origin();
        std::array<float, N> a, b;
        for (size_t i = 0; i < N; ++i)
        {
            a[i] = from[offsets[i]];
            b[i] = from[offsets[i] - N];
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

    // From origin () in the first copy, the newest frame lies size - 1 frames on
    // in the second copy, and whole samples back lie whole frames before that.
    uint32_t offsetFor (size_t lane, int32_t whole) const noexcept
    {
        return (size - 1 - (uint32_t) whole) * (uint32_t) N + (uint32_t) lane;
    }

    std::vector<float> frames; // 2 × size frames of N floats
    uint32_t size = 1;
    uint32_t writeIndex = 0;
    int32_t maxDelay = 1;
};

} // namespace dsp_engines
