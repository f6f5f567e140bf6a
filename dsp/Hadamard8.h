#pragma once

#include <array>
#include <cstddef>

namespace dsp_engines
{

/** The orthonormal 8-point Hadamard matrix, its own inverse: three butterfly
    stages (strides 1, 2 and 4), then the 1/√8 scale. */
template <typename Butterfly>
[[gnu::always_inline]] inline void hadamard8Stages (Butterfly&& butterfly) noexcept
{
    butterfly (0, 1); butterfly (2, 3); butterfly (4, 5); butterfly (6, 7);
    butterfly (0, 2); butterfly (1, 3); butterfly (4, 6); butterfly (5, 7);
    butterfly (0, 4); butterfly (1, 5); butterfly (2, 6); butterfly (3, 7);
}

inline void hadamard8 (std::array<float, 8>& x) noexcept
{
    hadamard8Stages ([&x] (size_t i, size_t j)
    {
        const auto a = x[i];
        const auto b = x[j];
        x[i] = a + b;
        x[j] = a - b;
    });

    for (auto& v : x)
        v *= 0.35355338f;
}

/** hadamard8 on each of count samples held lane by lane: x[k][j] is lane k's sample j. */
template <typename Runs>
[[gnu::always_inline]] inline void hadamard8Runs (size_t count, Runs& x) noexcept
{
    hadamard8Stages ([&x, count] (size_t i, size_t k)
    {
        auto &a = x[i], &b = x[k];

        #pragma omp simd
        for (size_t j = 0; j < count; ++j)
        {
            const auto p = a[j], q = b[j];
            a[j] = p + q;
            b[j] = p - q;
        }
    });

    for (auto& lane : x)
    {
        #pragma omp simd
        for (size_t j = 0; j < count; ++j)
            lane[j] *= 0.35355338f;
    }
}

/** The same taking the samples from the eight runs from[0] to from[7] and leaving
    those as they are: the first stage reads from and writes x. */
template <typename Runs, typename Run>
[[gnu::always_inline]] inline void hadamard8Runs (size_t count, const Run* from, Runs& x) noexcept
{
    for (size_t i = 0; i < 8; i += 2)
    {
        const auto &p = from[i], &q = from[i + 1];
        auto &a = x[i], &b = x[i + 1];

        #pragma omp simd
        for (size_t j = 0; j < count; ++j)
        {
            a[j] = p[j] + q[j];
            b[j] = p[j] - q[j];
        }
    }

    size_t butterflies = 0;
    hadamard8Stages ([&x, count, &butterflies] (size_t i, size_t k)
    {
        // the first stage's four butterflies are done above
        if (butterflies++ < 4)
            return;

        auto &a = x[i], &b = x[k];

        #pragma omp simd
        for (size_t j = 0; j < count; ++j)
        {
            const auto p = a[j], q = b[j];
            a[j] = p + q;
            b[j] = p - q;
        }
    });

    for (auto& lane : x)
    {
        #pragma omp simd
        for (size_t j = 0; j < count; ++j)
            lane[j] *= 0.35355338f;
    }
}

} // namespace dsp_engines
