#pragma once

#include "DampedDelay.h"
#include "DelayLine.h"
#include "OnePole.h"
#include "ReverbSettings.h"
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

    // Read-only views for tests and diagnostics.
    float diffuserLength (int channel, int index) const noexcept { return diffusers[(size_t) channel][(size_t) index].length; }
    float diffuserGain (int channel, int index) const noexcept { return diffusers[(size_t) channel][(size_t) index].allpassGain; }
    float tankAllpassLength (int line, int stage) const noexcept { return tankAllpasses[(size_t) line][(size_t) stage].length; }
    float tankAllpassGain (int line, int stage) const noexcept { return tankAllpasses[(size_t) line][(size_t) stage].allpassGain; }
    float tankDelayLength (int line, int stage) const noexcept { return tankDelays[(size_t) line][(size_t) stage].length; }
    /** A plain read of a tank delay's line, delay samples back from its latest write. */
    float tankDelayRead (int line, int stage, float delay) const noexcept { return tankDelays[(size_t) line][(size_t) stage].line.read (delay); }

private:
    double sampleRate = 48000.0;
    std::array<DelayLine, 2> preDelayLines;
    std::array<std::array<DampedDelay, numDiffusers>, 2> diffusers;
    std::array<std::array<DampedDelay, 2>, numLines> tankAllpasses;
    std::array<std::array<TankDelay, 2>, numLines> tankDelays;
    std::array<std::array<OnePole, 2>, 4> filters; // input low-pass, input high-pass, high cut, low cut
    std::array<ToneFilter, 2> tone;
    std::array<double, numLines> phases {};
    float preDelay = 0.0f;
    float modDepth = 0.0f;
    float modRate = 0.0f;
};

} // namespace dsp_engines
