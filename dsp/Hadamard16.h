#pragma once

#include <array>
#include <cstddef>

namespace dsp_engines
{

namespace detail
{
    /** One butterfly stage of stride h: pairs (i, i + h) become (a + b, a - b). */
    template <size_t h>
    inline void hadamardStage (std::array<float, 16>& v) noexcept
    {
        std::array<float, 16> out;
        for (size_t i = 0; i < 16; ++i)
        {
            const bool upper = (i & h) != 0;
            const auto a = v[upper ? i - h : i];
            const auto b = v[upper ? i : i + h];
            out[i] = upper ? a - b : a + b;
        }
        v = out;
    }
}

/** The orthonormal 16-point Hadamard matrix as a butterfly (strides 1, 2, 4, 8),
    its own inverse: every line of a 16-line network feeds every other with equal
    energy. */
inline void hadamard16 (std::array<float, 16>& v) noexcept
{
    detail::hadamardStage<1> (v);
    detail::hadamardStage<2> (v);
    detail::hadamardStage<4> (v);
    detail::hadamardStage<8> (v);

    for (auto& x : v)
        x *= 0.25f;
}

} // namespace dsp_engines
