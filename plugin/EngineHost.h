/*
 * Declares the stage that the plug-in processor hands its audio to: a block and a set of engine
 * parameters go in, the mixed result comes back in the same buffer, and the meters are fed on the
 * way. The processor calls prepare() with the sample rate before playback, process() for each
 * block, and reset() on release or after a new state is loaded. Bank choice, fades and mix gains
 * are kept as members, so a ramp can run on across block boundaries.
 */
#pragma once

#include "MeterCapture.h"

#include <EngineParams.h>
#include <ReverbEngine.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <memory>
#include <vector>

/** The processor's DSP core: two banks of the four engines, a 50 ms equal-power
    crossfade into the other bank on every family or mode change, an equal-power
    dry/wet phasor gliding over 20 ms, a 20 ms bypass ramp, and the meter feed. */
class EngineHost
{
public:
    using EngineParams = dsp_engines::EngineParams;

    EngineHost();
    ~EngineHost();

    void prepare (double sampleRate, int blockSize);
    void reset();

    /** Renders the buffer in place. */
    void process (juce::AudioBuffer<float>& buffer, const EngineParams& params, bool bypassed) noexcept;

    MeterCapture& getMeterCapture() noexcept { return meterCapture; }

    static EngineParams sanitiseEngineParams (const EngineParams& params) noexcept;
    static float clampOrDefault (float value, float low, float high, float fallback) noexcept;

    // Read-outs for tests and benchmarks.
    bool isCrossfading() const noexcept { return crossfading; }
    int getActiveBank() const noexcept { return activeBank; }
    int getCurrentCategory() const noexcept { return currentCategory; }
    int getCrossfadeLength() const noexcept { return crossfadeLength; }
    int getMixRampLength() const noexcept { return mixRampLength; }
    double getDryGain() const noexcept { return dryGain; }
    double getWetGain() const noexcept { return wetGain; }
    double getBypassGain() const noexcept { return bypassGain; }

private:
    void setMixTarget (float mixPercent) noexcept;
    void advanceMixRamp() noexcept;
    void snapMixToTarget() noexcept;
    void renderChunk (juce::AudioBuffer<float>& buffer, int start, int length, bool bypassed, bool metering) noexcept;

    // The engines lie bank by bank, so bank 1 with category 2 is slot 6. Nothing is checked here:
    // bank must be 0 or 1, category 0 to 3, and the slot must already hold an engine.
    dsp_engines::ReverbEngine& engineAt (int bank, int category) noexcept { return *engines[(size_t) (bank * 4 + category)]; }

    MeterCapture meterCapture;
    double hostSampleRate = 48000.0;
    int maxBlockSize = 0;
    double bypassGain = 0.0;
    double bypassStep = 0.0;
    std::array<std::unique_ptr<dsp_engines::ReverbEngine>, 8> engines;
    int activeBank = 0;
    // -1 matches none of the categories 0 to 3 and must not reach engineAt().
    int currentCategory = -1;
    int currentMode = -1;
    bool crossfading = false;
    int fadingCategory = 0;
    int fadingBank = 0;
    EngineParams currentParams;
    EngineParams previousParams;
    int crossfadeLength = 0;
    int crossfadePosition = 0;
    std::vector<float> fadeOutCurve, fadeInCurve;
    bool mixInitialised = false;
    float mixTarget = 1.0f;
    int mixRampLength = 1;
    int mixStepsLeft = 0;
    double mixAngle = 0.0;
    double mixAngleStep = 0.0;
    double dryGain = 0.0;
    double wetGain = 1.0;
    // A rotation by zero: cosine 1 and sine 0 would leave the gains as they are.
    double stepCos = 1.0;
    double stepSin = 0.0;
    std::vector<float> dryLeft, dryRight, wetLeft, wetRight, fadingWetLeft, fadingWetRight;
};
