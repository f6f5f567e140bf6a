/*
 * Turns the tone settings into the one-pole coefficients and gain-minus-one shelf amounts that
 * process applies.
 */
#include "HallToneFilter.h"

#include "OnePole.h"

#include <algorithm>
#include <cmath>

namespace dsp_engines
{

void computeHallToneCoefficients (HallToneFilter& tone, double sampleRate, float bassFreq, float bassMult,
                                  float highFreq, float highShelf) noexcept
{
    tone.bassCoef = OnePole::settingCoefficient (bassFreq, sampleRate);
    tone.highCoef = OnePole::settingCoefficient (highFreq, sampleRate);

    if (bassMult == 1.0f && highShelf == 0.0f)
    {
        tone.lowShelf = 0.0f;
    }
    else
    {
        // Each doubling of bassMult adds 2.6 dB: 0.5 gives -1.2 dB, while 2 gives 4.0, held to
        // 3.6.
        auto dB = 2.6f * std::log2 (std::clamp (bassMult, 0.25f, 4.0f)) + 1.4f;
        if (dB > 3.6f)
            dB = 3.6f;
        else if (dB < -6.5f)
            dB = -6.5f;
        tone.lowShelf = std::pow (10.0f, dB / 20.0f) - 1.0f;
    }

    // Divided by 44, not 20, so a setting of -22 yields a -10 dB shelf.
    tone.highShelf = std::pow (10.0f, highShelf / 44.0f) - 1.0f;
}

} // namespace dsp_engines
