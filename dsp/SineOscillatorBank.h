#pragma once

#include <array>
#include <cmath>
#include <cstddef>

namespace dsp_engines
{

/** Lanes free-running sine oscillators for the tanks' modulation: each advances by
    its own phase increment per sample and wraps within [0, 2π).

    Their output is exactly (float) std::sin (phase), but computed for all lanes at
    once: a polynomial, good to about 1e-15, gives the double, and only when that
    lies too close to a boundary between two floats for the rounding to be certain
    does a lane ask std::sin itself (about once in a million samples). */
template <size_t Lanes>
class SineOscillatorBank
{
public:
    using Phases = std::array<double, Lanes>;

    static constexpr double twoPi = 6.283185307179586476925286766559;

    void setPhases (const Phases& newPhases) noexcept { phases = newPhases; }
    const Phases& getPhases() const noexcept { return phases; }

    /** Each lane runs at rateHz × its factor. */
    void setRate (float rateHz, const Phases& factors, double sampleRate) noexcept
    {
        #pragma omp simd
        for (size_t k = 0; k < Lanes; ++k)
            increments[k] = (double) rateHz * twoPi * factors[k] / sampleRate;
    }

    /** Advances every lane count samples (at most maxRun), writing (float) sin (phase)
        × depth for each: out[j][k] is lane k's value after its (j + 1)-th step. */
    [[gnu::always_inline]] void advance (size_t count, std::array<float, Lanes>* out, float depth) noexcept
    {
        run (count, depth, [out] (size_t j, size_t k) -> float& { return out[j][k]; });
    }

    /** The same with the values held lane by lane: out[k][j]. */
    [[gnu::always_inline]] void advanceRuns (size_t count, std::array<std::array<float, 32>, Lanes>& out, float depth) noexcept
    {
        run (count, depth, [&out] (size_t j, size_t k) -> float& { return out[k][j]; });
    }

    static constexpr size_t maxRun = 32;

private:
    template <typename Out>
    [[gnu::always_inline]] void run (size_t count, float depth, Out&& out) noexcept
    {
        std::array<Phases, maxRun> steps;
        auto p = phases;

        for (size_t j = 0; j < count; ++j)
        {
            #pragma omp simd
            for (size_t k = 0; k < Lanes; ++k)
            {
                const auto next = p[k] + increments[k];
                p[k] = next >= twoPi ? next - twoPi : next;
            }
            steps[j] = p;
        }

        phases = p;

        // With no depth the product is a zero either way, and its sign cannot
        // move a read point: skip the sines.
        if (depth == 0.0f)
        {
            for (size_t k = 0; k < Lanes; ++k)
                for (size_t j = 0; j < count; ++j)
                    out (j, k) = 0.0f;
            return;
        }

        // One flat pass over every sample and lane of the run.
        const auto* x = steps[0].data();
        const auto total = count * Lanes;
        std::array<double, maxRun * Lanes> s;

        #pragma omp simd
        for (size_t i = 0; i < total; ++i)
            s[i] = sine (x[i]);

        int uncertain = 0;
        #pragma omp simd reduction (| : uncertain)
        for (size_t i = 0; i < total; ++i)
            uncertain |= isUncertain (x[i], s[i]) ? 1 : 0;

        if (uncertain != 0)
            for (size_t i = 0; i < total; ++i)
                if (isUncertain (x[i], s[i]))
                    s[i] = std::sin (x[i]);

        for (size_t k = 0; k < Lanes; ++k)
            for (size_t j = 0; j < count; ++j)
                out (j, k) = (float) s[j * Lanes + k] * depth;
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
        return ! inRange || (float) (s - tolerance) != (float) (s + tolerance);
    }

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

    // Far above the polynomial's error and std::sin's (under one double ulp), so
    // where both ends of this interval round to one float, both results do too.
    static constexpr double tolerance = 1.0e-14;

    Phases phases {};
    Phases increments {};
};

} // namespace dsp_engines
