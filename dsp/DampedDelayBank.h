#pragma once

#include "DampingFilter.h"
#include "VectorTargets.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
    #include <xmmintrin.h>
#endif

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
    with its allpass gain); holding the lanes' coefficients as arrays lets a
    sample's filter work run across all lanes at once, and runs of up to maxRun
    samples are handled stage by stage.

    Each lane keeps its own ring (all of one power-of-two size, sharing one write
    position), followed by a copy of its first maxRun slots, so that a run of
    samples read from one lane is one contiguous stretch of memory. */
template <size_t Lanes>
class DampedDelayBank
{
public:
    using Block = std::array<float, Lanes>;
    static constexpr size_t maxRun = 32;
    using Run = std::array<float, maxRun>;
    using Runs = std::array<Run, Lanes>;

    /** Where a plain read of one lane lands, relative to the write position. */
    struct Tap
    {
        uint32_t offset = 0; // added to the write position, modulo the ring size
        float frac = 0.0f;
    };

    /** Sizes every lane for sampleRate × seconds plus a margin of 16 samples, and clears. */
    void allocate (double sampleRate, double seconds)
    {
        maxDelay = std::max (1, (int) (sampleRate * seconds + 16.0));

        uint32_t size = 1;
        while (size < (uint32_t) maxDelay + 4)
            size <<= 1;

        // Beyond the copied slots, lanes sit a cache line further apart than the
        // ring size, so lanes at one position do not compete for one cache set.
        // Every lane starts on a cache line (the spacing is a whole number of
        // lines), so the runs written at a multiple of maxRun never straddle two.
        const auto spacing = size + (uint32_t) maxRun + 16;
        constexpr size_t lineFloats = 64 / sizeof (float);
        ring.assign ((size_t) spacing * Lanes + lineFloats, 0.0f);
        const auto misalignment = (size_t) (reinterpret_cast<uintptr_t> (ring.data()) % 64) / sizeof (float);
        const auto first = (uint32_t) ((lineFloats - misalignment) % lineFloats);
        mask = size - 1;
        writePosition = 0;

        for (size_t k = 0; k < Lanes; ++k)
            laneStart[k] = first + (uint32_t) k * spacing;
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
        passWhole[lane] = ReadPoint::at (0.0f + lengthInSamples - 1.0f, maxDelay).whole;
        shelfCoef[lane] = f.shelfCoef;
        shelfGainLessOne[lane] = f.shelfGain - 1.0f;
        bassCoef[lane] = f.bassCoef;
        dampCoef[lane] = f.dampCoef;
        gain[lane] = f.gain;
        bassGainLessGain[lane] = f.bassGain - f.gain;
        hfRatio[lane] = f.hfRatio;
        hfComplement[lane] = 1.0f - f.hfRatio;
    }

    /** The same from a length in seconds, rounded to whole samples (at least 1), with
        the decay filter for that whole-sample length under rule, as
        DampedDelay::setLength does it. */
    void setPass (size_t lane, double sampleRate, float seconds, const DampingRule& rule) noexcept
    {
        const auto samples = std::max (1.0f, std::round ((float) sampleRate * seconds));
        DampingFilter f;
        applyDampingRule (f, rule, samples / (float) sampleRate);
        setPass (lane, samples, f);
    }

    void setAllpassGain (size_t lane, float g) noexcept { allpassGain[lane] = g; }

    float getLength (size_t lane) const noexcept { return length[lane]; }
    float getAllpassGain (size_t lane) const noexcept { return allpassGain[lane]; }
    const Block& getAllpassGains() const noexcept { return allpassGain; }

    /** How many samples a ring holds. */
    uint32_t getSlots() const noexcept { return mask + 1; }

    /** The longest run of samples whose full passes (getShortestPass) or passes
        moved by up to depth samples (getShortestReach) read only samples written
        before the run. */
    uint32_t getShortestPass() const noexcept { return *std::min_element (passWhole.begin(), passWhole.end()) + 1; }

    uint32_t getShortestReach (float depth) const noexcept
    {
        auto shortest = maxRun;
        for (size_t k = 0; k < Lanes; ++k)
        {
            // one sample to spare for the rounding of the read point
            const auto reach = (int) std::floor (length[k] - 1.0f - std::abs (depth)) - 1;
            shortest = std::min (shortest, (size_t) std::max (0, reach) + 1);
        }
        return (uint32_t) shortest;
    }

    /** The longest run after whose writes a plain read delay samples back still
        finds what the earliest of the run's samples saw. */
    uint32_t getTapRoom (float delay) const noexcept
    {
        return (uint32_t) std::max (1, (int) getSlots() - 2 - (int) std::ceil (delay));
    }

    /** The longest run before whose writes a plain read delay samples back, for
        each of the run's samples, finds only samples written already (none for a
        read less than a sample back: it needs its own sample's write). */
    uint32_t getTapLead (float delay) const noexcept { return ReadPoint::at (delay, maxDelay).whole; }

    /** The read point of a plain read delay samples back. */
    Tap tapAt (float delay) const noexcept
    {
        const auto p = ReadPoint::at (delay, maxDelay);
        return { 0u - (p.whole + 1), p.frac };
    }

    /** The damped outputs of a full pass through every lane for the next count
        samples, each as read before its own sample's write, lane by lane: out[k][j]
        belongs to lane k's j-th write from now. count must not exceed maxRun nor
        getShortestPass(). Each lane's run of reads is one stretch of memory. */
    [[gnu::always_inline]] void readPassRuns (size_t count, Runs& out) noexcept
    {
        const auto* r = ring.data();

        for (size_t k = 0; k < Lanes; ++k)
        {
            // A whole-sample read is a + (b - a) × 0: the older neighbour b matters
            // for the sign of a zero and must come into it as in a plain read.
            const auto* older = r + laneStart[k] + ((writePosition - 2 - passWhole[k]) & mask);
            auto& o = out[k];

            #pragma omp simd
            for (size_t j = 0; j < count; ++j)
                o[j] = older[j + 1] + (older[j] - older[j + 1]) * 0.0f;
        }

        dampRuns (count, out);
    }

    /** The same with lane k's read for the j-th write from now moved by
        modulation[k][j] samples; count must not exceed the shortest read back this
        modulation allows. */
    [[gnu::always_inline]] void readPassRuns (size_t count, const Runs& modulation, Runs& out) noexcept
    {
        const auto* r = ring.data();
        const auto maximum = (float) maxDelay;

        for (size_t k = 0; k < Lanes; ++k)
        {
            Run frac;
            std::array<int32_t, maxRun> whole;
            const auto& m = modulation[k];
            const auto len = length[k];

            #pragma omp simd
            for (size_t j = 0; j < count; ++j)
            {
                auto d = m[j] + len - 1.0f;
                d = 0.0f > d ? 0.0f : d;         // d < 0 ? 0 : d, a -0 and a NaN kept
                d = maximum < d ? maximum : d;   // d > maximum ? maximum : d
                const auto w = (int32_t) d;
                whole[j] = w;
                frac[j] = d - (float) w;
            }

            int32_t moved = 0;
            #pragma omp simd reduction (| : moved)
            for (size_t j = 0; j < count; ++j)
                moved |= whole[j] ^ whole[0];

            const auto* lane = r + laneStart[k];
            auto& o = out[k];

            if (moved == 0)
            {
                // The modulation moves slowly: mostly the whole part stays for the
                // run, and the reads are one stretch of memory.
                const auto* older = lane + ((writePosition - 2 - (uint32_t) whole[0]) & mask);

                #pragma omp simd
                for (size_t j = 0; j < count; ++j)
                    o[j] = older[j + 1] + (older[j] - older[j + 1]) * frac[j];
            }
            else
            {
                for (size_t j = 0; j < count; ++j)
                {
                    const auto* older = lane + ((writePosition + (uint32_t) j - 2 - (uint32_t) whole[j]) & mask);
                    o[j] = older[1] + (older[0] - older[1]) * frac[j];
                }
            }
        }

        dampRuns (count, out);
    }

    /** Runs count samples through Chains chains of PerChain damped allpasses in
        series (chain c is lanes c × PerChain onwards), x[c][j] passing through
        chain c, and writes. A lane's read never sees its own run's input, so the
        passes of the whole run are taken first; the allpass arithmetic then runs
        along each chain, for all the run's samples at once. */
    template <size_t Chains, size_t PerChain>
    [[gnu::always_inline]] void processAllpassChains (size_t count, std::array<Run, Chains>& x) noexcept
    {
        static_assert (Chains * PerChain == Lanes);

        // The turns of the pass filters read up to the next multiple of four samples.
        Runs pass;
        for (auto& lane : pass)
            for (size_t j = count; j < ((count + 3) & ~(size_t) 3); ++j)
                lane[j] = 0.0f;

        readPassRuns (count, pass);

        // each lane's write is worked out straight into its line
        for (size_t c = 0; c < Chains; ++c)
        {
            auto& p = x[c];

            for (size_t i = 0; i < PerChain; ++i)
            {
                const auto k = c * PerChain + i;
                const auto g = allpassGain[k];
                const auto& t = pass[k];
                auto* w = runTarget (k);

                #pragma omp simd
                for (size_t j = 0; j < count; ++j)
                {
                    const auto wj = p[j] + g * t[j];
                    w[j] = wj;
                    p[j] = t[j] - g * wj;
                }
            }
        }

        commitRuns (count);
    }

    /** Plain reads of every lane at its tap as the ring will stand after each of
        the next count writes, taken before them, summed into two outputs in lane
        order from zero: left[j] = Σ leftGain[k] × (lane k's read after the j-th
        of them), right[j] likewise. count must not exceed any tap's getTapLead.
        Runs of eight samples keep their sums in registers throughout the lanes. */
    [[gnu::always_inline]] void sumTapRuns (const std::array<Tap, Lanes>& taps, size_t count,
                                            const Block& leftGain, const Block& rightGain,
                                            Run& left, Run& right) const noexcept
    {
        const auto* r = ring.data();
        const auto first = writePosition + 1;
        std::array<const float*, Lanes> older;
        for (size_t k = 0; k < Lanes; ++k)
            older[k] = r + laneStart[k] + ((first + taps[k].offset - 1) & mask);

        if (count == maxRun && wideVectorsAvailable())
        {
            // A full run: its four stretches of eight samples go through the lanes
            // together, so the four chains of sums wait on one another's adds
            // instead of on their own.
            constexpr size_t stretches = maxRun / 8;
            EightLanes l[stretches] {}, rr[stretches] {};

            for (size_t k = 0; k < Lanes; ++k)
            {
                const auto frac = taps[k].frac;
                const auto gl = leftGain[k], gr = rightGain[k];

                for (size_t s = 0; s < stretches; ++s)
                {
                    EightLanes newer, older8;
                    std::memcpy (&newer, older[k] + 8 * s + 1, sizeof newer);
                    std::memcpy (&older8, older[k] + 8 * s, sizeof older8);
                    const auto x = newer + (older8 - newer) * frac;
                    l[s] += gl * x;
                    rr[s] += gr * x;
                }
            }

            for (size_t s = 0; s < stretches; ++s)
            {
                std::memcpy (&left[8 * s], &l[s], sizeof l[s]);
                std::memcpy (&right[8 * s], &rr[s], sizeof rr[s]);
            }
            return;
        }

        // past count, up to the next multiple of eight, the sums are of unused reads
        for (size_t j0 = 0; j0 < count; j0 += 8)
        {
            std::array<float, 8> l {}, rr {};

            for (size_t k = 0; k < Lanes; ++k)
            {
                const auto* o = older[k] + j0;
                const auto frac = taps[k].frac;
                const auto gl = leftGain[k], gr = rightGain[k];

                #pragma omp simd
                for (size_t j = 0; j < 8; ++j)
                {
                    const auto x = o[j + 1] + (o[j] - o[j + 1]) * frac;
                    l[j] += gl * x;
                    rr[j] += gr * x;
                }
            }

            for (size_t j = 0; j < 8; ++j)
            {
                left[j0 + j] = l[j];
                right[j0 + j] = rr[j];
            }
        }
    }

    /** Where the plain reads of one lane at one tap, as the ring stood after each of
        the last count writes, find their samples: the j-th read is
        p[j + 1] + (p[j] - p[j + 1]) × tap.frac, for j up to maxRun. */
    const float* tapRun (size_t lane, Tap tap, size_t count) const noexcept
    {
        return ring.data() + laneStart[lane] + ((writePosition - (uint32_t) count + tap.offset) & mask);
    }

    /** Appends count samples to every lane, x[k][j] being lane k's sample j. */
    [[gnu::always_inline]] void writeRuns (size_t count, const Run* x) noexcept
    {
        for (size_t k = 0; k < Lanes; ++k)
        {
            auto* to = runTarget (k);
            const auto& from = x[k];

            #pragma omp simd
            for (size_t j = 0; j < count; ++j)
                to[j] = from[j];
        }

        commitRuns (count);
    }

    /** Where lane k's next samples go, up to maxRun of them in a row: a run can be
        computed straight into its place there, and commitRuns then appends it. */
    float* runTarget (size_t k) noexcept { return ring.data() + laneStart[k] + writePosition; }

    /** Appends the count samples every lane holds at its runTarget. */
    [[gnu::always_inline]] void commitRuns (size_t count) noexcept
    {
        const auto size = mask + 1;
        const auto end = writePosition + (uint32_t) count;

        // Past the ring's end the run lands in the copied first slots, which is
        // where those slots' copies belong; the slots themselves follow. A run
        // that starts within the first slots also writes their copies.
        if (end > size || writePosition < (uint32_t) maxRun)
            for (size_t k = 0; k < Lanes; ++k)
            {
                auto* lane = ring.data() + laneStart[k];

                for (uint32_t slot = size; slot < end; ++slot)
                    lane[slot - size] = lane[slot];

                for (auto slot = writePosition; slot < std::min (end, (uint32_t) maxRun); ++slot)
                    lane[size + slot] = lane[slot];
            }

        writePosition = end & mask;
    }

    /** One plain read of one lane, as the ring stood samplesAgo writes before the latest. */
    float read (size_t lane, Tap tap, uint32_t samplesAgo = 0) const noexcept
    {
        const auto* older = ring.data() + laneStart[lane] + ((writePosition - samplesAgo + tap.offset - 1) & mask);
        return older[1] + (older[0] - older[1]) * tap.frac;
    }

    float read (size_t lane, float delay) const noexcept { return read (lane, tapAt (delay)); }

private:
    /** The pass filters over runs held lane by lane: turned sample by sample for
        the filters' recurrence, then back. */
    [[gnu::always_inline]] void dampRuns (size_t count, Runs& x) noexcept
    {
        if (count == maxRun && wideVectorsAvailable())
        {
            dampFullRuns (x);
            return;
        }

        std::array<Block, maxRun> b;
        transpose (count, x, b);

        dampBlocks (count, b);

        transpose (count, b, x);
    }

    // Runs to blocks and back, four lanes by four samples at a time; the samples
    // up to the next multiple of four are moved too (what they hold is unused).
    [[gnu::always_inline]] static void transpose (size_t count, const Runs& from, std::array<Block, maxRun>& to) noexcept
    {
        static_assert (Lanes % 4 == 0);
#if defined(__SSE2__)
        for (size_t j = 0; j < count; j += 4)
            for (size_t k = 0; k < Lanes; k += 4)
            {
                auto r0 = _mm_loadu_ps (&from[k][j]), r1 = _mm_loadu_ps (&from[k + 1][j]);
                auto r2 = _mm_loadu_ps (&from[k + 2][j]), r3 = _mm_loadu_ps (&from[k + 3][j]);
                _MM_TRANSPOSE4_PS (r0, r1, r2, r3);
                _mm_storeu_ps (&to[j][k], r0);
                _mm_storeu_ps (&to[j + 1][k], r1);
                _mm_storeu_ps (&to[j + 2][k], r2);
                _mm_storeu_ps (&to[j + 3][k], r3);
            }
#else
        for (size_t j = 0; j < count; ++j)
            for (size_t k = 0; k < Lanes; ++k)
                to[j][k] = from[k][j];
#endif
    }

    [[gnu::always_inline]] static void transpose (size_t count, const std::array<Block, maxRun>& from, Runs& to) noexcept
    {
#if defined(__SSE2__)
        for (size_t j = 0; j < count; j += 4)
            for (size_t k = 0; k < Lanes; k += 4)
            {
                auto r0 = _mm_loadu_ps (&from[j][k]), r1 = _mm_loadu_ps (&from[j + 1][k]);
                auto r2 = _mm_loadu_ps (&from[j + 2][k]), r3 = _mm_loadu_ps (&from[j + 3][k]);
                _MM_TRANSPOSE4_PS (r0, r1, r2, r3);
                _mm_storeu_ps (&to[k][j], r0);
                _mm_storeu_ps (&to[k + 1][j], r1);
                _mm_storeu_ps (&to[k + 2][j], r2);
                _mm_storeu_ps (&to[k + 3][j], r3);
            }
#else
        for (size_t j = 0; j < count; ++j)
            for (size_t k = 0; k < Lanes; ++k)
                to[k][j] = from[j][k];
#endif
    }

    // The pass filters work on eight lanes to a vector, four for the rest; each
    // vector operation is the lanes' own float arithmetic, lane by lane.
    using EightLanes = float __attribute__ ((vector_size (32)));
    using FourLanes = float __attribute__ ((vector_size (16)));

    template <typename V>
    struct LaneStates
    {
        V shelf, bass, damp;
    };

    template <typename V>
    [[gnu::always_inline]] static void loadStates (LaneStates<V>& st, const Block& shelf, const Block& bass, const Block& damp, size_t k) noexcept
    {
        std::memcpy (&st.shelf, &shelf[k], sizeof (V));
        std::memcpy (&st.bass, &bass[k], sizeof (V));
        std::memcpy (&st.damp, &damp[k], sizeof (V));
    }

    template <typename V>
    [[gnu::always_inline]] static void storeStates (const LaneStates<V>& st, Block& shelf, Block& bass, Block& damp, size_t k) noexcept
    {
        std::memcpy (&shelf[k], &st.shelf, sizeof (V));
        std::memcpy (&bass[k], &st.bass, sizeof (V));
        std::memcpy (&damp[k], &st.damp, sizeof (V));
    }

    /** One sample of the pass filters of the lanes from k on: the 260 Hz shelf,
        the bass-band and full-band gains, then the treble damping. */
    template <typename V>
    [[gnu::always_inline]] static void dampVector (const DampedDelayBank* self, float* x, LaneStates<V>& st, size_t k) noexcept
    {
        V a;
        std::memcpy (&a, x + k, sizeof a);
        dampValue (self, a, st, k);
        std::memcpy (x + k, &a, sizeof a);
    }

    /** The same on a sample held in a vector, in place. */
    template <typename V>
    [[gnu::always_inline]] static void dampValue (const DampedDelayBank* self, V& a, LaneStates<V>& st, size_t k) noexcept
    {
        dampShelf (self, a, st, k);
        dampBass (self, a, st, k);
        dampTreble (self, a, st, k);
    }

    /** The three sections of dampValue, each in place: the shelf (a sample in,
        its shelved value out), the gains (that in, the full-band value out) and
        the treble damping (that in, the pass's output out). */
    template <typename V>
    [[gnu::always_inline]] static void dampShelf (const DampedDelayBank* self, V& a, LaneStates<V>& st, size_t k) noexcept
    {
        V c1, g1;
        std::memcpy (&c1, &self->shelfCoef[k], sizeof c1);
        std::memcpy (&g1, &self->shelfGainLessOne[k], sizeof g1);
        const auto v1 = (a - st.shelf) * c1;
        const auto lp1 = v1 + st.shelf;
        st.shelf = lp1 + v1;
        a = a + g1 * lp1;
    }

    template <typename V>
    [[gnu::always_inline]] static void dampBass (const DampedDelayBank* self, V& c, LaneStates<V>& st, size_t k) noexcept
    {
        V c2, g, g2;
        std::memcpy (&c2, &self->bassCoef[k], sizeof c2);
        std::memcpy (&g, &self->gain[k], sizeof g);
        std::memcpy (&g2, &self->bassGainLessGain[k], sizeof g2);
        const auto v2 = (c - st.bass) * c2;
        const auto lp2 = v2 + st.bass;
        st.bass = lp2 + v2;
        c = g * c + g2 * lp2;
    }

    template <typename V>
    [[gnu::always_inline]] static void dampTreble (const DampedDelayBank* self, V& f, LaneStates<V>& st, size_t k) noexcept
    {
        V c3, hc, hr;
        std::memcpy (&c3, &self->dampCoef[k], sizeof c3);
        std::memcpy (&hc, &self->hfComplement[k], sizeof hc);
        std::memcpy (&hr, &self->hfRatio[k], sizeof hr);
        const auto v3 = (f - st.damp) * c3;
        const auto lp3 = v3 + st.damp;
        st.damp = lp3 + v3;
        f = hc * lp3 + hr * f;
    }

    /** Four samples of eight lanes held lane by lane (row i: lane i's four samples,
        then lane i + 4's) turned into the eight lanes of each sample, in place; the
        same turn takes them back. */
    [[gnu::always_inline]] static void turnFour (EightLanes (&r)[4]) noexcept
    {
        const auto t0 = __builtin_shufflevector (r[0], r[1], 0, 8, 1, 9, 4, 12, 5, 13);
        const auto t1 = __builtin_shufflevector (r[0], r[1], 2, 10, 3, 11, 6, 14, 7, 15);
        const auto t2 = __builtin_shufflevector (r[2], r[3], 0, 8, 1, 9, 4, 12, 5, 13);
        const auto t3 = __builtin_shufflevector (r[2], r[3], 2, 10, 3, 11, 6, 14, 7, 15);
        r[0] = __builtin_shufflevector (t0, t2, 0, 1, 8, 9, 4, 5, 12, 13);
        r[1] = __builtin_shufflevector (t0, t2, 2, 3, 10, 11, 6, 7, 14, 15);
        r[2] = __builtin_shufflevector (t1, t3, 0, 1, 8, 9, 4, 5, 12, 13);
        r[3] = __builtin_shufflevector (t1, t3, 2, 3, 10, 11, 6, 7, 14, 15);
    }

    /** The same for four lanes (row i: lane i's four samples). */
    [[gnu::always_inline]] static void turnFour (FourLanes (&r)[4]) noexcept
    {
        const auto t0 = __builtin_shufflevector (r[0], r[1], 0, 4, 1, 5);
        const auto t1 = __builtin_shufflevector (r[0], r[1], 2, 6, 3, 7);
        const auto t2 = __builtin_shufflevector (r[2], r[3], 0, 4, 1, 5);
        const auto t3 = __builtin_shufflevector (r[2], r[3], 2, 6, 3, 7);
        r[0] = __builtin_shufflevector (t0, t2, 0, 1, 4, 5);
        r[1] = __builtin_shufflevector (t0, t2, 2, 3, 6, 7);
        r[2] = __builtin_shufflevector (t1, t3, 0, 1, 4, 5);
        r[3] = __builtin_shufflevector (t1, t3, 2, 3, 6, 7);
    }

    /** The pass filters over full runs, turned four samples at a time in registers
        rather than through a buffer: the four samples of every group of lanes are
        turned, filtered sample by sample (the groups side by side, as in
        dampBlocks) and turned back in place. Each lane sees the same operations in
        the same order as in dampBlocks. */
    [[gnu::always_inline]] void dampFullRuns (Runs& x) noexcept
    {
        static_assert (Lanes % 4 == 0 && Lanes <= 32);
        constexpr size_t eights = Lanes / 8;
        constexpr bool four = Lanes % 8 != 0;
        constexpr size_t k4 = 8 * eights;
        LaneStates<EightLanes> st8[eights > 0 ? eights : 1];
        LaneStates<FourLanes> st4;

        #pragma GCC unroll 4
        for (size_t g = 0; g < eights; ++g)
            loadStates (st8[g], shelfState, bassState, dampState, 8 * g);
        if constexpr (four)
            loadStates (st4, shelfState, bassState, dampState, k4);

        for (size_t j = 0; j < maxRun; j += 4)
        {
            // the coefficients come from memory, as in dampBlocks
            const auto* self = this;
            asm ("" : "+r" (self));

            EightLanes r8[eights > 0 ? eights : 1][4];
            FourLanes r4[4];

            #pragma GCC unroll 4
            for (size_t g = 0; g < eights; ++g)
            {
                const auto k = 8 * g;
                for (size_t i = 0; i < 4; ++i)
                {
                    FourLanes low, high;
                    std::memcpy (&low, &x[k + i][j], sizeof low);
                    std::memcpy (&high, &x[k + 4 + i][j], sizeof high);
                    r8[g][i] = __builtin_shufflevector (low, high, 0, 1, 2, 3, 4, 5, 6, 7);
                }
                turnFour (r8[g]);
            }
            if constexpr (four)
            {
                for (size_t i = 0; i < 4; ++i)
                    std::memcpy (&r4[i], &x[k4 + i][j], sizeof r4[i]);
                turnFour (r4);
            }

            // The three sections on a diagonal: the shelf takes sample i while the
            // gains take i - 1 and the treble damping i - 2, so that each sample's
            // way through them overlaps the next samples' instead of waiting.
            const auto sections = [&] (size_t i)
            {
                if (i < 4)
                {
                    #pragma GCC unroll 4
                    for (size_t g = 0; g < eights; ++g)
                        dampShelf (self, r8[g][i], st8[g], 8 * g);
                    if constexpr (four)
                        dampShelf (self, r4[i], st4, k4);
                }
                if (i >= 1 && i < 5)
                {
                    #pragma GCC unroll 4
                    for (size_t g = 0; g < eights; ++g)
                        dampBass (self, r8[g][i - 1], st8[g], 8 * g);
                    if constexpr (four)
                        dampBass (self, r4[i - 1], st4, k4);
                }
                if (i >= 2)
                {
                    #pragma GCC unroll 4
                    for (size_t g = 0; g < eights; ++g)
                        dampTreble (self, r8[g][i - 2], st8[g], 8 * g);
                    if constexpr (four)
                        dampTreble (self, r4[i - 2], st4, k4);
                }
            };
            #pragma GCC unroll 6
            for (size_t i = 0; i < 6; ++i)
                sections (i);

            #pragma GCC unroll 4
            for (size_t g = 0; g < eights; ++g)
            {
                const auto k = 8 * g;
                turnFour (r8[g]);
                for (size_t i = 0; i < 4; ++i)
                {
                    const FourLanes low = __builtin_shufflevector (r8[g][i], r8[g][i], 0, 1, 2, 3);
                    const FourLanes high = __builtin_shufflevector (r8[g][i], r8[g][i], 4, 5, 6, 7);
                    std::memcpy (&x[k + i][j], &low, sizeof low);
                    std::memcpy (&x[k + 4 + i][j], &high, sizeof high);
                }
            }
            if constexpr (four)
            {
                turnFour (r4);
                for (size_t i = 0; i < 4; ++i)
                    std::memcpy (&x[k4 + i][j], &r4[i], sizeof r4[i]);
            }
        }

        #pragma GCC unroll 4
        for (size_t g = 0; g < eights; ++g)
            storeStates (st8[g], shelfState, bassState, dampState, 8 * g);
        if constexpr (four)
            storeStates (st4, shelfState, bassState, dampState, k4);
    }

    /** Every lane's pass filter over count samples held sample by sample. The
        filters' states stay in registers for the run: each sample waits on its
        predecessor's states, and a round trip through memory would lengthen
        every wait. (Banks of up to 32 lanes.) */
    [[gnu::always_inline]] void dampBlocks (size_t count, std::array<Block, maxRun>& b) noexcept
    {
        static_assert (Lanes <= 32);
        constexpr size_t eights = Lanes / 8;
        constexpr bool four = Lanes % 8 != 0;
        LaneStates<EightLanes> st8[eights > 0 ? eights : 1];
        LaneStates<FourLanes> st4;

        #pragma GCC unroll 4
        for (size_t g = 0; g < eights; ++g)
            loadStates (st8[g], shelfState, bassState, dampState, 8 * g);
        if constexpr (four)
            loadStates (st4, shelfState, bassState, dampState, 8 * eights);

        for (size_t j = 0; j < count; ++j)
        {
            // There are too few registers for the states and the coefficients
            // both: hiding where this points makes the coefficients come from
            // memory each sample (loads that wait on nothing), leaving the
            // registers to the states.
            const auto* self = this;
            asm ("" : "+r" (self));

            #pragma GCC unroll 4
            for (size_t g = 0; g < eights; ++g)
                dampVector (self, b[j].data(), st8[g], 8 * g);
            if constexpr (four)
                dampVector (self, b[j].data(), st4, 8 * eights);
        }

        #pragma GCC unroll 4
        for (size_t g = 0; g < eights; ++g)
            storeStates (st8[g], shelfState, bassState, dampState, 8 * g);
        if constexpr (four)
            storeStates (st4, shelfState, bassState, dampState, 8 * eights);
    }

    std::vector<float> ring;    // lane k's ring from laneStart[k], then its first maxRun slots again
    uint32_t mask = 0;          // ring size - 1
    uint32_t writePosition = 0; // the slot the next write fills, in every lane
    int32_t maxDelay = 1;
    std::array<uint32_t, Lanes> laneStart {};

    // Each lane array starts on a cache line: the filters read them a vector of
    // lanes at a time, and no such read should straddle two lines.
    alignas (64) Block length {};
    alignas (64) Block allpassGain {};
    alignas (64) std::array<uint32_t, Lanes> passWhole {};
    alignas (64) Block shelfCoef {};
    alignas (64) Block shelfGainLessOne {};
    alignas (64) Block bassCoef {};
    alignas (64) Block dampCoef {};
    alignas (64) Block gain {};
    alignas (64) Block bassGainLessGain {};
    alignas (64) Block hfRatio {};
    alignas (64) Block hfComplement {};
    alignas (64) Block shelfState {};
    alignas (64) Block bassState {};
    alignas (64) Block dampState {};
};

} // namespace dsp_engines
