#pragma once

#include <array>
#include <cstddef>

namespace dsp_engines
{

/** The slow sine oscillators that modulate the 16 feedback lines of a hall
    network, one per line, each with its own rate and starting phase. The phases
    run in double precision; the sines are computed for all 16 lines at once. */
struct HallLfoBank
{
    std::array<double, 16> phases {};     // radians, in [0, 2π)
    std::array<double, 16> increments {}; // radians per sample

    /** Advances every phase by its increment (wrapping at 2π once) and gives each
        line's sine, rounded to float. */
    void advance (float* sines) noexcept
    {
        #pragma omp simd
        for (size_t k = 0; k < 16; ++k)
        {
            const auto p = phases[k] + increments[k];
            phases[k] = p >= twoPi ? p - twoPi : p;
        }

        #pragma omp simd
        for (size_t k = 0; k < 16; ++k)
            sines[k] = (float) sine (phases[k]);
    }

    static constexpr double twoPi = 6.283185307179586;

    /** sin (x) for x in [0, 2π], to double precision and without branches, so the
        compiler can run it for several lines at once. The argument is brought to
        within π/4 of a multiple of π/2 (with π/2 split in three parts so the
        reduction is exact), then one of two short polynomials is taken by
        quadrant. */
    static double sine (double x) noexcept
    {
        constexpr double twoOverPi = 6.36619772367581382433e-01;
        constexpr double roundingShift = 6755399441055744.0; // 1.5 × 2^52
        constexpr double pio2_1 = 1.57079632673412561417e+00;
        constexpr double pio2_2 = 6.07710050630396597660e-11;
        constexpr double pio2_2t = 2.02226624879595063154e-21;

        const auto q = (x * twoOverPi + roundingShift) - roundingShift; // nearest quadrant, 0 to 4
        const auto r = ((x - q * pio2_1) - q * pio2_2) - q * pio2_2t;
        const auto z = r * r;

        constexpr double S1 = -1.66666666666666324348e-01, S2 = 8.33333333332248946124e-03,
                         S3 = -1.98412698298579493134e-04, S4 = 2.75573137070700676789e-06,
                         S5 = -2.50507602534068634195e-08, S6 = 1.58969099521155010221e-10;
        const auto sinPoly = S2 + z * (S3 + z * (S4 + z * (S5 + z * S6)));
        const auto sinR = r + (z * r) * (S1 + z * sinPoly);

        constexpr double C1 = 4.16666666666666019037e-02, C2 = -1.38888888888741095749e-03,
                         C3 = 2.48015872894767294178e-05, C4 = -2.75573143513906633035e-07,
                         C5 = 2.08757232129817482790e-09, C6 = -1.13596475577881948265e-11;
        const auto cosPoly = z * (C1 + z * (C2 + z * (C3 + z * (C4 + z * (C5 + z * C6)))));
        // 1 - z/2 + z·cosPoly, with the leading terms split so their rounding stays
        // below one unit in the last place.
        const auto halfZ = 0.5 * z;
        const auto w = 1.0 - halfZ;
        const auto cosR = w + (((1.0 - w) - halfZ) + z * cosPoly);

        // Quadrants 1 and 3 take the cosine, 2 and 3 the negative; chosen without
        // branches. (Weights 0 and 1 would give the same: the cosine is never 0 here
        // and the sine never -0.)
        const auto quadrant = (int) q;
        const auto sign = (double) (1 - (quadrant & 2));
        return sign * ((quadrant & 1) != 0 ? cosR : sinR);
    }
};

} // namespace dsp_engines
