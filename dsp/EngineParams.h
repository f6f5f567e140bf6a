#pragma once

namespace dsp_engines
{

/** One block's worth of sound settings, in the parameters' fixed order.
    Filled from the raw parameter values, clamped by the engine host. */
struct EngineParams
{
    int category = 0;
    int mode = 0;
    float decay = 2.5f;
    float predelay = 10.0f;
    float mix = 100.0f;
    float high_freq = 6000.0f;
    float high_shelf = -12.0f;
    float bass_freq = 300.0f;
    float bass_mult = 1.0f;
    float size = 100.0f;
    float attack = 0.0f;
    float early_diff = 100.0f;
    float late_diff = 100.0f;
    float mod_rate = 0.5f;
    float mod_depth = 20.0f;
    float low_cut = 20.0f;
    float high_cut = 10000.0f;
};

} // namespace dsp_engines
