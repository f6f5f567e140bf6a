#pragma once

#include <array>

namespace dsp_engines
{

/** The orthonormal 16-point Hadamard matrix as a butterfly, its own inverse:
    every line of a 16-line network feeds every other with equal energy. */
inline void hadamard16 (std::array<float, 16>& v) noexcept
{
    for (int h = 1; h < 16; h *= 2)
        for (int start = 0; start < 16; start += 2 * h)
            for (int i = start; i < start + h; ++i)
            {
                const auto a = v[(size_t) i];
                const auto b = v[(size_t) (i + h)];
                v[(size_t) i] = a + b;
                v[(size_t) (i + h)] = a - b;
            }

    for (auto& x : v)
        x *= 0.25f;
}

} // namespace dsp_engines
