#pragma once

#include "ReverbSettings.h"

namespace dsp_engines
{

/** The two-band decay filter of one room path: the full-band and bass-band pass
    gains and the high-frequency damping, without the plates' 260 Hz shelf, so the
    room's low end keeps its weight. */
struct RoomDampingFilter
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
        const auto b = lowPass (x, bassCoef, bassState);
        const auto y = gain * x + (bassGain - gain) * b;
        const auto h = lowPass (y, dampCoef, dampState);
        return (1.0f - hfRatio) * h + hfRatio * y;
    }

    void clearState() noexcept { bassState = dampState = 0.0f; }

    static float lowPass (float x, float coef, float& state) noexcept
    {
        const auto v = (x - state) * coef;
        const auto y = v + state;
        state = y + v;
        return y;
    }
};

/** Per-pass gains for a path of the given delay, so that repeated passes fall by
    60 dB in `decay` seconds (bass and treble by what the tone settings ask). */
void computeRoomDecayCoefficients (RoomDampingFilter& filter, double sampleRate, float seconds, const ReverbSettings& s) noexcept;

} // namespace dsp_engines
