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

/** One butterfly pair over a whole block. The block's samples past those in use
    are mixed too: they hold finite leftovers, and mixing the full width keeps the
    loop at a fixed length. */
inline void rotateBlockPair (float* __restrict lo, float* __restrict hi, float c, float s, bool reflect) noexcept
{
    if (reflect)
    {
        for (size_t t = 0; t < std::tuple_size_v<HallChannelBlock>; ++t)
        {
            const auto a = lo[t];
            const auto b = hi[t];
            lo[t] = a * c + b * s;
            hi[t] = a * s - b * c;
        }
    }
    else
    {
        for (size_t t = 0; t < std::tuple_size_v<HallChannelBlock>; ++t)
        {
            const auto a = lo[t];
            const auto b = hi[t];
            lo[t] = a * c + b * s;
            hi[t] = b * c - a * s;
        }
    }
}

/** The same mix applied to every sample of a block. */
inline void butterflyMix16 (const Rotation& rotation, HallBlock& x, bool reflect) noexcept
{
    for (size_t h = 1; h < 16; h *= 2)
        for (size_t start = 0; start < 16; start += 2 * h)
            for (size_t j = start; j < start + h; ++j)
                rotateBlockPair (x[j].data(), x[j + h].data(), rotation.cosine, rotation.sine, reflect);
}

} // namespace dsp_engines
