/*
 * Turns a block's parameters into per-sample settings: setTargets clamps each value and aims its
 * smoother at it, then advance steps the smoothers and refreshes settings, which run hands to the
 * core. The anyRamping flag links the two, letting advance return at once when nothing moves. Call
 * prepare before the first setTargets, since it gives the ramps their length.
 */
#include "EngineFrame.h"

namespace dsp_engines
{

ReverbSettings settingsFromParams (const EngineParams& p) noexcept
{
    ReverbSettings s;
    s.decay = p.decay;
    s.predelay = p.predelay;
    s.high_freq = p.high_freq;
    s.high_shelf = p.high_shelf;
    s.bass_freq = p.bass_freq;
    s.bass_mult = p.bass_mult;
    s.size = p.size;
    s.attack = p.attack;
    s.early_diff = p.early_diff;
    s.late_diff = p.late_diff;
    s.mod_rate = p.mod_rate;
    s.mod_depth = p.mod_depth;
    s.low_cut = p.low_cut;
    s.high_cut = p.high_cut;
    return s;
}

float EngineFrame::clampSetting (int index, float value, const SettingFallbacks& fallbacks) noexcept
{
    const auto& range = settingRanges[(size_t) index];

    // Must come before the range tests: NaN fails both comparisons and would pass through, and an
    // infinity takes the fallback, not a range end.
    if (! std::isfinite (value))
        return fallbacks[(size_t) index];
    if (value > range.maximum)
        return range.maximum;
    if (value < range.minimum)
        return range.minimum;
    return value;
}

void EngineFrame::prepare (double sampleRate, double rampSeconds)
{
    for (auto& smoother : smoothers)
        smoother.reset (sampleRate, rampSeconds);

    unprime();
}

void EngineFrame::unprime() noexcept
{
    primed = false;
    updateCounter = 0;
}

void EngineFrame::setTargets (const EngineParams& params, const SettingFallbacks& fallbacks) noexcept
{
    const auto requested = settingsFromParams (params);

    for (int i = 0; i < ReverbSettings::numFields; ++i)
    {
        const auto value = clampSetting (i, requested[i], fallbacks);
        auto& smoother = smoothers[(size_t) i];

        if (primed)
        {
            // Compared with the target, not the current value, so a block repeating the same
            // setting mid-glide doesn't restart the ramp.
            if (! approximatelyEqual (value, smoother.getTargetValue()))
                smoother.setTargetValue (value);
        }
        else
            smoother.setCurrentAndTargetValue (value);
    }

    primed = true;

    anyRamping = false;
    for (int i = 0; i < ReverbSettings::numFields; ++i)
    {
        const auto& smoother = smoothers[(size_t) i];
        anyRamping = anyRamping || smoother.isSmoothing();

        // Resting fields are stored here because advance skips them once nothing ramps; a gliding
        // field keeps its last output until advance moves it.
        if (! smoother.isSmoothing())
            settings[i] = smoother.getTargetValue();
    }
}

void EngineFrame::advance() noexcept
{
    if (! anyRamping)
        return;

    anyRamping = false;
    for (int i = 0; i < ReverbSettings::numFields; ++i)
    {
        auto& smoother = smoothers[(size_t) i];
        // A ramp's final step returns the target itself, so settings has landed exactly when
        // anyRamping drops to false.
        settings[i] = smoother.getNextValue();
        anyRamping = anyRamping || smoother.isSmoothing();
    }
}

} // namespace dsp_engines
