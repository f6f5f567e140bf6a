#pragma once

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

/** Gains for a pass of the given length, so that repeated passes fall by 60 dB in
    decay seconds, the bass band by bassMult and the treble by highShelf. There is
    no 260 Hz shelf: the hall keeps its warmth in the tail. Leaves the states. */
void computeHallDecayCoefficients (HallDampingFilter& filter, double sampleRate, float seconds, float decay,
                                   float bassFreq, float bassMult, float highFreq, float highShelf) noexcept;

} // namespace dsp_engines
