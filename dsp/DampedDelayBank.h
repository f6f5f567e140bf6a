#pragma once

#include "DampingFilter.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace dsp_engines
{

/** Where a plain read lands: whole samples back and the fraction towards the older
    neighbour, clamped to [0, maxDelay] exactly as DelayLine::read does. */
struct ReadPoint
{
    uint32_t whole = 0;
    float frac = 0.0f;

    static ReadPoint at (float delay, int32_t maxDelay) noexcept
    {
        if (delay > (float) maxDelay)
            delay = (float) maxDelay;
        else if (delay < 0.0f)
            delay = 0.0f;

        const auto whole = (uint32_t) delay;
        return { whole, delay - (float) whole };
    }
};

/** Lanes damped delays of one allocation, side by side: the lines of a plate tank
    or a bank of diffusers. Each lane behaves exactly like a TankDelay (a DampedDelay
    with its allpass gain); holding them as one interleaved ring and one array per
    coefficient lets a sample's filter work run across all lanes at once.

    Each lane keeps its own contiguous ring (all of one size, sharing one write
    position), so a lane's reads and writes walk through memory one sample at a
    time and stay in cache however many lanes there are. */
template <size_t Lanes>
class DampedDelayBank
{
public:
    using Block = std::array<float, Lanes>;

    /** Where a plain read of one lane lands, relative to the write position. */
    struct Tap
    {
        uint32_t offset = 0; // to add to the write position, modulo the ring size
        float frac = 0.0f;
    };

    /** Sizes every lane for sampleRate × seconds plus a margin of 16 samples, and clears. */
    void allocate (double sampleRate, double seconds)
    {
        maxDelay = std::max (1, (int) (sampleRate * seconds + 16.0));

        uint32_t size = 1;
        while (size < (uint32_t) maxDelay + 4)
            size <<= 1;

        // Lanes start a few cache lines apart beyond their ring size, so that lanes
        // at the same position do not compete for the same cache set.
        const auto spacing = size + 16 * 3;
        ring.assign ((size_t) spacing * Lanes, 0.0f);
        mask = size - 1;
        writePosition = 0;

        for (size_t k = 0; k < Lanes; ++k)
            laneStart[k] = (uint32_t) k * spacing;
    }

    /** Zeroes the lines and the filter states; lengths and coefficients stay. */
    void clear() noexcept
    {
        std::fill (ring.begin(), ring.end(), 0.0f);
        writePosition = 0;
        shelfState.fill (0.0f);
        bassState.fill (0.0f);
        dampState.fill (0.0f);
    }

    /** A lane's length in whole samples and the decay filter of one pass through it. */
    void setPass (size_t lane, float lengthInSamples, const DampingFilter& f) noexcept
    {
        length[lane] = lengthInSamples;
        passOffset[lane] = offsetFor (ReadPoint::at (0.0f + lengthInSamples - 1.0f, maxDelay).whole);
        shelfCoef[lane] = f.shelfCoef;
        shelfGainLessOne[lane] = f.shelfGain - 1.0f;
        bassCoef[lane] = f.bassCoef;
        dampCoef[lane] = f.dampCoef;
        gain[lane] = f.gain;
        bassGainLessGain[lane] = f.bassGain - f.gain;
        hfRatio[lane] = f.hfRatio;
        hfComplement[lane] = 1.0f - f.hfRatio;
    }

    void setAllpassGain (size_t lane, float g) noexcept { allpassGain[lane] = g; }

    float getLength (size_t lane) const noexcept { return length[lane]; }
    float getAllpassGain (size_t lane) const noexcept { return allpassGain[lane]; }
    const Block& getAllpassGains() const noexcept { return allpassGain; }

    /** How many samples the ring holds, and the longest read it honours. */
    uint32_t getSlots() const noexcept { return mask + 1; }
    int32_t getMaxDelay() const noexcept { return maxDelay; }

    /** The read point of a plain read delay samples back on one lane. */
    Tap tapAt (size_t lane, float delay) const noexcept
    {
        (void) lane;
        const auto p = ReadPoint::at (delay, maxDelay);
        return { offsetFor (p.whole), p.frac };
    }

    /** The damped outputs of a full pass through every lane for the next count
        samples, each as read before its own sample's write; out[j] belongs to the
        j-th write from now. Valid while no lane reaches back into a sample that is
        not written yet, which the callers ensure by the length of their runs. */
    void readPasses (size_t count, Block* out) noexcept
    {
        auto states = filterStates();

        const auto* r = ring.data();

        for (size_t j = 0; j < count; ++j)
        {
            const auto position = writePosition + (uint32_t) j;
            auto& x = out[j];

            for (size_t k = 0; k < Lanes; ++k)
                x[k] = r[laneStart[k] + ((position + passOffset[k]) & mask)];

            // A whole-sample read is a + (b - a) × 0, which is a itself except that
            // -0 may come out as +0; keep that exact so the sum of every lane is too.
            uint32_t negativeZeros = 0;
            #pragma omp simd reduction (| : negativeZeros)
            for (size_t k = 0; k < Lanes; ++k)
                negativeZeros |= std::bit_cast<uint32_t> (x[k]) == 0x80000000u ? 1u : 0u;

            if (negativeZeros != 0)
                for (size_t k = 0; k < Lanes; ++k)
                {
                    const auto b = r[laneStart[k] + ((position + passOffset[k] - 1) & mask)];
                    x[k] = x[k] + (b - x[k]) * 0.0f;
                }

            damp (x, states);
        }

        setFilterStates (states);
    }

    /** The same with each lane's read point moved by modulation[j] samples. */
    void readPasses (size_t count, const Block* modulation, Block* out) noexcept
    {
        const auto maximum = (float) maxDelay;
        auto states = filterStates();

        const auto* r = ring.data();

        for (size_t j = 0; j < count; ++j)
        {
            const auto position = writePosition + (uint32_t) j;
            Block frac, a, b;
            std::array<uint32_t, Lanes> newer, older;

            #pragma omp simd
            for (size_t k = 0; k < Lanes; ++k)
            {
                auto d = modulation[j][k] + length[k] - 1.0f;
                d = d > maximum ? maximum : (d < 0.0f ? 0.0f : d);
                const auto whole = (int32_t) d;
                frac[k] = d - (float) whole;
                const auto at = position - 1 - (uint32_t) whole;
                newer[k] = laneStart[k] + (at & mask);
                older[k] = laneStart[k] + ((at - 1) & mask);
            }

            for (size_t k = 0; k < Lanes; ++k)
            {
                a[k] = r[newer[k]];
                b[k] = r[older[k]];
            }

            auto& x = out[j];
            #pragma omp simd
            for (size_t k = 0; k < Lanes; ++k)
                x[k] = a[k] + (b[k] - a[k]) * frac[k];

            damp (x, states);
        }

        setFilterStates (states);
    }

    /** Runs lanes as Chains chains of PerChain damped allpasses in series (chain c
        is lanes c × PerChain onwards), each x[c] passing through its chain, and
        writes. A lane's read never sees this sample's input, so every lane's pass
        is taken at once and only the allpass arithmetic runs in series. */
    template <size_t Chains, size_t PerChain>
    void processAllpassChains (std::array<float, Chains>& x) noexcept
    {
        static_assert (Chains * PerChain <= Lanes);

        Block t, w {};
        readPasses (1, &t);

        for (size_t c = 0; c < Chains; ++c)
        {
            auto p = x[c];
            for (size_t i = 0; i < PerChain; ++i)
            {
                const auto k = c * PerChain + i;
                w[k] = p + allpassGain[k] * t[k];
                p = t[k] - allpassGain[k] * w[k];
            }
            x[c] = p;
        }

        write (1, &w);
    }

    /** Appends count samples to every lane, x[j] being sample j. */
    void write (size_t count, const Block* x) noexcept
    {
        auto* w = ring.data();

        for (size_t j = 0; j < count; ++j)
        {
            for (size_t k = 0; k < Lanes; ++k)
                w[laneStart[k] + writePosition] = x[j][k];

            writePosition = (writePosition + 1) & mask;
        }
    }

    /** Plain reads, as DelayLine::read (a delay of 0 is the latest write), of every
        lane as the ring stood samplesAgo writes before the latest one. */
    void read (const std::array<Tap, Lanes>& taps, uint32_t samplesAgo, Block& out) const noexcept
    {
        const auto* r = ring.data();
        const auto position = writePosition - samplesAgo;
        Block a, b;

        for (size_t k = 0; k < Lanes; ++k)
        {
            a[k] = r[laneStart[k] + ((position + taps[k].offset) & mask)];
            b[k] = r[laneStart[k] + ((position + taps[k].offset - 1) & mask)];
        }

        #pragma omp simd
        for (size_t k = 0; k < Lanes; ++k)
            out[k] = a[k] + (b[k] - a[k]) * taps[k].frac;
    }

    /** One plain read of one lane at the latest write. */
    float read (size_t lane, float delay) const noexcept
    {
        const auto tap = tapAt (lane, delay);
        const auto* r = ring.data() + laneStart[lane];
        const auto a = r[(writePosition + tap.offset) & mask];
        const auto b = r[(writePosition + tap.offset - 1) & mask];
        return a + (b - a) * tap.frac;
    }

private:
    struct FilterStates
    {
        Block shelf, bass, damp;
    };

    /** Offset from the write position to the slot written whole + 1 writes ago. */
    static uint32_t offsetFor (uint32_t whole) noexcept { return 0u - (whole + 1); }

    FilterStates filterStates() const noexcept { return { shelfState, bassState, dampState }; }

    void setFilterStates (const FilterStates& states) noexcept
    {
        shelfState = states.shelf;
        bassState = states.bass;
        dampState = states.damp;
    }

    /** Every lane's pass filter: the 260 Hz shelf, the bass-band and full-band
        gains, then the treble damping. */
    void damp (Block& x, FilterStates& st) const noexcept
    {
        #pragma omp simd
        for (size_t k = 0; k < Lanes; ++k)
        {
            const auto a = x[k];
            const auto v1 = (a - st.shelf[k]) * shelfCoef[k];
            const auto lp1 = v1 + st.shelf[k];
            st.shelf[k] = lp1 + v1;
            const auto c = a + shelfGainLessOne[k] * lp1;

            const auto v2 = (c - st.bass[k]) * bassCoef[k];
            const auto lp2 = v2 + st.bass[k];
            st.bass[k] = lp2 + v2;
            const auto f = gain[k] * c + bassGainLessGain[k] * lp2;

            const auto v3 = (f - st.damp[k]) * dampCoef[k];
            const auto lp3 = v3 + st.damp[k];
            st.damp[k] = lp3 + v3;
            x[k] = hfComplement[k] * lp3 + hfRatio[k] * f;
        }
    }

    std::vector<float> ring;    // lane k's ring from laneStart[k]
    uint32_t mask = 0;          // ring size - 1
    uint32_t writePosition = 0; // the slot the next write fills, in every lane
    int32_t maxDelay = 1;
    std::array<uint32_t, Lanes> laneStart {};

    Block length {}, allpassGain {};
    std::array<uint32_t, Lanes> passOffset {};
    Block shelfCoef {}, shelfGainLessOne {}, bassCoef {}, dampCoef {}, gain {}, bassGainLessGain {}, hfRatio {}, hfComplement {};
    Block shelfState {}, bassState {}, dampState {};
};

} // namespace dsp_engines
