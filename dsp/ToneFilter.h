#pragma once

#include "OnePole.h"
#include "ReverbSettings.h"

namespace dsp_engines
{

/** One sample through a tone equaliser's sections: of one channel (a float through
    its ToneFilter) or of both channels at once (a vector through StereoToneFilter). */
template <typename Filter, typename Sample>
[[gnu::always_inline]] inline Sample toneFilterStep (Filter& f, Sample x) noexcept
{
    const auto y = x + 0.25f * f.lp240.process (x);
    const auto l550 = f.lp550.process (y);
    const auto l1600 = f.lp1600.process (y);
    const auto y2 = y - 0.2f * (l1600 - l550);
    const auto bass = f.lpBass.process (y2);
    const auto high = f.lpHigh.process (y2);
    return y2 + f.lowShelf * bass + f.highShelf * (y2 - high);
}

/** The output tone equaliser of one channel: a fixed 240 Hz lift and 550–1600 Hz
    dip that give the reverb its voice at every setting, then a bass shelf at
    bass_freq and a treble shelf at high_freq. */
struct ToneFilter
{
    OnePole lp240, lp550, lp1600, lpBass, lpHigh;
    float lowShelf = 0.0f;  // shelf gain minus one
    float highShelf = 0.0f; // shelf gain minus one

    float process (float x) noexcept
    {
        return toneFilterStep (*this, x);
    }

    /** Takes another channel's coefficients, keeping this channel's states. */
    void copyCoefficientsFrom (const ToneFilter& other) noexcept
    {
        lp240.coef = other.lp240.coef;
        lp550.coef = other.lp550.coef;
        lp1600.coef = other.lp1600.coef;
        lpBass.coef = other.lpBass.coef;
        lpHigh.coef = other.lpHigh.coef;
        lowShelf = other.lowShelf;
        highShelf = other.highShelf;
    }

    void clearState() noexcept { lp240.state = lp550.state = lp1600.state = lpBass.state = lpHigh.state = 0.0f; }
};

void computeToneCoefficients (ToneFilter& tone, double sampleRate, const ReverbSettings& s) noexcept;

} // namespace dsp_engines
