#pragma once

#include "BlockDelayLine.h"
#include "DelayLineBank.h"
#include "GoldenAngleLfo.h"
#include "OnePole.h"
#include "ReverbSettings.h"
#include "RoomAllpassBank.h"
#include "RoomDampingFilter.h"
#include "RoomDiffusers.h"
#include "ToneFilter.h"

#include <array>
#include <cstdint>

namespace dsp_engines
{

/** One early reflection: a weighted read of one input's source line. */
struct EarlyReflectionTap
{
    float delay = 1.0f; // samples after the direct path
    float gain = 0.0f;
    int64_t source = 0; // 0: left input, 1: right input
};

/** The room family's algorithm, "Studio Room" and "Live Room": image-source early
    reflections of a rectangular room, an attack layer of diffused input read over
    an attack window, and a 16-line feedback delay network for the late tail. The
    live flag picks the bigger, brighter room and its longer network.

    Lines that are written together live in banks (DelayLineBank), so each step of
    the network or of the diffusers runs over all its lanes at once. */
class RoomCore
{
public:
    static constexpr int numTaps = 48;
    static constexpr int tapsPerSource = 24; // the table holds the left source's taps first
    static constexpr int numLines = 16;
    static constexpr int numDiffusers = 3;

    void prepare (double newSampleRate);
    void reset() noexcept;
    void updateCoefficients (const ReverbSettings& s, int live) noexcept;
    StereoSample processSample (float inL, float inR) noexcept;

    /** n samples (at most maxBlock) of one coefficient period at once: the same
        output as n calls of processSample. */
    void processBlock (const float* inL, const float* inR, float* outL, float* outR, int n) noexcept;

    static constexpr int maxBlock = BlockDelayLine::maxBlock;

    // Read-outs for tests.
    const std::array<EarlyReflectionTap, numTaps>& getTaps (int output) const noexcept { return taps[(size_t) output]; }
    const std::array<float, numLines>& getFdnLengths() const noexcept { return fdnLengths; }
    RoomDampingFilter getFdnFilter (int line) const noexcept { return fdnFilters.lane ((size_t) line); }
    float getFdnAllpassLength (int line) const noexcept { return fdnAllpasses.length[(size_t) line]; }
    float getFdnAllpassGain (int line) const noexcept { return fdnAllpasses.allpassGain[(size_t) line]; }
    float getEarlyAllpassLength (int channel, int index) const noexcept { return diffusers.length ((size_t) index, earlyLane (channel)); }
    float getEarlyAllpassGain (int channel, int index) const noexcept { return diffusers.gain ((size_t) index, earlyLane (channel)); }
    float getLateAllpassLength (int channel, int index) const noexcept { return diffusers.length ((size_t) index, lateLane (channel)); }
    float getLateAllpassGain (int channel, int index) const noexcept { return diffusers.gain ((size_t) index, lateLane (channel)); }
    float getEarlyDampingCoef() const noexcept { return earlyDamping[0].coef; }
    float getInputGain() const noexcept { return inputGain; }
    float getAttackSamples() const noexcept { return attackSamples; }
    float getEarlyGain() const noexcept { return earlyGain; }
    float getLateGain() const noexcept { return lateGain; }
    int getPredelayCapacity() const noexcept { return predelayLines[0].getMaxDelay(); }
    int getTapTableBuilds() const noexcept { return tapTableBuilds; }

private:
    void computeEarlyReflections (float size, int live) noexcept;

    /** One sample of the feedback network, fed by the attack layer; what each
        line gives out goes to lineOut[line][k]. */
    void networkStep (float attackLeft, float attackRight, std::array<std::array<float, maxBlock>, numLines>& lineOut, size_t k) noexcept;

    // The diffuser stages run the early and late chains of both channels as lanes.
    static constexpr size_t earlyLane (int channel) noexcept { return (size_t) channel; }
    static constexpr size_t lateLane (int channel) noexcept { return 2 + (size_t) channel; }

    double sampleRate = 48000.0;
    double lfoPhase = 0.0;
    double lfoIncrement = 0.0;
    float lastSize = -1.0f;
    float predelaySamples = 0.0f;
    float attackSamples = 1.0f;
    float modDepthSamples = 0.0f;
    float earlyGain = 0.5f;
    float lateGain = 1.0f;
    float inputGain = 0.3f;
    int lastLive = -1;

    std::array<BlockDelayLine, 2> predelayLines;
    std::array<BlockDelayLine, 2> sourceLines; // the pre-delayed input, read by the taps and the late diffusers
    std::array<BlockDelayLine, 2> attackLines; // the late-diffused input, read by the attack taps
    std::array<std::array<EarlyReflectionTap, numTaps>, 2> taps;

    // The early diffusers (chains 0, 1) and the late ones (chains 2, 3).
    RoomDiffusers diffusers;

    DelayLineBank<numLines> fdnLines;
    RoomAllpassBank<numLines> fdnAllpasses;
    RoomDampingBank<numLines> fdnFilters;
    std::array<float, numLines> fdnLengths {};
    std::array<OnePole, 2> dcBlock;
    std::array<OnePole, 2> lowCutFilter;
    std::array<OnePole, 2> highCutFilter;
    std::array<OnePole, 2> earlyDamping;
    std::array<ToneFilter, 2> tone;

    // Read positions that stay put between updates, split once.
    using Tap = BlockDelayLine::Tap;
    std::array<std::array<Tap, numTaps>, 2> tapReads {}; // per ear, in table order
    std::array<std::array<float, numTaps>, 2> tapGains {};
    Tap predelayTap;
    std::array<Tap, 4> attackTaps {}; // the four looks into the attack layer
    Tap newestTap;                     // read (0): the value just written

    GoldenAngleLfo<numLines> lfo;

    // The settings of the last update: the same settings give the same
    // coefficients, so an update that changes nothing is skipped.
    ReverbSettings lastSettings;
    int lastFlag = -1;

    int tapTableBuilds = 0; // counts rebuilds, so tests can see when the table is kept
};

} // namespace dsp_engines
