#pragma once

#include <array>
#include <cstddef>

namespace dsp_engines
{

namespace detail
{
    using Quad = std::array<float, 4>;

    /** (a, b) becomes (a + b, a - b), four lanes at once. */
    inline void butterfly (Quad& a, Quad& b) noexcept
    {
        for (size_t i = 0; i < 4; ++i)
        {
            const auto x = a[i];
            const auto y = b[i];
            a[i] = x + y;
            b[i] = x - y;
        }
    }

    inline std::array<Quad, 4> transpose (const std::array<Quad, 4>& m) noexcept
    {
        std::array<Quad, 4> t;
        for (size_t r = 0; r < 4; ++r)
            for (size_t c = 0; c < 4; ++c)
                t[c][r] = m[r][c];
        return t;
    }
}

/** The orthonormal 16-point Hadamard matrix as a butterfly (strides 1, 2, 4, 8),
    its own inverse: every line of a 16-line network feeds every other with equal
    energy.

    The sixteen values are taken as four rows of four. Strides 1 and 2 pair values
    within a row, so they run on the columns of the transposed rows; strides 4 and
    8 pair whole rows. Every value sees the same additions in the same order as in
    the plain butterfly. */
inline void hadamard16 (std::array<float, 16>& v) noexcept
{
    std::array<detail::Quad, 4> rows;
    for (size_t r = 0; r < 4; ++r)
        for (size_t c = 0; c < 4; ++c)
            rows[r][c] = v[4 * r + c];

    auto columns = detail::transpose (rows);
    detail::butterfly (columns[0], columns[1]); // stride 1
    detail::butterfly (columns[2], columns[3]);
    detail::butterfly (columns[0], columns[2]); // stride 2
    detail::butterfly (columns[1], columns[3]);

    rows = detail::transpose (columns);
    detail::butterfly (rows[0], rows[1]); // stride 4
    detail::butterfly (rows[2], rows[3]);
    detail::butterfly (rows[0], rows[2]); // stride 8
    detail::butterfly (rows[1], rows[3]);

    for (size_t r = 0; r < 4; ++r)
        for (size_t c = 0; c < 4; ++c)
            v[4 * r + c] = rows[r][c] * 0.25f;
}

} // namespace dsp_engines
