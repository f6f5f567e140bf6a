#pragma once

#include <algorithm>
#include <cmath>

namespace dsp_engines
{

/** Trapezoidal (topology-preserving) one-pole low-pass; x - process (x) is the
    complementary high-pass. */
struct OnePole
{
    float coef = 0.0f;
    float state = 0.0f;

    float process (float x) noexcept
    {
        const auto v = (x - state) * coef;
        const auto y = v + state;
        state = y + v;
        return y;
    }

    void setFrequency (double frequency, double sampleRate) noexcept { coef = coefficientFor (frequency, sampleRate); }

    /** tan (π f / sr) / (1 + tan (π f / sr)), in double, stored as float. */
    static float coefficientFor (double frequency, double sampleRate) noexcept
    {
        const auto t = std::tan (3.14159265358979323846 * frequency / sampleRate);
        return (float) (t / (1.0 + t));
    }

    /** A frequency that comes from a setting: kept within [1 Hz, 0.45 × sr]. */
    static double clampSettingFrequency (double frequency, double sampleRate) noexcept
    {
        return std::max (1.0, std::min (frequency, 0.45 * sampleRate));
    }

    /** A fixed design frequency: at most 0.45 × sr. */
    static double clampDesignFrequency (double frequency, double sampleRate) noexcept
    {
        return std::min (frequency, 0.45 * sampleRate);
    }

    static float settingCoefficient (double frequency, double sampleRate) noexcept
    {
        return coefficientFor (clampSettingFrequency (frequency, sampleRate), sampleRate);
    }

    static float designCoefficient (double frequency, double sampleRate) noexcept
    {
        return coefficientFor (clampDesignFrequency (frequency, sampleRate), sampleRate);
    }
};

} // namespace dsp_engines
