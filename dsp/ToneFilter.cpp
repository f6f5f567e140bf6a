/*
 * Works out one channel's equaliser coefficients and shelf amounts from the settings, leaving the
 * filter states alone.
 */
#include "ToneFilter.h"

#include <algorithm>
#include <cmath>

namespace dsp_engines
{

void computeToneCoefficients (ToneFilter& tone, double sampleRate, const ReverbSettings& s) noexcept
{
    tone.lp240.coef = OnePole::designCoefficient (240.0, sampleRate);
    tone.lp550.coef = OnePole::designCoefficient (550.0, sampleRate);
    tone.lp1600.coef = OnePole::designCoefficient (1600.0, sampleRate);
    tone.lpBass.coef = OnePole::settingCoefficient (s.bass_freq, sampleRate);
    tone.lpHigh.coef = OnePole::settingCoefficient (s.high_freq, sampleRate);

    if (s.bass_mult == 1.0f && s.high_shelf == 0.0f)
    {
        tone.lowShelf = 0.0f;
    }
    else
    {
        // The inner clamp keeps log2 off zero and negatives. A bass_mult of 0.5 gives -2.6 + 1.5 =
        // -1.1 dB, so lowShelf is about -0.12.
        const auto dB = std::clamp (2.6f * std::log2 (std::clamp (s.bass_mult, 0.25f, 4.0f)) + 1.5f, -6.5f, 3.6f);
        tone.lowShelf = std::pow (10.0f, dB / 20.0f) - 1.0f;
    }

    tone.highShelf = std::pow (10.0f, s.high_shelf / 44.0f) - 1.0f;
}

} // namespace dsp_engines
