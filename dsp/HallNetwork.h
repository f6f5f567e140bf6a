#pragma once

#include "Biquad.h"
#include "DiffuserBank.h"
#include "HallDampingFilter.h"
#include "HallDelayLine.h"
#include "HallLfoBank.h"
#include "HallToneFilter.h"
#include "OnePole.h"
#include "ReverbSettings.h"
#include "Rotation.h"

#include <array>
#include <cstdint>

namespace dsp_engines
{

/** What tells one hall from another: the fixed tables of its network. */
struct HallDesign
{
    std::array<float, 16> linePrimes;      // feedback line lengths at 48 kHz, in samples
    float lineCapacityFactor;              // room for the longest size setting...
    float lineModulationSeconds;           // ...plus the deepest modulation
    float attackCapacitySeconds;
    DiffuserBank::StepLengths lateSteps;   // ms
    uint32_t lateSeed;
    DiffuserBank::StepLengths earlySteps;  // ms
    uint32_t earlySeed;
    double lfoPhaseSpacing;                // starting phase of line k: k × spacing
    double lfoBaseRatio, lfoRatioSlope;    // line k's rate: mod_rate × (base + slope × k)
    std::array<uint8_t, 16> feedbackSource; // line k is fed the mixed output of this line
    std::array<float, 16> tapLeft, tapRight; // output weights of the undamped line reads
    float outputGain;
};

/** The network both hall characters share: pre-delay and input band limits, the
    spread to 16 channels, an early and a late diffuser bank, the attack stage, a
    16-line modulated feedback delay network with a two-band decay per line and a
    butterfly mix, then the output equaliser, early blend, tone and cut filters.
    The characters differ in their tables and in how they map the settings
    (updateCoefficients of each core). */
class HallNetwork
{
public:
    /** Clears all signal state; allocations and coefficients stay. */
    void reset() noexcept;

    StereoSample processSample (float left, float right) noexcept;

    /** n samples (at most one coefficient period, HallDelayLine::maxBlock) at
        once, exactly as n calls of processSample. The outputs may alias the
        inputs. */
    void processBlock (const float* left, const float* right, float* outLeft, float* outRight, int n) noexcept;

    // What the coefficient update derived, for inspection.
    const std::array<float, 16>& getFdnLengths() const noexcept { return fdnLengths; }
    const std::array<float, 16>& getAttackDelays() const noexcept { return attackDelays; }
    float getPredelaySamples() const noexcept { return predelaySamples; }
    float getModDepthSamples() const noexcept { return modDepthSamples; }
    float getEarlyScale() const noexcept { return earlyScale; }
    float getLateScale() const noexcept { return lateScale; }
    float getEarlyGain() const noexcept { return earlyGain; }
    float getLateGain() const noexcept { return lateGain; }
    float getEarlyBlend() const noexcept { return earlyBlend; }
    Rotation getFdnRotation() const noexcept { return fdnRotation; }
    const DiffuserBank& getLateBank() const noexcept { return lateBank; }
    const DiffuserBank& getEarlyBank() const noexcept { return earlyBank; }
    const HallDelayLine& getPredelayLine (size_t channel) const noexcept { return predelayLines[channel]; }
    const HallDelayLine& getFdnLine (size_t k) const noexcept { return fdnLines[k]; }
    const HallDelayLine& getAttackLine (size_t k) const noexcept { return attackLines[k]; }
    const HallDesign& getDesign() const noexcept { return design; }

protected:
    explicit HallNetwork (const HallDesign& d) noexcept : design (d) {}

    /** Allocates and designs everything for the rate, then resets. */
    void prepareNetwork (double rate);

    /** True when s is exactly what the coefficients were last derived from, so the
        update (exponentials, powers and tangents for every line) can be skipped;
        otherwise remembers s. */
    bool alreadyUpdatedFor (const ReverbSettings& s) noexcept;

    /** The coefficients both characters derive alike. The core has set its
        attack delays and modulation depth; lengthFactor stretches the lines. */
    void updateSharedCoefficients (const ReverbSettings& s, float lengthFactor) noexcept;

    const HallDesign& design;

    double sampleRate = 48000.0;
    std::array<HallDelayLine, 2> predelayLines;
    std::array<HallDelayLine, 2> spreadLines; // each side's input to the banks' first steps
    DiffuserBank lateBank;
    DiffuserBank earlyBank;
    float earlyBlend = 1.0f;
    std::array<HallDelayLine, 16> fdnLines;
    std::array<HallDelayLine, 16> attackLines;
    std::array<HallDampingFilter, 16> fdnFilters; // designs; the lines run them in `damping`
    Rotation fdnRotation;
    std::array<OnePole, 2> inputLowpass;
    std::array<OnePole, 2> dcBlock;
    std::array<OnePole, 2> highCutFilter;
    std::array<OnePole, 2> lowCutFilter;
    std::array<std::array<Biquad, 2>, 2> eqFilters;
    std::array<HallToneFilter, 2> tone;
    std::array<float, 16> lineSeconds {};
    std::array<float, 16> fdnLengths {};
    std::array<float, 16> attackDelays {};
    HallLfoBank lfo; // the lines' modulation phases and rates
    float earlyScale = 1.0f;
    float lateScale = 1.0f;
    float predelaySamples = 0.0f;
    float earlyGain = 0.0f;
    float lateGain = 1.0f;
    float modDepthSamples = 0.0f;
    float modRate = 0.0f;

private:
    ReverbSettings updatedFor;
    bool coefficientsSet = false;

    // Read positions and modulation steps, worked out with the coefficients.
    HallDelayLine::Tap predelayTap;
    std::array<HallDelayLine::Tap, 16> attackTaps {};
    HallDampingBank damping;

    // One period's signals on their way through the network.
    HallBlock earlyBlock {}, lateBlock {}, attackBlock {}, lineDelays {}, lineReads {}, mixBlock {};
    std::array<HallChannels, HallDelayLine::maxBlock> wobbles {}, reads {}, damped {}; // wobbles become the delays
    std::array<HallChannelBlock, 2> conditioned {}, taps {};
    HallChannelBlock scratch {};
};

} // namespace dsp_engines
