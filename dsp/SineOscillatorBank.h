#pragma once

#include "VectorTargets.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
    #include <xmmintrin.h>
#endif

namespace dsp_engines
{

/** Lanes free-running sine oscillators for the tanks' modulation: each advances by
    its own phase increment per sample and wraps within [0, 2π).

    Their output is exactly (float) std::sin (phase), but computed for all lanes at
    once: a rotation started from a polynomial, good to about 4e-14, gives the
    double, and only when that lies too close to a boundary between two floats for
    the rounding to be certain does a lane ask std::sin itself (about once in a
    hundred thousand samples). */
template <size_t Lanes>
class SineOscillatorBank
{
public:
    using Phases = std::array<double, Lanes>;
    static constexpr size_t maxRun = 32;

    static constexpr double twoPi = 6.283185307179586476925286766559;

    void setPhases (const Phases& newPhases) noexcept { phases = newPhases; }
    const Phases& getPhases() const noexcept { return phases; }

    /** Each lane runs at rateHz × its factor. */
    void setRate (float rateHz, const Phases& factors, double sampleRate) noexcept
    {
        #pragma omp simd
        for (size_t k = 0; k < Lanes; ++k)
            increments[k] = (double) rateHz * twoPi * factors[k] / sampleRate;

        for (size_t k = 0; k < Lanes; ++k)
        {
            stepSin[k] = std::sin (increments[k]);
            stepCos[k] = std::cos (increments[k]);
        }
    }

    /** Advances every lane count samples (at most maxRun), writing (float) sin (phase)
        × depth for each: out[j][k] is lane k's value after its (j + 1)-th step. */
    [[gnu::always_inline]] void advance (size_t count, std::array<float, Lanes>* out, float depth) noexcept
    {
        std::array<float, maxRun * Lanes> y;
        run (count, depth, y);

        for (size_t j = 0; j < count; ++j)
            for (size_t k = 0; k < Lanes; ++k)
                out[j][k] = y[j * Lanes + k];
    }

    /** The same with the values held lane by lane: out[k][j], for the first Lanes
        runs of out (it may hold more). */
    template <typename Runs>
    [[gnu::always_inline]] void advanceRuns (size_t count, Runs& out, float depth) noexcept
    {
        std::array<float, maxRun * Lanes> y;
        run (count, depth, y);

#if defined(__SSE2__)
        if constexpr (Lanes % 4 == 0)
        {
            // four lanes by four samples at a time, up to the next multiple of four
            for (size_t j = 0; j < count; j += 4)
                for (size_t k = 0; k < Lanes; k += 4)
                {
                    auto r0 = _mm_loadu_ps (&y[j * Lanes + k]), r1 = _mm_loadu_ps (&y[(j + 1) * Lanes + k]);
                    auto r2 = _mm_loadu_ps (&y[(j + 2) * Lanes + k]), r3 = _mm_loadu_ps (&y[(j + 3) * Lanes + k]);
                    _MM_TRANSPOSE4_PS (r0, r1, r2, r3);
                    _mm_storeu_ps (&out[k][j], r0);
                    _mm_storeu_ps (&out[k + 1][j], r1);
                    _mm_storeu_ps (&out[k + 2][j], r2);
                    _mm_storeu_ps (&out[k + 3][j], r3);
                }
            return;
        }
#endif
        for (size_t k = 0; k < Lanes; ++k)
            for (size_t j = 0; j < count; ++j)
                out[k][j] = y[j * Lanes + k];
    }

private:
    /** The values of a run, y[j × Lanes + k] for lane k after its (j + 1)-th step;
        past count, up to the next multiple of four samples, y holds zeros.

        The sines come from a rotation by each lane's increment, started from the
        polynomial at the run's first phase: cheaper than a polynomial per sample.
        Over a run its error stays below 4e-14 (under 1e-15 per step from the
        rotation's rounding and as much from the rounding of the phase steps it
        follows, and 2e-15 at the start), well inside the tolerance. */
    [[gnu::always_inline]] void run (size_t count, float depth, std::array<float, maxRun * Lanes>& y) noexcept
    {
        const auto start = phases;
        Phases startSin, startCos;

        // The rotation needs a start it can trust: a phase outside the polynomial's
        // range takes the library's sine and cosine.
        #pragma omp simd
        for (size_t k = 0; k < Lanes; ++k)
        {
            startSin[k] = sine (start[k]);
            auto q = start[k] + halfPi;
            q = q >= twoPi ? q - twoPi : q;
            startCos[k] = sine (q);
        }

        // Where every lane starts within [0, 2π) and steps by less than π, every
        // phase of the run stays within [0, 2π) and needs no check of its own.
        // (Checked for all lanes at once; the rare lane out of range is then
        // looked for one by one.)
        int startsInRange = 1, stepsInRange = 1;
        #pragma omp simd reduction (& : startsInRange, stepsInRange)
        for (size_t k = 0; k < Lanes; ++k)
        {
            startsInRange &= start[k] >= 0.0 && start[k] < twoPi ? 1 : 0;
            stepsInRange &= increments[k] >= 0.0 && increments[k] < piHigh ? 1 : 0;
        }
        const bool regular = startsInRange != 0 && stepsInRange != 0;

        if (startsInRange == 0)
            for (size_t k = 0; k < Lanes; ++k)
                if (! (start[k] >= 0.0 && start[k] < twoPi))
                {
                    startSin[k] = std::sin (start[k]);
                    startCos[k] = std::cos (start[k]);
                }

        const auto padded = ((count + 3) & ~(size_t) 3) * Lanes;

        // With no depth the product is a zero either way, and its sign cannot
        // move a read point: skip the sines.
        if (depth == 0.0f)
        {
            auto p = start;
            for (size_t j = 0; j < count; ++j)
            {
                #pragma omp simd
                for (size_t k = 0; k < Lanes; ++k)
                {
                    const auto next = p[k] + increments[k];
                    p[k] = next >= twoPi ? next - twoPi : next;
                }
            }
            phases = p;
            std::fill (y.begin(), y.begin() + (ptrdiff_t) padded, 0.0f);
            return;
        }

        // Steps the phases and the rotation over the run; with a sample's own
        // value, each (j, k) is handed to use, which returns whether it is uncertain.
        const auto steps = [this, count, &start, &startSin, &startCos] (auto&& use)
        {
            auto p = start;
            auto rotSin = startSin, rotCos = startCos;
            int uncertain = 0;

            for (size_t j = 0; j < count; ++j)
            {
                #pragma omp simd reduction (| : uncertain)
                for (size_t k = 0; k < Lanes; ++k)
                {
                    const auto next = p[k] + increments[k];
                    p[k] = next >= twoPi ? next - twoPi : next;

                    const auto sn = rotSin[k] * stepCos[k] + rotCos[k] * stepSin[k];
                    const auto cs = rotCos[k] * stepCos[k] - rotSin[k] * stepSin[k];
                    rotSin[k] = sn;
                    rotCos[k] = cs;
                    uncertain |= use (j, k, p[k], sn) ? 1 : 0;
                }
            }

            phases = p;
            return uncertain;
        };

        if constexpr (Lanes % 4 != 0)
        {
            // Too few lanes to fill a vector: the values are gathered first and
            // then checked in one flat pass over the whole run.
            std::array<double, maxRun * Lanes> values, at;
            steps ([&values, &at] (size_t j, size_t k, double phase, double sn)
            {
                values[j * Lanes + k] = sn;
                at[j * Lanes + k] = phase;
                return false;
            });

            const auto total = count * Lanes;
            int uncertain = 0;

            #pragma omp simd reduction (| : uncertain)
            for (size_t i = 0; i < total; ++i)
            {
                uncertain |= isUncertain (at[i], values[i]) ? 1 : 0;
                y[i] = (float) values[i] * depth;
            }

            if (uncertain != 0)
                for (size_t i = 0; i < total; ++i)
                    if (isUncertain (at[i], values[i]))
                        y[i] = (float) std::sin (at[i]) * depth;

            std::fill (y.begin() + (ptrdiff_t) total, y.begin() + (ptrdiff_t) padded, 0.0f);
            return;
        }

        int uncertain = 0;
        if (regular && wideVectorsAvailable())
        {
            if constexpr (Lanes % 4 == 0)
                uncertain = regularSteps (count, depth, startSin, startCos, y);
        }
        else if (regular)
            uncertain = steps ([&y, depth] (size_t j, size_t k, double, double sn)
            {
                // Rounding keeps order: where both ends of the tolerance round to
                // one float, the value between them rounds to it too.
                const auto low = (float) (sn - tolerance);
                y[j * Lanes + k] = low * depth;
                return low != (float) (sn + tolerance);
            });
        else
            uncertain = steps ([&y, depth] (size_t j, size_t k, double phase, double sn)
            {
                y[j * Lanes + k] = (float) sn * depth;
                return isUncertain (phase, sn);
            });

        // Rarely, the run again, the uncertain values from std::sin itself.
        if (uncertain != 0)
            steps ([&y, depth] (size_t j, size_t k, double phase, double sn)
            {
                if (isUncertain (phase, sn))
                    y[j * Lanes + k] = (float) std::sin (phase) * depth;
                return false;
            });

        std::fill (y.begin() + (ptrdiff_t) (count * Lanes), y.begin() + (ptrdiff_t) padded, 0.0f);
    }

    // Four lanes of doubles, and their values as floats: each operation is the
    // lanes' own IEEE arithmetic, lane by lane.
    using FourDoubles = double __attribute__ ((vector_size (32)));
    using FourFloats = float __attribute__ ((vector_size (16)));
    using FourMasks = int32_t __attribute__ ((vector_size (16)));
    static constexpr size_t quads = Lanes / 4;

    template <typename V, typename Array>
    [[gnu::always_inline]] static void loadQuad (V& v, const Array& a, size_t q) noexcept
    {
        std::memcpy (&v, &a[4 * q], sizeof v);
    }

    /** The steps of a run whose phases need no range checks: the phases and the
        rotation stay in registers for the run (through memory, each step would
        wait on a store and a reload). Rounding keeps order: where both ends of
        the tolerance round to one float, the value between them rounds to it
        too. Returns whether any value is uncertain. */
    [[gnu::always_inline]] int regularSteps (size_t count, float depth, const Phases& startSin, const Phases& startCos,
                                             std::array<float, maxRun * Lanes>& y) noexcept
    {
        FourDoubles p[quads], rs[quads], rc[quads];
        FourMasks uncertain {};

        for (size_t q = 0; q < quads; ++q)
        {
            loadQuad (p[q], phases, q);
            loadQuad (rs[q], startSin, q);
            loadQuad (rc[q], startCos, q);
        }

        for (size_t j = 0; j < count; ++j)
        {
            // The step's constants come from memory each sample (loads that wait
            // on nothing), leaving the registers to the states.
            const auto* self = this;
            asm ("" : "+r" (self));

            for (size_t q = 0; q < quads; ++q)
            {
                FourDoubles inc, sc, ss;
                loadQuad (inc, self->increments, q);
                loadQuad (sc, self->stepCos, q);
                loadQuad (ss, self->stepSin, q);
                FourDoubles tol;
                loadQuad (tol, self->tolerances, 0);

                const auto next = p[q] + inc;
                p[q] = next >= twoPi ? next - twoPi : next;

                const auto sn = rs[q] * sc + rc[q] * ss;
                const auto cs = rc[q] * sc - rs[q] * ss;
                rs[q] = sn;
                rc[q] = cs;

                const auto low = __builtin_convertvector (sn - tol, FourFloats);
                const auto high = __builtin_convertvector (sn + tol, FourFloats);
                const FourFloats value = low * depth;
                std::memcpy (&y[j * Lanes + 4 * q], &value, sizeof value);
                uncertain |= low != high;
            }
        }

        for (size_t q = 0; q < quads; ++q)
            std::memcpy (&phases[4 * q], &p[q], sizeof p[q]);

        int any = 0;
        for (size_t i = 0; i < 4; ++i)
            any |= uncertain[i];
        return any != 0 ? 1 : 0;
    }

    /** sin (x) for x in [0, 2π), to within about 1e-15. */
    static double sine (double x) noexcept
    {
        // sin (x) = -sin (x - π) for the upper half turn, sin (y) = sin (π - y)
        // above a quarter turn; both subtractions are exact in their first part.
        const bool upper = x > piHigh;
        auto y = upper ? (x - piHigh) - piLow : x;
        y = y > halfPi ? (piHigh - y) + piLow : y;

        const auto y2 = y * y;
        auto p = c19;
        p = p * y2 + c17;
        p = p * y2 + c15;
        p = p * y2 + c13;
        p = p * y2 + c11;
        p = p * y2 + c9;
        p = p * y2 + c7;
        p = p * y2 + c5;
        p = p * y2 + c3;
        const auto v = y + y * y2 * p;
        return upper ? -v : v;
    }

    /** Whether the polynomial's float might differ from std::sin's for this phase. */
    static bool isUncertain (double phase, double s) noexcept
    {
        const bool inRange = phase >= 0.0 && phase < twoPi;
        return ! inRange || isUncertainRounding (s);
    }

    static bool isUncertainRounding (double s) noexcept { return (float) (s - tolerance) != (float) (s + tolerance); }

    static constexpr double piHigh = 3.141592653589793;      // π rounded to double
    static constexpr double piLow = 1.2246467991473532e-16;  // π - piHigh
    static constexpr double halfPi = 1.5707963267948966;

    // Taylor terms of sin to y^19: on [0, π/2] the first left out is below 3e-16.
    static constexpr double c3 = -1.0 / 6.0;
    static constexpr double c5 = 1.0 / 120.0;
    static constexpr double c7 = -1.0 / 5040.0;
    static constexpr double c9 = 1.0 / 362880.0;
    static constexpr double c11 = -1.0 / 39916800.0;
    static constexpr double c13 = 1.0 / 6227020800.0;
    static constexpr double c15 = -1.0 / 1307674368000.0;
    static constexpr double c17 = 1.0 / 355687428096000.0;
    static constexpr double c19 = -1.0 / 121645100408832000.0;

    // Far above the rotation's error and std::sin's (under one double ulp), so
    // where both ends of this interval round to one float, both results do too.
    static constexpr double tolerance = 1.0e-13;

    // Each array starts on a cache line: the step loop reads them four lanes at a
    // time, and no such read should straddle two lines.
    alignas (64) Phases phases {};
    alignas (64) Phases increments {};
    alignas (64) Phases stepSin {};
    alignas (64) Phases stepCos { [] { Phases c; c.fill (1.0); return c; }() };
    // the tolerance for four lanes, to be read from memory in the step loop
    alignas (64) std::array<double, 4> tolerances { tolerance, tolerance, tolerance, tolerance };
};

} // namespace dsp_engines
