#pragma once

#include "DampedDelay.h"
#include "DelayLine.h"
#include "OnePole.h"
#include "ReverbSettings.h"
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

    // Read-only views for tests and diagnostics.
    float diffuserLength (int channel, int index) const noexcept { return diffusers[(size_t) channel][(size_t) index].length; }
    float diffuserGain (int channel, int index) const noexcept { return diffusers[(size_t) channel][(size_t) index].allpassGain; }
    float tankAllpassLength (int half, int stage) const noexcept { return tankAllpasses[(size_t) half][(size_t) stage].length; }
    float tankAllpassGain (int half, int stage) const noexcept { return tankAllpasses[(size_t) half][(size_t) stage].allpassGain; }
    float tankDelayLength (int half, int stage) const noexcept { return tankDelays[(size_t) half][(size_t) stage].length; }
    /** A plain read of a tank delay's line, delay samples back from its latest write. */
    float tankDelayRead (int half, int stage, float delay) const noexcept { return tankDelays[(size_t) half][(size_t) stage].line.read (delay); }

private:
    double sampleRate = 48000.0;
    std::array<DelayLine, 2> preDelayLines;
    std::array<std::array<DampedDelay, numDiffusers>, 2> diffusers;
    std::array<std::array<DampedDelay, 2>, numHalves> tankAllpasses;
    std::array<std::array<TankDelay, 2>, numHalves> tankDelays;
    std::array<std::array<OnePole, 2>, 4> filters; // input low-pass, input high-pass, high cut, low cut
    std::array<ToneFilter, 2> tone;
    std::array<double, numHalves> phases {};
    float preDelay = 0.0f;
    float modDepth = 0.0f;
    float modRate = 0.0f;
};

} // namespace dsp_engines
