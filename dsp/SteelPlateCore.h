#pragma once

#include "DampedDelayBank.h"
#include "DampingFilter.h"
#include "DelayLine.h"
#include "OnePole.h"
#include "ReverbSettings.h"
#include "SineOscillatorBank.h"
#include "ToneFilter.h"

#include <array>

namespace dsp_engines
{

/** "Classic Steel": the classic two-half plate tank, each half feeding the other
    in a figure-eight loop, with a stronger low cut per pass than the silk plate. */
class SteelPlateCore
{
public:
    static constexpr int numHalves = 2;
    static constexpr int numDiffusers = 6;

    void prepare (double newSampleRate);
    void reset() noexcept;
    void updateCoefficients (const ReverbSettings& s) noexcept;
    StereoSample processSample (float left, float right) noexcept;

    /** The same as processSample on each sample in turn, for the samples between
        two coefficient updates: the core runs stage by stage over many samples. */
    void processBlock (const float* left, const float* right, float* outLeft, float* outRight, int numSamples) noexcept;

    // Read-only views for tests and diagnostics; stage 0 is A, 1 is B.
    float diffuserLength (int channel, int index) const noexcept { return diffusers.getLength (diffuserLane (channel, index)); }
    float diffuserGain (int channel, int index) const noexcept { return diffusers.getAllpassGain (diffuserLane (channel, index)); }
    float tankAllpassLength (int half, int stage) const noexcept { return tankAllpasses.getLength (tankLane (half, stage)); }
    float tankAllpassGain (int half, int stage) const noexcept { return tankAllpasses.getAllpassGain (tankLane (half, stage)); }
    float tankDelayLength (int half, int stage) const noexcept { return tankDelays.getLength (tankLane (half, stage)); }
    /** A plain read of a tank delay's line, delay samples back from its latest write. */
    float tankDelayRead (int half, int stage, float delay) const noexcept { return tankDelays.read (tankLane (half, stage), delay); }

private:
    static constexpr int maxChunk = (int) DampedDelayBank<1>::maxRun;
    using Tank = DampedDelayBank<2 * numHalves>;
    static constexpr int numTaps = 7;

    void processChunk (const float* left, const float* right, float* outLeft, float* outRight, size_t count) noexcept;

    static size_t diffuserLane (int channel, int index) noexcept { return (size_t) (channel * numDiffusers + index); }
    static size_t tankLane (int half, int stage) noexcept { return (size_t) (stage * numHalves + half); }

    double sampleRate = 48000.0;
    std::array<DelayLine, 2> preDelayLines;
    DampedDelayBank<2 * numDiffusers> diffusers;   // lane: channel × 6 + position in the chain
    Tank tankAllpasses;                            // lane: stage × 2 + half
    Tank tankDelays;                               // lane: stage × 2 + half
    std::array<std::array<OnePole, 2>, 4> filters; // input low-pass, input high-pass, high cut, low cut
    std::array<ToneFilter, 2> tone;
    SineOscillatorBank<numHalves> oscillators;
    float preDelay = 0.0f;
    float modDepth = 0.0f;
    float modRate = 0.0f;

    // The output taps' read points, and the settings they and every other
    // coefficient were last worked out for (unchanged settings need no new work).
    std::array<Tank::Tap, numTaps> taps {};
    ReverbSettings appliedSettings;
    bool coefficientsCurrent = false;

    // The core runs a chunk of samples stage by stage. A chunk is never longer than
    // the shortest distance any diffuser or tank read reaches back, so no read
    // needs a sample written within its own chunk.
    int chunkLength = 1;
    std::array<Tank::Run, 2> inputs {}; // each channel's samples in a row
    Tank::Runs ends {}, modulation {}, passes {};
};

} // namespace dsp_engines
