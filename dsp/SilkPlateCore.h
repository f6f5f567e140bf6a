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

/** "Modern Silk": a stereo plate of eight damped lines whose ends are mixed by an
    orthonormal Hadamard matrix and fed back, with slowly modulated allpasses in
    every line and sixteen signed output taps. */
class SilkPlateCore
{
public:
    static constexpr int numLines = 8;
    static constexpr int numDiffusers = 6;

    void prepare (double newSampleRate);
    void reset() noexcept;
    void updateCoefficients (const ReverbSettings& s) noexcept;
    StereoSample processSample (float left, float right) noexcept;

    /** The same as processSample on each sample in turn, for the samples between
        two coefficient updates: the tank runs stage by stage over many samples. */
    void processBlock (const float* left, const float* right, float* outLeft, float* outRight, int numSamples) noexcept;

    // Read-only views for tests and diagnostics; stage 0 is A, 1 is B.
    float diffuserLength (int channel, int index) const noexcept { return diffusers.getLength (diffuserLane (channel, index)); }
    float diffuserGain (int channel, int index) const noexcept { return diffusers.getAllpassGain (diffuserLane (channel, index)); }
    float tankAllpassLength (int line, int stage) const noexcept { return tankAllpasses.getLength (tankLane (line, stage)); }
    float tankAllpassGain (int line, int stage) const noexcept { return tankAllpasses.getAllpassGain (tankLane (line, stage)); }
    float tankDelayLength (int line, int stage) const noexcept { return tankDelays.getLength (tankLane (line, stage)); }
    /** A plain read of a tank delay's line, delay samples back from its latest write. */
    float tankDelayRead (int line, int stage, float delay) const noexcept { return tankDelays.read (tankLane (line, stage), delay); }

private:
    static constexpr int maxChunk = (int) DampedDelayBank<1>::maxRun;
    using Tank = DampedDelayBank<2 * numLines>;
    using Lines = std::array<float, numLines>;

    void processChunk (const float* left, const float* right, float* outLeft, float* outRight, size_t count) noexcept;

    static size_t diffuserLane (int channel, int index) noexcept { return (size_t) (channel * numDiffusers + index); }
    static size_t tankLane (int line, int stage) noexcept { return (size_t) (stage * numLines + line); }

    double sampleRate = 48000.0;
    std::array<DelayLine, 2> preDelayLines;
    DampedDelayBank<2 * numDiffusers> diffusers;   // lane: channel × 6 + position in the chain
    Tank tankAllpasses;                            // lane: stage × 8 + line
    Tank tankDelays;                               // lane: stage × 8 + line
    std::array<std::array<OnePole, 2>, 4> filters; // input low-pass, input high-pass, high cut, low cut
    std::array<ToneFilter, 2> tone;
    SineOscillatorBank<numLines> oscillators;
    float preDelay = 0.0f;
    float modDepth = 0.0f;
    float modRate = 0.0f;

    // The output taps' read points, and the settings they and every other
    // coefficient were last worked out for (unchanged settings need no new work).
    std::array<Tank::Tap, 2 * numLines> taps {};
    ReverbSettings appliedSettings;
    bool coefficientsCurrent = false;

    // The core runs a chunk of samples stage by stage. A chunk is never longer than
    // the shortest distance any diffuser or tank read reaches back, so no read
    // needs a sample written within its own chunk.
    int chunkLength = 1;
    // Every buffer holds its lanes one after another, each lane's samples in a row.
    // Each starts on a cache line, so that no vector of a run's samples straddles two.
    using Run = Tank::Run;
    alignas (64) std::array<Run, 2> inputs {};
    alignas (64) Tank::Runs ends {};
    alignas (64) Tank::Runs modulation {};
    alignas (64) Tank::Runs passes {};
    alignas (64) std::array<Run, numLines> mixed {};
    alignas (64) std::array<Run, 2> sums {};
};

} // namespace dsp_engines
