#pragma once

#include "BlockDelayLine.h"
#include "CoefficientRamps.h"
#include "DelayLineBank.h"
#include "GoldenAngleLfo.h"
#include "ReverbSettings.h"

#include <array>
#include <cstddef>

namespace dsp_engines
{

/** The chamber family's algorithm, "Velvet Chamber" and "Stone Chamber": a band-
    limited input, twelve early taps over both channels, an attack layer that every
    network line reads at its own delay, and a 12-line feedback delay network mixed
    by a cosine-transform matrix. Nearly every coefficient glides over the 32
    samples of a coefficient period, so even the delay lengths slide smoothly when
    the size moves. The stone flag picks the harder, brighter room.

    While nothing glides, the input side (pre-delay, early taps, diffusers, attack
    reads) runs over whole blocks; while something does, the core steps one sample
    at a time with the gliding values. Both give the same output. */
class ChamberCore
{
public:
    static constexpr int numLines = 12;
    static constexpr int numTaps = 12;
    static constexpr int numDiffusers = 4;
    static constexpr int maxBlock = BlockDelayLine::maxBlock;

    void prepare (double newSampleRate);
    void reset() noexcept;
    void updateCoefficients (const ReverbSettings& s, int stone) noexcept;
    StereoSample processSample (float inL, float inR) noexcept;

    /** n samples (at most maxBlock) of one coefficient period at once: the same
        output as n calls of processSample. */
    void processBlock (const float* inL, const float* inR, float* outL, float* outR, int n) noexcept;

    /** Where each gliding coefficient sits among the core's ramps. Lines and taps
        count from 0; a diffuser allpass is [stage × 4 + chain], chains 0 and 1 the
        early ones of each channel, 2 and 3 the late ones. */
    struct Ramp
    {
        static constexpr size_t predelaySamples = 0, earlyGain = 1, lateGain = 2, inputGain = 3,
                                modDepthSamples = 4, lfoIncrement = 5;
        static constexpr size_t fdnLengths = 6;                  // [line]
        static constexpr size_t attackTapDelays = fdnLengths + 12; // [line]
        static constexpr size_t earlyTapDelays = attackTapDelays + 12; // [channel × 12 + tap]

        // Decay filters: five coefficients each, one block of lanes per coefficient.
        static constexpr size_t gain = 0, bassGain = 1, hfRatio = 2, bassCoef = 3, dampCoef = 4;
        static constexpr size_t fdnFilters = earlyTapDelays + 24;    // [coefficient × 12 + line]
        static constexpr size_t fdnAllpassLengths = fdnFilters + 60;  // [line]
        static constexpr size_t fdnAllpassGains = fdnAllpassLengths + 12;
        static constexpr size_t fdnAllpassFilters = fdnAllpassGains + 12; // [coefficient × 12 + line]
        static constexpr size_t diffuserLengths = fdnAllpassFilters + 60; // [allpass]
        static constexpr size_t diffuserGains = diffuserLengths + 16;
        static constexpr size_t diffuserFilters = diffuserGains + 16;     // [coefficient × 16 + allpass]

        // One-pole coefficients, [channel].
        static constexpr size_t inputHighPass = diffuserFilters + 80, inputLowPass = inputHighPass + 2,
                                earlyDamping = inputLowPass + 2, lowCutFilter = earlyDamping + 2,
                                highCutFilter = lowCutFilter + 2;

        // The output equalisers: five one-pole coefficients and two shelves, [channel].
        static constexpr size_t tone240 = highCutFilter + 2, tone550 = tone240 + 2, tone1600 = tone550 + 2,
                                toneBass = tone1600 + 2, toneHigh = toneBass + 2, lowShelf = toneHigh + 2,
                                highShelf = lowShelf + 2;

        static constexpr size_t count = highShelf + 2;
    };

    /** The five coefficients of a decay filter for a path of `seconds`. */
    struct DecayCoefficients
    {
        float gain, bassGain, hfRatio, bassCoef, dampCoef;
    };

    /** What the decay filters of one set of settings share, whatever their path. */
    struct DecayRule
    {
        float bassFactor, bassDivisor, trebleScale, bassCoef, dampCoef;
    };

    static DecayRule decayRule (double sampleRate, const ReverbSettings& s, int stone) noexcept;
    static DecayCoefficients decayCoefficients (float seconds, const ReverbSettings& s, const DecayRule& rule) noexcept;
    static DecayCoefficients decayCoefficients (double sampleRate, float seconds, const ReverbSettings& s, int stone) noexcept;

    /** The equaliser's seven coefficients: the five one-poles, then the two shelves. */
    static std::array<float, 7> toneCoefficients (double sampleRate, const ReverbSettings& s) noexcept;

    static float cutoff (double sampleRate, float frequency) noexcept;

    /** Sets the glide targets of the decay filter of lane `lane` among `lanes` of
        the filters at ramp `filters`, for a path of `seconds`. */
    void updateDecayCoefficients (size_t filters, size_t lanes, size_t lane, float seconds,
                                  const ReverbSettings& s, const DecayRule& rule) noexcept;

    /** Sets the glide targets of a channel's output equaliser. */
    void updateToneCoefficients (size_t channel, const ReverbSettings& s) noexcept;

    // Read-outs for tests.
    using Matrix = std::array<std::array<float, numLines>, numLines>;
    const Matrix& getMixMatrix() const noexcept { return mixMatrix; }
    const std::array<float, numTaps>& getTapGains() const noexcept { return tapGains; }
    float value (size_t ramp) const noexcept { return ramps.values()[ramp]; }
    bool isGliding() const noexcept { return ramps.isMoving(); }

private:
    void cacheTaps() noexcept;
    void runStretch (const float* inL, const float* inR, float* outL, float* outR, int n) noexcept;
    void runDiffusers (std::array<std::array<float, maxBlock>, 4>& chains, int n) noexcept;
    StereoSample glidingStep (float inL, float inR) noexcept;
    StereoSample networkStep (const std::array<float, numLines>& injection) noexcept;
    float processTone (size_t channel, float x) noexcept;

    double sampleRate = 48000.0;
    double lfoPhase = 0.0;
    Matrix mixMatrix {};
    Matrix mixColumns {}; // the same, transposed, so the product runs along contiguous columns
    std::array<float, numTaps> tapGains {};

    std::array<BlockDelayLine, 2> predelayLines;
    std::array<BlockDelayLine, 2> sourceLines; // the pre-delayed input, read by the early taps and the late allpasses
    std::array<BlockDelayLine, 2> attackLines; // the late-diffused input, read by the network's injection
    std::array<BlockDelayLine, 16> diffuserLines; // [stage × 4 + chain]
    DelayLineBank<numLines> fdnLines;
    DelayLineBank<numLines> fdnAllpassLines;

    CoefficientRamps<Ramp::count> ramps;

    // Filter states: one-poles [channel], decay filters per lane.
    std::array<float, 2> highPassState {}, lowPassState {}, earlyDampingState {}, lowCutState {}, highCutState {};
    std::array<std::array<float, 2>, 5> toneStates {};
    std::array<float, numLines> fdnBassState {}, fdnDampState {}, fdnAllpassBassState {}, fdnAllpassDampState {};
    std::array<float, 16> diffuserBassState {}, diffuserDampState {};

    // The reads of the input side, split once while the coefficients hold still.
    using Tap = BlockDelayLine::Tap;
    Tap predelayTap, newestTap;
    std::array<std::array<Tap, numTaps>, 2> earlyTaps {};
    std::array<Tap, numLines> attackTaps {};
    std::array<Tap, 16> diffuserLoops {};
    DelayLineBank<numLines>::Taps fdnAllpassLoops;
    int shortestLoop = 1;

    GoldenAngleLfo<numLines> lfo;

    // The settings and flag of the last update, and whether it started a glide:
    // the same settings after a period without glide change nothing.
    ReverbSettings lastSettings;
    int lastFlag = -1;
    bool lastGlided = true;
};

} // namespace dsp_engines
