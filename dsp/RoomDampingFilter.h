#pragma once

#include "ReverbSettings.h"

#include <array>
#include <cstddef>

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

/** The decay filters of a network's N lines side by side, one lane per line, so
    the per-sample step runs over all lines at once. Each lane behaves exactly as
    a RoomDampingFilter. */
template <size_t N>
struct RoomDampingBank
{
    std::array<float, N> bassCoef {}, bassState {}, dampCoef {}, dampState {}, gain {}, bassGain {}, hfRatio {};

    RoomDampingBank() noexcept { hfRatio.fill (1.0f); }

    void process (std::array<float, N>& x) noexcept
    {
        // Written as whole-lane steps so the compiler keeps every lane in one register.
        std::array<float, N> v, b, y, h;
        for (size_t i = 0; i < N; ++i)
            v[i] = (x[i] - bassState[i]) * bassCoef[i];
        for (size_t i = 0; i < N; ++i)
            b[i] = v[i] + bassState[i];
        for (size_t i = 0; i < N; ++i)
            bassState[i] = b[i] + v[i];
        for (size_t i = 0; i < N; ++i)
            y[i] = gain[i] * x[i] + (bassGain[i] - gain[i]) * b[i];
        for (size_t i = 0; i < N; ++i)
            v[i] = (y[i] - dampState[i]) * dampCoef[i];
        for (size_t i = 0; i < N; ++i)
            h[i] = v[i] + dampState[i];
        for (size_t i = 0; i < N; ++i)
            dampState[i] = h[i] + v[i];
        for (size_t i = 0; i < N; ++i)
            x[i] = (1.0f - hfRatio[i]) * h[i] + hfRatio[i] * y[i];
    }

    void setCoefficients (size_t i, const RoomDampingFilter& f) noexcept
    {
        bassCoef[i] = f.bassCoef;
        dampCoef[i] = f.dampCoef;
        gain[i] = f.gain;
        bassGain[i] = f.bassGain;
        hfRatio[i] = f.hfRatio;
    }

    RoomDampingFilter lane (size_t i) const noexcept
    {
        return { bassCoef[i], bassState[i], dampCoef[i], dampState[i], gain[i], bassGain[i], hfRatio[i] };
    }

    void clearState() noexcept
    {
        bassState.fill (0.0f);
        dampState.fill (0.0f);
    }
};

/** What the decay filters of one set of settings share, whatever their path: the
    bass band's factor on the decay, the treble's, and both corners. */
struct RoomDecayRule
{
    float factor;
    float trebleScale;
    float bassCoef;
    float dampCoef;
};

RoomDecayRule roomDecayRule (double sampleRate, const ReverbSettings& s) noexcept;

/** Per-pass gains for a path of the given delay, so that repeated passes fall by
    60 dB in `decay` seconds (bass and treble by what the tone settings ask). */
void computeRoomDecayCoefficients (RoomDampingFilter& filter, double sampleRate, float seconds, const ReverbSettings& s) noexcept;

/** The same with the shared part worked out once for many paths. */
void computeRoomDecayCoefficients (RoomDampingFilter& filter, float seconds, const ReverbSettings& s, const RoomDecayRule& rule) noexcept;

} // namespace dsp_engines
