/*
 * Renders twelve damped allpasses, three in series on each of four chains, overwriting the chains'
 * blocks in place. Setting an allpass fixes its read position, its decay filter and the shortest
 * loop of all. Rendering cuts a block into stretches no longer than that loop, and reads and
 * filters every loop before writing any.
 */
#include "RoomDiffusers.h"

#include "VectorTargets.h"

#include <algorithm>
#include <cmath>

namespace dsp_engines
{

void RoomDiffusers::allocate (double sampleRate, double seconds)
{
    for (auto& line : lines)
        line.allocate (sampleRate, seconds);
    lengths.fill (1.0f);
    loops.fill ({});
    shortestLoop = 1;
}

void RoomDiffusers::clear() noexcept
{
    for (auto& line : lines)
        line.clear();
    filters.clearState();
}

void RoomDiffusers::set (size_t stage, size_t chain, double sampleRate, float samples, float gain,
                         const ReverbSettings& s, const RoomDecayRule& rule) noexcept
{
    const auto i = index (stage, chain);
    lengths[i] = std::max (1.0f, std::round (samples));
    gains[i] = gain;
    // The read precedes the write, when tap 0 is still the previous sample, so length - 1 delays
    // by length.
    loops[i] = lines[i].tap (lengths[i] - 1.0f);

    RoomDampingFilter filter;
    computeRoomDecayCoefficients (filter, lengths[i] / (float) sampleRate, s, rule);
    filters.setCoefficients (i, filter);

    shortestLoop = (int) *std::min_element (lengths.begin(), lengths.end());
}

void RoomDiffusers::processBlock (std::array<Block, numChains>& chains, int n) noexcept
{
    for (int start = 0; start < n;)
    {
        // With a shortest loop of 20, 48 samples run as 20, 20 and 8; lengths of at least 1 keep
        // this advancing.
        const auto m = std::min (n - start, shortestLoop);
        runStretch (chains, start, m);
        start += m;
    }
}

VARNEL_VECTOR_CLONES void RoomDiffusers::runStretch (std::array<Block, numChains>& chains, int start, int m) noexcept
{
    // What every loop gives back over the stretch, decay-filtered, one row per sample.
    std::array<std::array<float, numAllpasses>, (size_t) maxBlock> returned;
    for (size_t i = 0; i < numAllpasses; ++i)
        lines[i].readAheadBlock (loops[i], returned[0].data() + i, m, (int) numAllpasses);
    // Rows go in time order, as the filter states carry from one sample to the next.
    for (int k = 0; k < m; ++k)
        filters.process (returned[(size_t) k]);

    for (size_t stage = 0; stage < numStages; ++stage)
        for (size_t chain = 0; chain < numChains; ++chain)
        {
            const auto i = index (stage, chain);
            const auto g = gains[i];
            auto* x = chains[chain].data() + start;

            Block w;
            for (int k = 0; k < m; ++k)
            {
                // The loop stores w, the output is d - g * w; x[k] is overwritten only after w has
                // used it.
                const auto d = returned[(size_t) k][i];
                w[(size_t) k] = x[k] + g * d;
                x[k] = d - g * w[(size_t) k];
            }
            lines[i].writeBlock (w.data(), m);
        }
}

} // namespace dsp_engines
