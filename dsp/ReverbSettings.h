#pragma once

namespace dsp_engines
{

/** The smoothed settings an engine hands to its core every coefficient period:
    the EngineParams floats without mix, in the same order. */
struct ReverbSettings
{
    float decay = 0.0f;      // seconds to -60 dB
    float predelay = 0.0f;   // ms
    float high_freq = 0.0f;  // Hz
    float high_shelf = 0.0f; // dB, 0 or negative
    float bass_freq = 0.0f;  // Hz
    float bass_mult = 0.0f;  // factor
    float size = 0.0f;       // %
    float attack = 0.0f;     // %
    float early_diff = 0.0f; // %
    float late_diff = 0.0f;  // %
    float mod_rate = 0.0f;   // Hz
    float mod_depth = 0.0f;  // %
    float low_cut = 0.0f;    // Hz
    float high_cut = 0.0f;   // Hz

    static constexpr int numFields = 14;

    float& operator[] (int index) noexcept { return (&decay)[index]; }
    float operator[] (int index) const noexcept { return (&decay)[index]; }
};

static_assert (sizeof (ReverbSettings) == ReverbSettings::numFields * sizeof (float));

/** One stereo sample, as a core returns it. */
struct StereoSample
{
    float left = 0.0f;
    float right = 0.0f;
};

} // namespace dsp_engines
