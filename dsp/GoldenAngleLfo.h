#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace dsp_engines
{

/** The modulation of a network's lines: one oscillator read at N phases a golden
    angle (2.399963 rad) apart, so no two lines drift together. Each value is
    exactly (float) std::sin (i × 2.399963 + phase) in double precision, for the
    phase the caller accumulates.

    Rather than N sines per sample, it keeps the sine and cosine of the phase by
    turning them one increment per sample (re-anchored on the direct sine and
    cosine every 32 samples and whenever the increment changes), and turns them
    again by each line's fixed offset. That lands within 1e-13 of the direct sine;
    where so small an error could still tip the rounding to float (a few times
    per million values) the direct sine decides. */
template <size_t N>
class GoldenAngleLfo
{
public:
    static constexpr double spacing = 2.399963;

    GoldenAngleLfo() noexcept
    {
        for (size_t i = 0; i < N; ++i)
        {
            offsets[i] = (double) i * spacing;
            offsetSin[i] = std::sin (offsets[i]);
            offsetCos[i] = std::cos (offsets[i]);
        }
    }

    /** Forgets the running sine and cosine: the next value starts from the
        direct ones. */
    void reset() noexcept { samplesSinceAnchor = anchorPeriod; }

    /** The values for phase; advance (increment) must follow before the next
        phase, with the increment the caller adds to its phase. */
    void compute (double phase, std::array<float, N>& out) noexcept
    {
        if (samplesSinceAnchor >= anchorPeriod)
        {
            sinPhase = std::sin (phase);
            cosPhase = std::cos (phase);
            samplesSinceAnchor = 0;
        }

        std::array<float, N> low, high;
        for (size_t i = 0; i < N; ++i)
        {
            const auto v = offsetSin[i] * cosPhase + offsetCos[i] * sinPhase;
            low[i] = (float) (v - tolerance);
            high[i] = (float) (v + tolerance);
        }

        // Any lane whose two roundings differ? (compared as bit patterns, so the
        // check runs over all lanes at once)
        std::array<uint32_t, N> lowBits, highBits;
        std::memcpy (lowBits.data(), low.data(), sizeof (float) * N);
        std::memcpy (highBits.data(), high.data(), sizeof (float) * N);
        uint32_t differ = 0;
        for (size_t i = 0; i < N; ++i)
            differ |= lowBits[i] ^ highBits[i];

        out = low;
        if (differ != 0)
            for (size_t i = 0; i < N; ++i)
                if (lowBits[i] != highBits[i])
                    out[i] = (float) std::sin (offsets[i] + phase);
    }

    /** Turns the running sine and cosine on by one increment. */
    void advance (double increment) noexcept
    {
        if (increment != lastIncrement)
        {
            lastIncrement = increment;
            sinStep = std::sin (increment);
            cosStep = std::cos (increment);
            samplesSinceAnchor = anchorPeriod; // re-anchor rather than turn by a new step
            return;
        }

        const auto s = sinPhase * cosStep + cosPhase * sinStep;
        const auto c = cosPhase * cosStep - sinPhase * sinStep;
        sinPhase = s;
        cosPhase = c;
        ++samplesSinceAnchor;
    }

private:
    // The turned values drift from the direct ones by a few 1e-16 per sample
    // (mostly the rounding of the caller's phase sum); re-anchoring every 32
    // samples keeps them within a few 1e-14. The tolerance stays far above that
    // and far below half a float step at any level that matters.
    static constexpr int anchorPeriod = 32;
    static constexpr double tolerance = 1.0e-12;

    std::array<double, N> offsets {}, offsetSin {}, offsetCos {};
    double sinPhase = 0.0, cosPhase = 1.0;
    double sinStep = 0.0, cosStep = 1.0;
    double lastIncrement = 0.0;
    int samplesSinceAnchor = anchorPeriod;
};

} // namespace dsp_engines
