#pragma once

#include "ChamberAllpass.h"
#include "ChamberDampingFilter.h"
#include "ChamberToneFilter.h"
#include "CoefficientRamp.h"
#include "DelayLine.h"
#include "RampedOnePole.h"
#include "ReverbSettings.h"

#include <array>

namespace dsp_engines
{

/** The chamber family's algorithm, "Velvet Chamber" and "Stone Chamber": a band-
    limited input, twelve early taps over both channels, an attack layer that every
    network line reads at its own delay, and a 12-line feedback delay network mixed
    by a cosine-transform matrix. Nearly every coefficient glides over the 32
    samples of a coefficient period, so even the delay lengths slide smoothly when
    the size moves. The stone flag picks the harder, brighter room. */
class ChamberCore
{
public:
    static constexpr int numLines = 12;
    static constexpr int numTaps = 12;
    static constexpr int numDiffusers = 4;

    void prepare (double newSampleRate);
    void reset() noexcept;
    void updateCoefficients (const ReverbSettings& s, int stone) noexcept;
    StereoSample processSample (float inL, float inR) noexcept;

    static void updateDecayCoefficients (ChamberDampingFilter& filter, double sampleRate, float seconds,
                                         const ReverbSettings& s, int stone) noexcept;
    static float processDecayFilter (ChamberDampingFilter& filter, float x) noexcept;
    static void updateToneCoefficients (ChamberToneFilter& tone, double sampleRate, const ReverbSettings& s) noexcept;
    static float processTone (ChamberToneFilter& tone, float x) noexcept;

    // Read-outs for tests.
    using Matrix = std::array<std::array<float, numLines>, numLines>;
    const Matrix& getMixMatrix() const noexcept { return mixMatrix; }
    const std::array<float, numTaps>& getTapGains() const noexcept { return tapGains; }
    const CoefficientRamp& getFdnLength (int line) const noexcept { return fdnLengths[(size_t) line]; }
    const CoefficientRamp& getEarlyTapDelay (int channel, int tap) const noexcept { return earlyTapDelays[(size_t) channel][(size_t) tap]; }
    const CoefficientRamp& getAttackTapDelay (int line) const noexcept { return attackTapDelays[(size_t) line]; }
    const ChamberAllpass& getEarlyAllpass (int channel, int index) const noexcept { return earlyAllpasses[(size_t) channel][(size_t) index]; }
    const ChamberAllpass& getLateAllpass (int channel, int index) const noexcept { return lateAllpasses[(size_t) channel][(size_t) index]; }
    const ChamberAllpass& getFdnAllpass (int line) const noexcept { return fdnAllpasses[(size_t) line]; }
    const ChamberDampingFilter& getFdnFilter (int line) const noexcept { return fdnFilters[(size_t) line]; }
    const ChamberToneFilter& getTone (int channel) const noexcept { return tone[(size_t) channel]; }
    const CoefficientRamp& getInputGain() const noexcept { return inputGain; }

private:
    static float processAllpass (ChamberAllpass& allpass, float x) noexcept;

    double sampleRate = 48000.0;
    double lfoPhase = 0.0;
    Matrix mixMatrix {};
    std::array<float, numTaps> tapGains {};
    std::array<DelayLine, 2> predelayLines;
    std::array<DelayLine, 2> sourceLines;
    std::array<DelayLine, 2> attackLines;
    std::array<DelayLine, numLines> fdnLines;
    std::array<std::array<ChamberAllpass, numDiffusers>, 2> earlyAllpasses;
    std::array<std::array<ChamberAllpass, numDiffusers>, 2> lateAllpasses;
    std::array<ChamberAllpass, numLines> fdnAllpasses;
    std::array<ChamberDampingFilter, numLines> fdnFilters;
    std::array<RampedOnePole, 2> inputHighPass;
    std::array<RampedOnePole, 2> inputLowPass;
    std::array<RampedOnePole, 2> earlyDamping;
    std::array<RampedOnePole, 2> lowCutFilter;
    std::array<RampedOnePole, 2> highCutFilter;
    std::array<ChamberToneFilter, 2> tone;
    std::array<CoefficientRamp, numLines> fdnLengths;
    std::array<CoefficientRamp, numLines> attackTapDelays;
    std::array<std::array<CoefficientRamp, numTaps>, 2> earlyTapDelays;
    CoefficientRamp predelaySamples;
    CoefficientRamp earlyGain;
    CoefficientRamp lateGain;
    CoefficientRamp inputGain;
    CoefficientRamp modDepthSamples;
    CoefficientRamp lfoIncrement;
};

} // namespace dsp_engines
