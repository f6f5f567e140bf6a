#include "ConcertHallCore.h"

#include <algorithm>
#include <cmath>

namespace dsp_engines
{

namespace
{
    constexpr float w = 0.35355338f; // 1/√8: each output sums eight lines

    // Mutually prime lengths between 30 and 77 ms at 48 kHz, so no two lines' echoes
    // pile up. Left reads lines 0 to 7, right lines 8 to 15, with alternating signs.
    constexpr HallDesign concertHall {
        { 1429, 2203, 1667, 2903, 1879, 3253, 2081, 2477, 1559, 2683, 1787, 3089, 2357, 3469, 1999, 3691 },
        1.1f, 0.002f, 0.17f,
        { 3.7f, 5.9f, 9.3f, 14.9f, 23.1f, 36.7f }, 1911686571u,
        { 3.7f, 5.9f, 9.3f, 14.9f, 23.1f, 36.7f }, 1911686571u,
        0.391, 0.73, 0.037,
        { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15 },
        { w, -w, w, -w, w, -w, w, -w, 0, 0, 0, 0, 0, 0, 0, 0 },
        { 0, 0, 0, 0, 0, 0, 0, 0, w, w, -w, -w, w, w, -w, -w },
        1.72f,
    };
}


ConcertHallCore::ConcertHallCore() noexcept : HallNetwork (concertHall) {}

void ConcertHallCore::prepare (double newSampleRate)
{
    prepareNetwork (newSampleRate);
}

void ConcertHallCore::updateCoefficients (const ReverbSettings& s) noexcept
{
    if (alreadyUpdatedFor (s))
        return;

    sizeScale = 0.45f + 0.0055f * s.size;

    const auto E = std::clamp (s.early_diff * 0.01f, 0.0f, 1.0f);
    const auto L = std::clamp (s.late_diff * 0.01f, 0.0f, 1.0f);
    earlyScale = (0.06f + 0.94f * E) * 0.78f * (0.70710677f + 0.3f * sizeScale);
    lateScale = (0.35f + 0.65f * L) * (0.75f + 0.25f * sizeScale);

    // More attack moves the level from the early sound to the tail.
    const auto A = s.attack * 0.01f;
    earlyGain = 0.18f + 1.62f * std::pow (1.0f - A, 0.70710677f);
    lateGain = std::sqrt (0.70710677f + 0.6f * A);

    modDepthSamples = s.mod_depth * 0.0000035f * (float) sampleRate;

    for (size_t k = 0; k < 16; ++k)
    {
        // Slots (7k) mod 16 scatter the sixteen entries between 0.4 and 1 of the
        // attack time.
        const auto slot = (float) ((7 * k) % 16);
        attackDelays[k] = (float) sampleRate * 0.16f * A * A * sizeScale * (slot * 0.6f / 15.0f + 0.4f);
    }

    updateSharedCoefficients (s, sizeScale);
}

} // namespace dsp_engines
