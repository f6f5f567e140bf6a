#pragma once

#include <array>
#include <cmath>

namespace dsp_engines
{

/** The 16 channels of a hall network. */
using HallChannels = std::array<float, 16>;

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

} // namespace dsp_engines
