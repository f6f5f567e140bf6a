#pragma once

#include <array>

namespace dsp_engines
{

/** The orthonormal 8-point Hadamard matrix, its own inverse: three butterfly
    stages (strides 1, 2 and 4), then the 1/√8 scale. */
inline void hadamard8 (std::array<float, 8>& x) noexcept
{
    const auto butterfly = [&x] (size_t i, size_t j)
    {
        const auto a = x[i];
        const auto b = x[j];
        x[i] = a + b;
        x[j] = a - b;
    };

    butterfly (0, 1); butterfly (2, 3); butterfly (4, 5); butterfly (6, 7);
    butterfly (0, 2); butterfly (1, 3); butterfly (4, 6); butterfly (5, 7);
    butterfly (0, 4); butterfly (1, 5); butterfly (2, 6); butterfly (3, 7);

    for (auto& v : x)
        v *= 0.35355338f;
}

} // namespace dsp_engines
