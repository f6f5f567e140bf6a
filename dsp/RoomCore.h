#pragma once

#include "DelayLine.h"
#include "OnePole.h"
#include "ReverbSettings.h"
#include "RoomAllpass.h"
#include "RoomDampingFilter.h"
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
    live flag picks the bigger, brighter room and its longer network. */
class RoomCore
{
public:
    static constexpr int numTaps = 48;
    static constexpr int numLines = 16;
    static constexpr int numDiffusers = 3;

    void prepare (double newSampleRate);
    void reset() noexcept;
    void updateCoefficients (const ReverbSettings& s, int live) noexcept;
    StereoSample processSample (float inL, float inR) noexcept;

    // Read-outs for tests.
    const std::array<EarlyReflectionTap, numTaps>& getTaps (int output) const noexcept { return taps[(size_t) output]; }
    const std::array<float, numLines>& getFdnLengths() const noexcept { return fdnLengths; }
    const RoomAllpass& getFdnAllpass (int line) const noexcept { return fdnAllpasses[(size_t) line]; }
    const RoomAllpass& getEarlyAllpass (int channel, int index) const noexcept { return earlyAllpasses[(size_t) channel][(size_t) index]; }
    const RoomAllpass& getLateAllpass (int channel, int index) const noexcept { return lateAllpasses[(size_t) channel][(size_t) index]; }
    const RoomDampingFilter& getFdnFilter (int line) const noexcept { return fdnFilters[(size_t) line]; }
    float getEarlyDampingCoef() const noexcept { return earlyDamping[0].coef; }
    float getInputGain() const noexcept { return inputGain; }
    float getAttackSamples() const noexcept { return attackSamples; }
    float getEarlyGain() const noexcept { return earlyGain; }
    float getLateGain() const noexcept { return lateGain; }
    int getPredelayCapacity() const noexcept { return predelayLines[0].getMaxDelay(); }
    int getTapTableBuilds() const noexcept { return tapTableBuilds; }

private:
    void computeEarlyReflections (float size, int live) noexcept;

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

    std::array<DelayLine, 2> predelayLines;
    std::array<DelayLine, 2> sourceLines;
    std::array<DelayLine, 2> attackLines;
    std::array<std::array<EarlyReflectionTap, numTaps>, 2> taps;
    std::array<std::array<RoomAllpass, numDiffusers>, 2> earlyAllpasses;
    std::array<std::array<RoomAllpass, numDiffusers>, 2> lateAllpasses;
    std::array<DelayLine, numLines> fdnLines;
    std::array<RoomAllpass, numLines> fdnAllpasses;
    std::array<RoomDampingFilter, numLines> fdnFilters;
    std::array<float, numLines> fdnLengths {};
    std::array<OnePole, 2> dcBlock;
    std::array<OnePole, 2> lowCutFilter;
    std::array<OnePole, 2> highCutFilter;
    std::array<OnePole, 2> earlyDamping;
    std::array<ToneFilter, 2> tone;

    int tapTableBuilds = 0; // counts rebuilds, so tests can see when the table is kept
};

} // namespace dsp_engines
