#include "CathedralCore.h"

#include <algorithm>
#include <cmath>

namespace dsp_engines
{

namespace
{
    constexpr float q = 0.25f; // 1/√16: each output sums all sixteen lines

    // Line k is fed from line (3 + 5k) mod 16: one loop through all sixteen lines.
    constexpr std::array<uint8_t, 16> feedbackLoop()
    {
        std::array<uint8_t, 16> source {};
        for (int k = 0; k < 16; ++k)
            source[(size_t) k] = (uint8_t) ((3 + 5 * k) % 16);
        return source;
    }

    constexpr HallDesign cathedral {
        // Mutually prime lengths between 61 and 189 ms at 48 kHz.
        { 2909, 4211, 3571, 5059, 3911, 6211, 4517, 6971, 3251, 5471, 3821, 7517, 4933, 8291, 5801, 9049 },
        1.65f, 0.004f, 0.36f,
        { 5.1f, 11.3f, 23.9f, 47.3f, 79.1f, 127.7f }, 1631038505u,
        { 7.0f, 13.0f, 23.0f, 37.0f, 61.0f, 97.0f }, 900502129u,
        0.719, 0.31, 0.013,
        feedbackLoop(),
        // Both sides hear every line: left with alternating signs, right in pairs.
        { q, -q, q, -q, q, -q, q, -q, q, -q, q, -q, q, -q, q, -q },
        { q, q, -q, -q, q, q, -q, -q, q, q, -q, -q, q, q, -q, -q },
        3.1f,
    };
}


CathedralCore::CathedralCore() noexcept : HallNetwork (cathedral) {}

void CathedralCore::prepare (double newSampleRate)
{
    prepareNetwork (newSampleRate);
}

void CathedralCore::updateCoefficients (const ReverbSettings& s) noexcept
{
    if (alreadyUpdatedFor (s))
        return;

    const auto S = s.size * 0.01f;
    const auto stretch = S + 0.6f; // 0.6 to 1.6

    const auto E = std::clamp (s.early_diff * 0.01f, 0.0f, 1.0f);
    const auto L = std::clamp (s.late_diff * 0.01f, 0.0f, 1.0f);
    earlyScale = (0.06f + 0.94f * E) * 0.78f * stretch;
    lateScale = (0.35f + 0.65f * L) * (0.65f + 0.65f * S);

    const auto A = s.attack * 0.01f;
    earlyGain = 0.08f + 0.65f * std::pow (1.0f - A, 0.8f);
    lateGain = std::sqrt (0.85f + 0.3f * A);

    modDepthSamples = (float) sampleRate * s.mod_depth * 0.000006f;

    for (size_t k = 0; k < 16; ++k)
    {
        // Slots (-5k) mod 16 (0, 11, 6, 1, ...) scatter the entries between 0.25 and
        // 1 of the attack time; the 12 ms floor keeps a short gap before the tail
        // even at no attack.
        const auto slot = (float) positiveModulo (-5 * (int) k, 16);
        attackDelays[k] = ((slot / 15.0f * 0.75f + 0.25f) * 0.2f * A * A + 0.012f) * stretch * (float) sampleRate;
    }

    updateSharedCoefficients (s, stretch);
}

} // namespace dsp_engines
