#pragma once

namespace dsp_engines
{

/** The hall's output tone: a bass shelf at bass_freq and a treble shelf at
    high_freq, both taken from the same input. Without the fixed lift and dip of
    the other families' tone filter, the hall keeps the colour of its own
    equaliser pair. */
struct HallToneFilter
{
    float bassCoef = 0.0f;
    float bassState = 0.0f;
    float highCoef = 0.0f;
    float highState = 0.0f;
    float lowShelf = 0.0f;  // shelf gain minus one
    float highShelf = 0.0f; // shelf gain minus one

    float process (float x) noexcept
    {
        const auto lpB = step (x, bassCoef, bassState);
        const auto lpH = step (x, highCoef, highState);
        return x + lowShelf * lpB + highShelf * (x - lpH);
    }

    void clearState() noexcept { bassState = highState = 0.0f; }

private:
    static float step (float x, float coef, float& state) noexcept
    {
        const auto v = (x - state) * coef;
        const auto y = v + state;
        state = y + v;
        return y;
    }
};

/** Coefficients and shelf gains; a neutral tone (bassMult 1, highShelf 0) is flat,
    any other setting adds 1.4 dB to the bass shelf. Leaves the states. */
void computeHallToneCoefficients (HallToneFilter& tone, double sampleRate, float bassFreq, float bassMult,
                                  float highFreq, float highShelf) noexcept;

} // namespace dsp_engines
