/*
 * Turns a stereo or mono buffer into reverb by running one of four engines on it, blending dry and
 * wet signal, and metering the result when asked. Settings are bounded once per block, then the
 * block is cut into chunks that fit the scratch buffers and end where a crossfade ends. Two banks
 * of the same engines let an old and a new algorithm sound together while one fades into the
 * other. The preparation step sizes the buffers and curves and clears the running state, so it has
 * to come before any audio.
 */
#include "EngineHost.h"

#include <ChamberEngine.h>
#include <HallEngine.h>
#include <PlateEngine.h>
#include <RoomEngine.h>

#include <cmath>

namespace
{
    constexpr double halfPi = 1.57079632679489661923;
}

EngineHost::EngineHost()
{
    currentParams = previousParams = sanitiseEngineParams (EngineParams {});

    for (int bank = 0; bank < 2; ++bank)
    {
        // Bank 0 fills slots 0 to 3 and bank 1 slots 4 to 7, in the same order, so a mode change
        // within one category can also fade between two separate instances.
        engines[(size_t) (bank * 4 + 0)] = std::make_unique<dsp_engines::PlateEngine>();
        engines[(size_t) (bank * 4 + 1)] = std::make_unique<dsp_engines::RoomEngine>();
        engines[(size_t) (bank * 4 + 2)] = std::make_unique<dsp_engines::HallEngine>();
        engines[(size_t) (bank * 4 + 3)] = std::make_unique<dsp_engines::ChamberEngine>();
    }
}

EngineHost::~EngineHost() = default;

float EngineHost::clampOrDefault (float value, float low, float high, float fallback) noexcept
{
    // Tested before the clamp because NaN fails every comparison and would pass through jlimit
    // unchanged. An infinity also gets the fallback, not the nearer limit.
    if (! std::isfinite (value))
        return fallback;
    return juce::jlimit (low, high, value);
}

EngineHost::EngineParams EngineHost::sanitiseEngineParams (const EngineParams& p) noexcept
{
    EngineParams s;
    s.category = juce::jlimit (0, 3, p.category);
    s.mode = juce::jlimit (0, 2, p.mode);
    s.decay = clampOrDefault (p.decay, 0.2f, 20.0f, 2.5f);
    s.predelay = clampOrDefault (p.predelay, 0.0f, 250.0f, 10.0f);
    s.mix = clampOrDefault (p.mix, 0.0f, 100.0f, 100.0f);
    s.high_freq = clampOrDefault (p.high_freq, 1000.0f, 20000.0f, 6000.0f);
    s.high_shelf = clampOrDefault (p.high_shelf, -24.0f, 0.0f, -12.0f);
    s.bass_freq = clampOrDefault (p.bass_freq, 100.0f, 10000.0f, 300.0f);
    s.bass_mult = clampOrDefault (p.bass_mult, 0.25f, 4.0f, 1.0f);
    s.size = clampOrDefault (p.size, 0.0f, 100.0f, 100.0f);
    s.attack = clampOrDefault (p.attack, 0.0f, 100.0f, 0.0f);
    s.early_diff = clampOrDefault (p.early_diff, 0.0f, 100.0f, 100.0f);
    s.late_diff = clampOrDefault (p.late_diff, 0.0f, 100.0f, 100.0f);
    s.mod_rate = clampOrDefault (p.mod_rate, 0.1f, 10.0f, 0.5f);
    s.mod_depth = clampOrDefault (p.mod_depth, 0.0f, 100.0f, 20.0f);
    s.low_cut = clampOrDefault (p.low_cut, 10.0f, 1500.0f, 20.0f);
    s.high_cut = clampOrDefault (p.high_cut, 1000.0f, 20000.0f, 10000.0f);
    return s;
}

void EngineHost::prepare (double sampleRate, int blockSize)
{
    hostSampleRate = (std::isfinite (sampleRate) && sampleRate > 0.0) ? sampleRate : 48000.0;
    maxBlockSize = std::max (1, blockSize);
    // Bypass takes 20 ms from end to end: at 48 kHz the step is 1/960 per sample.
    bypassStep = 1.0 / std::max (1.0, 0.02 * hostSampleRate);

    meterCapture.prepare (hostSampleRate);

    for (auto* scratch : { &dryLeft, &dryRight, &wetLeft, &wetRight, &fadingWetLeft, &fadingWetRight })
        scratch->assign ((size_t) maxBlockSize, 0.0f);

    // 50 ms, or 2400 samples at 48 kHz. At least 2, since the curve below divides by the length
    // minus one.
    crossfadeLength = std::max (2, (int) (0.05 * hostSampleRate));
    fadeOutCurve.resize ((size_t) crossfadeLength);
    fadeInCurve.resize ((size_t) crossfadeLength);

    for (int i = 0; i < crossfadeLength; ++i)
    {
        // A quarter circle gives an equal-power fade: the squares of both gains sum to 1, and
        // halfway each is about 0.707.
        const double a = i * halfPi / (crossfadeLength - 1);
        fadeOutCurve[(size_t) i] = (float) std::cos (a);
        fadeInCurve[(size_t) i] = (float) std::sin (a);
    }

    // The cosine of a rounded half pi is tiny but not zero, so the ends are pinned to exact
    // silence.
    fadeOutCurve.back() = 0.0f;
    fadeInCurve.front() = 0.0f;

    mixRampLength = std::max (1, (int) (0.02 * hostSampleRate));

    for (auto& engine : engines)
        engine->prepare (hostSampleRate, maxBlockSize);

    reset();
}

void EngineHost::reset()
{
    for (auto& engine : engines)
        engine->reset();

    crossfading = false;
    crossfadePosition = 0;
    activeBank = 0;
    // Makes the next mix value apply at once instead of ramping from a stale one.
    mixInitialised = false;
    mixStepsLeft = 0;
    bypassGain = 0.0;
    // A negative category tells process() to adopt the next requested engine directly, without a
    // crossfade.
    currentCategory = currentMode = -1;
    meterCapture.reset();
}

void EngineHost::snapMixToTarget() noexcept
{
    mixAngle = mixTarget * halfPi;
    // The ends are set to exact zeros so that a fully wet or fully dry mix carries no residue of
    // the other signal. At 50 % the angle is a quarter pi and both gains are about 0.707.
    dryGain = mixTarget >= 1.0f ? 0.0 : std::cos (mixAngle);
    wetGain = mixTarget <= 0.0f ? 0.0 : std::sin (mixAngle);
}

void EngineHost::setMixTarget (float mixPercent) noexcept
{
    const float t = mixPercent / 100.0f;

    if (! mixInitialised)
    {
        mixInitialised = true;
        mixTarget = t;
        snapMixToTarget();
        return;
    }

    // An unchanged target leaves a running ramp alone; restarting it on each block would keep
    // stretching it.
    if (std::abs (t - mixTarget) < 1e-7f)
        return;

    mixTarget = t;
    mixStepsLeft = mixRampLength;
    // Starts from the present angle, so a new target in mid-ramp causes no jump. From 0 to 100 %
    // at 48 kHz the step is 1.5708 / 960, about 0.00164 radians.
    mixAngleStep = (t * halfPi - mixAngle) / mixRampLength;
    stepCos = std::cos (mixAngleStep);
    stepSin = std::sin (mixAngleStep);
}

void EngineHost::advanceMixRamp() noexcept
{
    if (mixStepsLeft <= 0)
        return;

    --mixStepsLeft;
    mixAngle += mixAngleStep;

    // Rotates the gain pair by one step with the angle-sum formulas, which spares a sine and
    // cosine per sample. Both old values are saved first because each new gain needs them.
    const auto dry = dryGain, wet = wetGain;
    dryGain = stepCos * dry - stepSin * wet;
    wetGain = dry * stepSin + stepCos * wet;

    // Landing on the computed target drops the rounding error gathered over the ramp.
    if (mixStepsLeft == 0)
        snapMixToTarget();
}

void EngineHost::process (juce::AudioBuffer<float>& buffer, const EngineParams& params, bool bypassed) noexcept
{
    const int numSamples = buffer.getNumSamples();

    if (numSamples <= 0 || buffer.getNumChannels() <= 0 || maxBlockSize <= 0)
        return;

    const auto local = sanitiseEngineParams (params);
    setMixTarget (local.mix);

    const bool metering = meterCapture.isEnabled();

    for (int start = 0; start < numSamples;)
    {
        if (currentCategory < 0)
        {
            currentCategory = local.category;
            currentMode = local.mode;
        }
        else if (! crossfading && (local.category != currentCategory || local.mode != currentMode))
        {
            // Taken before currentParams is overwritten, so the outgoing engine finishes its fade
            // with the settings it last used. A change requested during a fade waits until that
            // fade is over.
            previousParams = currentParams;
            fadingCategory = currentCategory;
            fadingBank = activeBank;
            crossfadePosition = 0;
            crossfading = true;
            activeBank = 1 - activeBank;
            currentCategory = local.category;
            currentMode = local.mode;
        }

        currentParams = local;
        // In mid-fade the request may name yet another engine; the incoming one keeps its own
        // category and mode while the other settings follow the request.
        currentParams.category = currentCategory;
        currentParams.mode = currentMode;

        int length = std::min (numSamples - start, maxBlockSize);
        // Keeps the curve index in range and lets a waiting change start right after the fade.
        // With 512-sample blocks and a 2400-sample fade, the fifth block splits into 352 and 160.
        if (crossfading)
            length = std::min (length, crossfadeLength - crossfadePosition);

        renderChunk (buffer, start, length, bypassed, metering);
        start += length;
    }
}

void EngineHost::renderChunk (juce::AudioBuffer<float>& buffer, int start, int length, bool bypassed, bool metering) noexcept
{
    const int numChannels = buffer.getNumChannels();
    const float* inLeft = buffer.getReadPointer (0, start);
    const float* inRight = buffer.getReadPointer (numChannels >= 2 ? 1 : 0, start);

    for (int i = 0; i < length; ++i)
    {
        // The input is copied because the output overwrites the same buffer, and non-finite
        // samples become silence before they can enter an engine's feedback. A mono buffer feeds
        // channel 0 to both sides.
        dryLeft[(size_t) i] = std::isfinite (inLeft[i]) ? inLeft[i] : 0.0f;
        dryRight[(size_t) i] = std::isfinite (inRight[i]) ? inRight[i] : 0.0f;
    }

    engineAt (activeBank, currentCategory)
        .process (dryLeft.data(), dryRight.data(), wetLeft.data(), wetRight.data(), length, currentParams);

    if (crossfading)
    {
        auto& outgoing = engineAt (fadingBank, fadingCategory);
        outgoing.process (dryLeft.data(), dryRight.data(), fadingWetLeft.data(), fadingWetRight.data(), length, previousParams);

        for (int i = 0; i < length; ++i)
        {
            const auto p = (size_t) crossfadePosition++;
            wetLeft[(size_t) i] = fadingWetLeft[(size_t) i] * fadeOutCurve[p] + wetLeft[(size_t) i] * fadeInCurve[p];
            wetRight[(size_t) i] = fadingWetRight[(size_t) i] * fadeOutCurve[p] + wetRight[(size_t) i] * fadeInCurve[p];
        }

        if (crossfadePosition >= crossfadeLength)
        {
            crossfading = false;
            // The next switch goes back to this bank, so its engine is reset now that it has faded
            // out.
            outgoing.reset();
        }
    }

    float* outLeftChannel = buffer.getWritePointer (0, start);
    float* outRightChannel = numChannels >= 2 ? buffer.getWritePointer (1, start) : nullptr;

    // While the mix holds and bypass is fully off, every sample takes the same two
    // gains: the loop below without its per-sample ramp steps.
    if (mixStepsLeft <= 0 && ! bypassed && bypassGain == 0.0)
    {
        const auto d = (float) dryGain;
        const auto w = (float) wetGain;

        if (outRightChannel != nullptr)
        {
            for (int i = 0; i < length; ++i)
            {
                const auto n = (size_t) i;
                outLeftChannel[i] = w * wetLeft[n] + d * dryLeft[n];
                outRightChannel[i] = w * wetRight[n] + d * dryRight[n];
            }

            if (metering)
                for (int i = 0; i < length; ++i)
                {
                    const auto n = (size_t) i;
                    meterCapture.addSample (dryLeft[n], dryRight[n], wetLeft[n], wetRight[n], outLeftChannel[i], outRightChannel[i]);
                }
        }
        else
        {
            for (int i = 0; i < length; ++i)
            {
                const auto n = (size_t) i;
                const auto outLeft = w * wetLeft[n] + d * dryLeft[n];
                const auto outRight = w * wetRight[n] + d * dryRight[n];
                // Mono output is the average of both sides, and the meter then receives it as left
                // and right alike.
                outLeftChannel[i] = (outRight + outLeft) * 0.5f;
            }

            if (metering)
                for (int i = 0; i < length; ++i)
                {
                    const auto n = (size_t) i;
                    meterCapture.addSample (dryLeft[n], dryRight[n], wetLeft[n], wetRight[n], outLeftChannel[i], outLeftChannel[i]);
                }
        }

        return;
    }

    for (int i = 0; i < length; ++i)
    {
        const auto n = (size_t) i;
        // Advances before the gains are read, so the last step of the ramp already plays at the
        // exact target.
        advanceMixRamp();

        const auto d = (float) dryGain;
        const auto w = (float) wetGain;
        auto outLeft = w * wetLeft[n] + d * dryLeft[n];
        auto outRight = w * wetRight[n] + d * dryRight[n];

        // Clamping brings the gain to exactly 0, which the shortcut above tests for. The engines
        // keep running during bypass.
        bypassGain = bypassed ? std::min (1.0, bypassGain + bypassStep) : std::max (0.0, bypassGain - bypassStep);

        if (bypassGain > 0.0)
        {
            const auto g = (float) bypassGain;
            // Bypass fades linearly from the finished mix to the dry signal, so at a gain of 1 the
            // mix setting no longer matters.
            outLeft = g * dryLeft[n] + (1.0f - g) * outLeft;
            outRight = g * dryRight[n] + (1.0f - g) * outRight;
        }

        if (outRightChannel != nullptr)
        {
            outLeftChannel[i] = outLeft;
            outRightChannel[i] = outRight;

            if (metering)
                meterCapture.addSample (dryLeft[n], dryRight[n], wetLeft[n], wetRight[n], outLeft, outRight);
        }
        else
        {
            const auto mono = (outRight + outLeft) * 0.5f;
            outLeftChannel[i] = mono;

            if (metering)
                meterCapture.addSample (dryLeft[n], dryRight[n], wetLeft[n], wetRight[n], mono, mono);
        }
    }
}
