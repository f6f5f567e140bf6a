#pragma once

#include "EngineParams.h"
#include "ReverbSettings.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace dsp_engines
{

/** True when b is within float rounding of a (absolute tolerance the smallest normal
    float, relative tolerance the float epsilon): a host's value that only jitters
    in its last bit must not restart a 50 ms glide. */
inline bool approximatelyEqual (float a, float b) noexcept
{
    if (! (std::isfinite (a) && std::isfinite (b)))
        return a == b;

    const auto diff = std::abs (a - b);
    return diff <= std::numeric_limits<float>::min()
        || diff <= std::numeric_limits<float>::epsilon() * std::max (std::abs (a), std::abs (b));
}

/** The fallback of each ReverbSettings field for a value that is not finite;
    every engine has its own set, matching its family's character. */
using SettingFallbacks = std::array<float, ReverbSettings::numFields>;

/** What every engine shares around its core: clamping of the 14 settings, one
    linear ramp per setting, and the 32-sample coefficient period that runs across
    block boundaries (so a core sees the same coefficients however a host splits
    its blocks). */
class EngineFrame
{
public:
    static constexpr int coefficientPeriod = 32;

    /** Resets every ramp for the rate and un-primes the frame. */
    void prepare (double sampleRate, double rampSeconds);

    /** Un-primes: the next targets are taken without a glide, and the next sample
        starts a coefficient period. */
    void unprime() noexcept;

    /** Clamps the block's settings and hands them to the ramps. */
    void setTargets (const EngineParams& params, const SettingFallbacks& fallbacks) noexcept;

    /** Renders numSamples through the core: ramps advance per sample, the core's
        coefficients follow on the first sample of every period, and a sample that
        is not finite enters the core as 0. update is called with the settings.
        A core that can render a run of samples at once gets each stretch between
        two coefficient updates in one call. */
    template <typename Core, typename Update>
    void run (Core& core, Update&& update,
              const float* inputLeft, const float* inputRight,
              float* outputLeft, float* outputRight, int numSamples) noexcept
    {
        if constexpr (requires (float* x) { core.processBlock (x, x, x, x, 1); })
        {
            // The inputs of a stretch are taken before any of its outputs are
            // written, so the buffers may alias.
            std::array<float, coefficientPeriod> left, right;

            for (int n = 0; n < numSamples;)
            {
                const auto count = std::min (numSamples - n, coefficientPeriod - updateCounter);

                if (anyRamping)
                {
                    for (int i = 0; i < count; ++i)
                    {
                        advance();

                        if (i == 0 && updateCounter == 0)
                            update (core, settings);

                        left[(size_t) i] = finiteOrZero (inputLeft[n + i]);
                        right[(size_t) i] = finiteOrZero (inputRight[n + i]);
                    }
                }
                else
                {
                    // No ramp moves, so the settings stay as they are for the whole
                    // stretch and the inputs are taken in one sweep.
                    if (updateCounter == 0)
                        update (core, settings);

                    for (int i = 0; i < count; ++i)
                    {
                        left[(size_t) i] = finiteOrZero (inputLeft[n + i]);
                        right[(size_t) i] = finiteOrZero (inputRight[n + i]);
                    }
                }

                updateCounter = (updateCounter + count) % coefficientPeriod;
                core.processBlock (left.data(), right.data(), outputLeft + n, outputRight + n, count);
                n += count;
            }
        }
        else
        {
            for (int n = 0; n < numSamples; ++n)
            {
                advance();

                if (updateCounter == 0)
                    update (core, settings);

                updateCounter = (updateCounter + 1) % coefficientPeriod;

                const auto out = core.processSample (finiteOrZero (inputLeft[n]), finiteOrZero (inputRight[n]));
                outputLeft[n] = out.left;
                outputRight[n] = out.right;
            }
        }
    }

    static float clampSetting (int index, float value, const SettingFallbacks& fallbacks) noexcept;

    static float finiteOrZero (float x) noexcept { return std::isfinite (x) ? x : 0.0f; }

    const ReverbSettings& currentSettings() const noexcept { return settings; }
    bool isPrimed() const noexcept { return primed; }
    int getUpdateCounter() const noexcept { return updateCounter; }

private:
    void advance() noexcept;

    std::array<juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>, ReverbSettings::numFields> smoothers;
    bool primed = false;
    int updateCounter = 0;

    // The ramps' latest outputs; while no ramp moves, they are the targets and the
    // per-sample advance can skip the smoothers.
    ReverbSettings settings;
    bool anyRamping = false;
};

/** The settings' clamp ranges, shared by all engines. */
struct SettingRange
{
    float minimum;
    float maximum;
};

inline constexpr std::array<SettingRange, ReverbSettings::numFields> settingRanges {{
    { 0.2f, 20.0f },       // decay
    { 0.0f, 250.0f },      // predelay
    { 1000.0f, 20000.0f }, // high_freq
    { -24.0f, 0.0f },      // high_shelf
    { 100.0f, 10000.0f },  // bass_freq
    { 0.25f, 4.0f },       // bass_mult
    { 0.0f, 100.0f },      // size
    { 0.0f, 100.0f },      // attack
    { 0.0f, 100.0f },      // early_diff
    { 0.0f, 100.0f },      // late_diff
    { 0.1f, 10.0f },       // mod_rate
    { 0.0f, 100.0f },      // mod_depth
    { 10.0f, 1500.0f },    // low_cut
    { 1000.0f, 20000.0f }, // high_cut
}};

/** The 14 settings of a block, in ReverbSettings order, as the block gave them. */
ReverbSettings settingsFromParams (const EngineParams& params) noexcept;

} // namespace dsp_engines
