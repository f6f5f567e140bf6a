#pragma once

#include <array>
#include <cmath>

namespace dsp_engines
{

/** The 16 channels of a hall network at one sample. */
using HallChannels = std::array<float, 16>;

/** Up to 32 consecutive samples of one channel, and of all 16: the hall networks
    run a coefficient period at a time, channel by channel, so that the work on
    consecutive samples vectorises. */
using HallChannelBlock = std::array<float, 32>;
using HallBlock = std::array<HallChannelBlock, 16>;

/** A plane rotation (or, with the second output negated, a reflection) by one angle. */
struct Rotation
{
    float cosine = 1.0f;
    float sine = 0.0f;

    static Rotation fromAngle (float angle) noexcept
    {
        return { (float) std::cos ((double) angle), (float) std::sin ((double) angle) };
    }
};

/** Mixes 16 channels through four stages of pairwise rotations (reflect: reflections),
    strides 1, 2, 4 and 8. Every stage is orthonormal, so the mix keeps the energy of
    the channels at any angle: 0 leaves them apart, π/4 with reflect is the
    Walsh-Hadamard transform that spreads each channel evenly over all 16. */
inline void butterflyMix16 (const Rotation& rotation, HallChannels& x, bool reflect) noexcept
{
    const auto c = rotation.cosine;
    const auto s = rotation.sine;

    for (size_t h = 1; h < 16; h *= 2)
        for (size_t start = 0; start < 16; start += 2 * h)
            for (size_t j = start; j < start + h; ++j)
            {
                const auto a = x[j];
                const auto b = x[j + h];
                x[j] = a * c + b * s;
                x[j + h] = reflect ? a * s - b * c : b * c - a * s;
            }
}

namespace detail
{
    /** Two butterfly stages over whole blocks of four channels: pairs (0, 1) and
        (2, 3), then (0, 2) and (1, 3). The block's samples past those in use are
        mixed too: they hold finite leftovers, and mixing the full width keeps the
        loop at a fixed length. */
    template <bool reflect>
    inline void rotateBlockFour (float* __restrict v0, float* __restrict v1, float* __restrict v2, float* __restrict v3,
                                 float c, float s) noexcept
    {
        #pragma omp simd
        for (size_t t = 0; t < std::tuple_size_v<HallChannelBlock>; ++t)
        {
            const auto x0 = v0[t], x1 = v1[t], x2 = v2[t], x3 = v3[t];
            const auto y0 = x0 * c + x1 * s, y1 = reflect ? x0 * s - x1 * c : x1 * c - x0 * s;
            const auto y2 = x2 * c + x3 * s, y3 = reflect ? x2 * s - x3 * c : x3 * c - x2 * s;
            v0[t] = y0 * c + y2 * s;
            v2[t] = reflect ? y0 * s - y2 * c : y2 * c - y0 * s;
            v1[t] = y1 * c + y3 * s;
            v3[t] = reflect ? y1 * s - y3 * c : y3 * c - y1 * s;
        }
    }

    template <bool reflect>
    inline void butterflyMixBlock16 (const Rotation& rotation, HallBlock& x) noexcept
    {
        for (size_t g = 0; g < 16; g += 4) // strides 1 and 2
            rotateBlockFour<reflect> (x[g].data(), x[g + 1].data(), x[g + 2].data(), x[g + 3].data(), rotation.cosine, rotation.sine);
        for (size_t r = 0; r < 4; ++r) // strides 4 and 8
            rotateBlockFour<reflect> (x[r].data(), x[r + 4].data(), x[r + 8].data(), x[r + 12].data(), rotation.cosine, rotation.sine);
    }
}

/** The same mix applied to every sample of a block. Strides 1 and 2 pair channels
    within groups of four neighbours, strides 4 and 8 within the groups
    {r, r + 4, r + 8, r + 12}, so each group takes both its stages in one pass;
    every value sees the same operations in the same order as stage by stage. */
inline void butterflyMix16 (const Rotation& rotation, HallBlock& x, bool reflect) noexcept
{
    if (reflect)
        detail::butterflyMixBlock16<true> (rotation, x);
    else
        detail::butterflyMixBlock16<false> (rotation, x);
}

} // namespace dsp_engines
