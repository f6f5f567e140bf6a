#pragma once

#include "HallDelayLine.h"
#include "Rotation.h"

#include <array>
#include <cstdint>

namespace dsp_engines
{

/** The generator behind the diffusers' lengths and polarities. */
constexpr uint32_t xorshift32 (uint32_t x) noexcept
{
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}

/** A 16-channel diffuser of six steps: each step delays every channel by its own
    pseudo-random time within the step's length, flips some polarities, then mixes
    the channels with the butterfly. Echoes multiply from step to step, turning an
    impulse into a dense wash. */
class DiffuserBank
{
public:
    static constexpr size_t stepCount = 6;
    using StepLengths = std::array<float, stepCount>;

    /** Designs the steps for the rate from the step lengths (ms) and the seed, and
        allocates every line for up to 2.5 times its base delay (plus room to read a
        block right after writing it). */
    void prepare (double sampleRate, const StepLengths& stepLengthsMs, uint32_t seed);

    /** Zeroes every line; the design stays. */
    void clear() noexcept;

    /** One sample through the six steps, each line read at scale × its base delay. */
    HallChannels process (HallChannels x, float scale) noexcept;

    /** n samples (at most HallDelayLine::maxBlock) of every channel, in place. */
    void processBlock (HallBlock& x, int n, float scale) noexcept;

    /** The same for a bank whose first step reads other lines: inputs[k], which
        holds channel k's input with this block already written (at least the
        capacity of the bank's own first-step line, allocated with blockWindows).
        Channels that share an input need only one line for it. The bank's own
        first-step lines stay unused, so a bank is run either this way or with
        processBlock, not both. */
    void processBlockFrom (const std::array<const HallDelayLine*, 16>& inputs, HallBlock& out, int n, float scale) noexcept;

    Rotation rotation;

    float baseDelay (size_t step, size_t channel) const noexcept { return delays[step][channel]; }
    float polarity (size_t step, size_t channel) const noexcept { return polarities[step][channel]; }
    const HallDelayLine& line (size_t step, size_t channel) const noexcept { return lines[step][channel]; }

private:
    void setScale (float scale) noexcept;
    void runSteps (const std::array<const HallDelayLine*, 16>& first, HallBlock& out, int n) noexcept;
    void mixStep (size_t step, int n, const std::array<const HallDelayLine*, 16>& stepLines, HallBlock& out) noexcept;

    size_t numSteps = stepCount;
    std::array<std::array<HallDelayLine, 16>, stepCount> lines;
    std::array<std::array<float, 16>, stepCount> delays {};
    std::array<std::array<float, 16>, stepCount> polarities {};

    // Where each line is read at the scale in use; the scale changes only with the
    // coefficients, so the positions are worked out once per change.
    float scaleInUse = -1.0f;
    std::array<std::array<HallDelayLine::Tap, 16>, stepCount> taps {};
    HallBlock delayed {}, mixed {}; // a step's reads half mixed, and fully
};

} // namespace dsp_engines
