#pragma once

#include <array>
#include <cstddef>

namespace dsp_engines
{

/** The decay filter of one hall feedback line: the full-band and bass-band gains of
    one pass, then the high-frequency damping. */
struct HallDampingFilter
{
    float bassCoef = 0.0f;
    float bassState = 0.0f;
    float dampCoef = 0.0f;
    float dampState = 0.0f;
    float gain = 0.0f;
    float bassGain = 0.0f;
    float hfRatio = 1.0f;

    float process (float x) noexcept
    {
        const auto lp = step (x, bassCoef, bassState);
        const auto f = gain * x + (bassGain - gain) * lp;
        const auto lp2 = step (f, dampCoef, dampState);
        return (1.0f - hfRatio) * lp2 + hfRatio * f;
    }

    void clearState() noexcept { bassState = dampState = 0.0f; }

private:
    static float step (float x, float coef, float& state) noexcept
    {
        const auto v = (x - state) * coef;
        const auto y = v + state;
        state = y + v;
        return y;
    }
};

/** The decay filters of all 16 lines of a hall network side by side, so that one
    sample of every line is filtered at once; each lane works exactly as a
    HallDampingFilter. */
struct HallDampingBank
{
    std::array<float, 16> bassCoef {}, bassState {}, dampCoef {}, dampState {}, gain {}, bassGain {}, hfRatio {};

    HallDampingBank() noexcept { hfRatio.fill (1.0f); }

    /** Takes line k's coefficients from a designed filter (not its states). */
    void setCoefficients (size_t k, const HallDampingFilter& f) noexcept
    {
        bassCoef[k] = f.bassCoef;
        dampCoef[k] = f.dampCoef;
        gain[k] = f.gain;
        bassGain[k] = f.bassGain;
        hfRatio[k] = f.hfRatio;
    }

    void process (const float* x, float* out) noexcept
    {
        for (size_t k = 0; k < 16; ++k)
        {
            const auto v = (x[k] - bassState[k]) * bassCoef[k];
            const auto lp = v + bassState[k];
            bassState[k] = lp + v;
            const auto f = gain[k] * x[k] + (bassGain[k] - gain[k]) * lp;
            const auto v2 = (f - dampState[k]) * dampCoef[k];
            const auto lp2 = v2 + dampState[k];
            dampState[k] = lp2 + v2;
            out[k] = (1.0f - hfRatio[k]) * lp2 + hfRatio[k] * f;
        }
    }

    void clearState() noexcept
    {
        bassState.fill (0.0f);
        dampState.fill (0.0f);
    }
};

/** Gains for a pass of the given length, so that repeated passes fall by 60 dB in
    decay seconds, the bass band by bassMult and the treble by highShelf. There is
    no 260 Hz shelf: the hall keeps its warmth in the tail. Leaves the states. */
void computeHallDecayCoefficients (HallDampingFilter& filter, double sampleRate, float seconds, float decay,
                                   float bassFreq, float bassMult, float highFreq, float highShelf) noexcept;

} // namespace dsp_engines
