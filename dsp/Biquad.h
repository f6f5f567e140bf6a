#pragma once

namespace dsp_engines
{

/** A second-order section in double precision (transposed direct form II); a
    fresh section passes its input unchanged. */
struct Biquad
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double z1 = 0.0, z2 = 0.0;

    double process (double x) noexcept
    {
        const auto y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }

    void clearState() noexcept { z1 = z2 = 0.0; }
};

/** The cookbook peaking equaliser: gainDb at frequency (kept within [10 Hz,
    0.45 × sampleRate]) with bandwidth q. Leaves the states as they are. */
void makePeakingBiquad (Biquad& section, double sampleRate, double frequency, double q, double gainDb) noexcept;

} // namespace dsp_engines
