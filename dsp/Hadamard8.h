#pragma once

#include <array>

namespace dsp_engines
{

/** The orthonormal 8-point Hadamard matrix, its own inverse. */
inline void hadamard8 (std::array<float, 8>& x) noexcept
{
    for (int h = 1; h < 8; h *= 2)
        for (int start = 0; start < 8; start += 2 * h)
            for (int i = start; i < start + h; ++i)
            {
                const auto a = x[(size_t) i];
                const auto b = x[(size_t) (i + h)];
                x[(size_t) i] = a + b;
                x[(size_t) (i + h)] = a - b;
            }

    for (auto& v : x)
        v *= 0.35355338f;
}

} // namespace dsp_engines
