#pragma once

#include "BlockDelayLine.h"
#include "RoomDampingFilter.h"

#include <array>
#include <cstddef>

namespace dsp_engines
{

/** The room's input diffusers: four chains (the early reflections of each ear and
    the attack layer's input of each channel) of three damped Schroeder allpasses.
    Each allpass smears a transient into a dense burst while every trip round its
    loop loses what the room's decay filter says.

    An allpass reads its loop before it writes, so as long as the loop is at
    least as long as the stretch being rendered, every read of the stretch comes
    from before it: the reads and their decay filters run first, for all twelve
    allpasses side by side, and the chains then pass through in one go. */
class RoomDiffusers
{
public:
    static constexpr size_t numChains = 4;
    static constexpr size_t numStages = 3;
    static constexpr size_t numAllpasses = numChains * numStages;
    static constexpr int maxBlock = BlockDelayLine::maxBlock;

    using Block = std::array<float, (size_t) maxBlock>;

    void allocate (double sampleRate, double seconds);
    void clear() noexcept;

    /** Stage `stage` of chain `chain`: its length from a delay in samples (whole
        samples, at least 1), its gain, and its loop's decay filter. */
    void set (size_t stage, size_t chain, double sampleRate, float samples, float gain,
              const ReverbSettings& s, const RoomDecayRule& rule) noexcept;

    /** n samples (at most maxBlock) of every chain through its three stages, in place. */
    void processBlock (std::array<Block, numChains>& chains, int n) noexcept;

    float length (size_t stage, size_t chain) const noexcept { return lengths[index (stage, chain)]; }
    float gain (size_t stage, size_t chain) const noexcept { return gains[index (stage, chain)]; }

private:
    static constexpr size_t index (size_t stage, size_t chain) noexcept { return stage * numChains + chain; }

    void runStretch (std::array<Block, numChains>& chains, int start, int m) noexcept;

    std::array<BlockDelayLine, numAllpasses> lines;
    RoomDampingBank<numAllpasses> filters;
    std::array<float, numAllpasses> lengths;
    std::array<float, numAllpasses> gains {};
    std::array<BlockDelayLine::Tap, numAllpasses> loops {}; // the read at length - 1
    int shortestLoop = 1;
};

} // namespace dsp_engines
