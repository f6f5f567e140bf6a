#include "RoomCore.h"

#include "Hadamard16.h"
#include "VectorTargets.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace dsp_engines
{

namespace
{
    constexpr double twoPi = 6.283185307179586476925286766559;

    // Loop delays of the network in seconds at full size, line 0 first; the live
    // room's are longer, as its walls are further apart.
    constexpr std::array<float, RoomCore::numLines> studioLengths {
        0.0083f, 0.0097f, 0.0113f, 0.0131f, 0.0149f, 0.0167f, 0.0187f, 0.0209f,
        0.0233f, 0.0257f, 0.0281f, 0.0307f, 0.0331f, 0.0359f, 0.0383f, 0.0413f };
    constexpr std::array<float, RoomCore::numLines> liveLengths {
        0.0137f, 0.0151f, 0.0181f, 0.0217f, 0.0241f, 0.0283f, 0.0311f, 0.0337f,
        0.0389f, 0.0421f, 0.0457f, 0.0499f, 0.0523f, 0.0569f, 0.0611f, 0.0653f };

    struct RoomCharacter
    {
        double lengthX, lengthY, lengthZ; // metres
        double wallFactor;                // what a wall keeps per reflection
        float attackWindow;
        float earlyGainFactor;
        float lateGainBase;
        float allpassStretch;
        const std::array<float, RoomCore::numLines>& lineLengths;
    };

    // A treated studio and a larger, harder live room.
    const RoomCharacter studio { 6.1, 4.4, 2.9, 0.68, 0.024f, 1.2f, 1.35f, 1.0f, studioLengths };
    const RoomCharacter live { 11.3, 8.1, 4.9, 0.79, 0.043f, 1.04f, 1.48f, 1.37f, liveLengths };

    const RoomCharacter& characterFor (int liveFlag) noexcept { return liveFlag != 0 ? live : studio; }

    // ±0.25 by one bit of the line index: the signs with which a line reaches the
    // outputs and takes the attack layer in, so every line sounds decorrelated.
    constexpr float signOfBit (int line, int bit) noexcept { return ((line >> bit) & 1) != 0 ? -0.25f : 0.25f; }

    constexpr std::array<float, RoomCore::numLines> makeGains (float bit0, float bit1)
    {
        std::array<float, RoomCore::numLines> g {};
        for (int i = 0; i < RoomCore::numLines; ++i)
            g[(size_t) i] = bit1 * signOfBit (i, 1) + bit0 * signOfBit (i, 0);
        return g;
    }

    constexpr auto leftOutputGains = makeGains (1.0f, 0.0f);
    constexpr auto rightOutputGains = makeGains (0.28f, 0.96f);

    constexpr std::array<float, RoomCore::numLines> makeSigns (int bit)
    {
        std::array<float, RoomCore::numLines> g {};
        for (int i = 0; i < RoomCore::numLines; ++i)
            g[(size_t) i] = signOfBit (i, bit);
        return g;
    }

    // The left attack layer enters with the sign of bit 2, the right with bit 3.
    constexpr auto injectLeftGains = makeSigns (2);
    constexpr auto injectRightGains = makeSigns (3);

    float nearest (float x) noexcept { return std::round (x); }

    bool sameBits (const ReverbSettings& a, const ReverbSettings& b) noexcept
    {
        return std::memcmp (&a, &b, sizeof (ReverbSettings)) == 0;
    }
}

void RoomCore::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;

    for (size_t c = 0; c < 2; ++c)
    {
        predelayLines[c].allocate (sampleRate, 0.26);
        sourceLines[c].allocate (sampleRate, 0.22);
        attackLines[c].allocate (sampleRate, 0.16);
    }
    diffusers.allocate (sampleRate, 0.08);
    fdnLines.allocate (sampleRate, 0.12);
    fdnAllpasses.lines.allocate (sampleRate, 0.08);

    newestTap = sourceLines[0].tap (0.0f);

    for (auto& filter : dcBlock)
        filter.coef = OnePole::designCoefficient (20.0, sampleRate);

    reset();
}

void RoomCore::reset() noexcept
{
    for (auto* lines : { &predelayLines, &sourceLines, &attackLines })
        for (auto& line : *lines)
            line.clear();
    diffusers.clear();
    fdnLines.clear();
    fdnAllpasses.clear();
    fdnFilters.clearState();

    for (auto* filters : { &dcBlock, &lowCutFilter, &highCutFilter, &earlyDamping })
        for (auto& filter : *filters)
            filter.state = 0.0f;
    for (auto& t : tone)
        t.clearState();

    lfoPhase = 0.0;
    lfo.reset();
    lastSize = -1.0f;
    lastLive = -1;
    lastFlag = -1;
}

void RoomCore::computeEarlyReflections (float size, int liveFlag) noexcept
{
    const auto& room = characterFor (liveFlag);
    const double lengths[3] { room.lengthX, room.lengthY, room.lengthZ };
    const double sizeScale = 0.35 + (double) size * 0.65 * 0.01;

    // The two inputs sit either side of the room's centre line, the two listeners
    // closer together and further back: each ear hears both sources.
    const double sources[2][3] { { 0.43 * lengths[0], 0.29 * lengths[1], 0.43 * lengths[2] },
                                 { 0.57 * lengths[0], 0.29 * lengths[1], 0.43 * lengths[2] } };
    const double listeners[2][3] { { 0.48 * lengths[0], 0.66 * lengths[1], 0.46 * lengths[2] },
                                   { 0.52 * lengths[0], 0.66 * lengths[1], 0.46 * lengths[2] } };

    const auto imageCoordinate = [] (int n, double length, double c)
    {
        return (n % 2 != 0) ? (n + 1) * length - c : n * length + c;
    };

    const auto distance = [] (const double* a, const double* b)
    {
        const auto dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
        return std::sqrt (dx * dx + dy * dy + dz * dz);
    };

    for (int o = 0; o < 2; ++o)
    {
        auto& out = taps[(size_t) o];
        int count = 0;
        double sum = 0.0;

        for (int e = 0; e < 2; ++e)
        {
            const auto direct = distance (sources[e], listeners[o]);

            for (int j = -2; j <= 2; ++j)
                for (int k = -2; k <= 2; ++k)
                    for (int l = -2; l <= 2; ++l)
                    {
                        const int order = std::abs (j) + std::abs (k) + std::abs (l);
                        if (order != 1 && order != 2)
                            continue;

                        const double image[3] { imageCoordinate (j, lengths[0], sources[e][0]),
                                                imageCoordinate (k, lengths[1], sources[e][1]),
                                                imageCoordinate (l, lengths[2], sources[e][2]) };
                        const auto dist = distance (image, listeners[o]);

                        auto& tap = out[(size_t) count++];
                        tap.delay = (float) ((dist - direct) * sizeScale / 343.0 * sampleRate);
                        tap.gain = (float) (std::pow (room.wallFactor, order) / dist);
                        tap.source = e;
                        tapReads[(size_t) o][(size_t) (count - 1)] = sourceLines[(size_t) e].tap (tap.delay);
                        sum += (double) tap.gain * (double) tap.gain;
                    }
        }

        // Same early energy whatever the room: 0.49 per output.
        const auto normalise = (float) (0.7 / std::sqrt (sum));
        for (size_t t = 0; t < (size_t) numTaps; ++t)
        {
            out[t].gain *= normalise;
            tapGains[(size_t) o][t] = out[t].gain;
        }
    }

    ++tapTableBuilds;
}

void RoomCore::updateCoefficients (const ReverbSettings& s, int liveFlag) noexcept
{
    const int isLive = liveFlag != 0 ? 1 : 0;
    if (isLive == lastFlag && sameBits (s, lastSettings))
        return;

    lastFlag = isLive;
    lastSettings = s;

    const auto& room = characterFor (isLive);
    const auto r = (float) sampleRate;

    if (std::abs (lastSize - s.size) > 0.0f || lastLive != isLive)
    {
        computeEarlyReflections (s.size, isLive);
        lastSize = s.size;
        lastLive = isLive;
    }

    const auto early = s.early_diff * 0.01f;
    const auto a = s.attack * 0.01f;
    const auto late = s.late_diff * 0.01f;
    const auto sizeScale = s.size * 0.65f * 0.01f + 0.35f;

    predelaySamples = s.predelay * 0.001f * r;
    predelayTap = predelayLines[0].tap (predelaySamples);
    attackSamples = (a * room.attackWindow + 0.002f) * sizeScale * r;

    // Four looks into the diffused input, spread over the attack window.
    const auto n = attackSamples;
    const float attackDelays[4] { n, 1.731f * n, 2.417f * n, 2.913f * n };
    for (size_t t = 0; t < 4; ++t)
        attackTaps[t] = attackLines[0].tap (attackDelays[t]);
    earlyGain = (1.0f - a * 0.65f) * room.earlyGainFactor;
    lateGain = (a * 0.12f + 1.0f) * 2.0f * room.lateGainBase;

    lfoIncrement = (double) s.mod_rate * twoPi / sampleRate;
    modDepthSamples = s.mod_depth * 0.01f * r * 0.000045f;

    const auto rule = roomDecayRule (sampleRate, s);
    double sum = 0.0;
    for (int i = 0; i < numLines; ++i)
    {
        const auto lineSeconds = sizeScale * room.lineLengths[(size_t) i];
        fdnLengths[(size_t) i] = std::max (4.0f, nearest (r * lineSeconds));
        RoomDampingFilter filter;
        computeRoomDecayCoefficients (filter, fdnLengths[(size_t) i] / r, s, rule);
        fdnFilters.setCoefficients ((size_t) i, filter);

        const auto allpassSeconds = ((float) ((7 * i) % 17) * 0.00034f + 0.0011f) * (late * 0.55f + 0.6f) * sizeScale * room.allpassStretch;
        fdnAllpasses.set ((size_t) i, sampleRate, allpassSeconds * r, late * 0.76f, s, rule);

        sum += (double) allpassSeconds + (double) lineSeconds;
    }

    // Feeds the network so its steady level does not depend on the decay.
    inputGain = (float) std::sqrt (1.0 - std::exp (sum * 0.0625 * -13.81551056 / (double) s.decay));

    // Long rooms darken their early reflections; short ones keep them at high_cut.
    auto q = std::clamp ((s.decay - 2.3f) * 2.0f, 0.0f, 1.0f);
    q = q * q * (3.0f - 2.0f * q);
    auto earlyCorner = s.high_cut;
    if (q > 0.0f)
    {
        const auto m = std::min (0.82f * s.high_cut, 0.82f * s.high_freq);
        earlyCorner = q >= 1.0f ? m : s.high_cut + (m - s.high_cut) * q;
    }

    for (int c = 0; c < 2; ++c)
    {
        const auto ch = (size_t) c;
        lowCutFilter[ch].coef = OnePole::settingCoefficient (s.low_cut, sampleRate);
        highCutFilter[ch].coef = OnePole::settingCoefficient (s.high_cut, sampleRate);
        computeToneCoefficients (tone[ch], sampleRate, s);
        earlyDamping[ch].coef = OnePole::settingCoefficient (earlyCorner, sampleRate);

        for (int j = 0; j < numDiffusers; ++j)
        {
            const auto jf = (float) j, cf = (float) c;
            diffusers.set ((size_t) j, earlyLane (c), sampleRate, (jf * 0.00165f + 0.001f + cf * 0.00028f) * (early * 0.7f + 0.45f) * sizeScale * r,
                       early * 0.76f, s, rule);
            diffusers.set ((size_t) j, lateLane (c), sampleRate, (jf * 0.0021f + 0.0013f + cf * 0.00039f) * (late * 0.6f + 0.55f) * sizeScale * r,
                       late * 0.7f + 0.04f, s, rule);
        }
    }
}

StereoSample RoomCore::processSample (float inL, float inR) noexcept
{
    StereoSample out;
    processBlock (&inL, &inR, &out.left, &out.right, 1);
    return out;
}

void RoomCore::processBlock (const float* inL, const float* inR, float* outL, float* outR, int n) noexcept
{
    using Block = std::array<float, maxBlock>;
    const float* in[2] { inL, inR };

    // The input side has no feedback, so it runs over the whole block: the
    // pre-delayed source, the early reflections and the attack layer's input.
    // The filters' states carry from sample to sample; both channels step
    // together so the two chains overlap.
    std::array<Block, 2> source, er {}, newest, h;
    for (int k = 0; k < n; ++k)
        for (size_t c = 0; c < 2; ++c)
            h[c][(size_t) k] = in[c][k] - dcBlock[c].process (in[c][k]);

    for (size_t c = 0; c < 2; ++c)
    {
        predelayLines[c].writeBlock (h[c].data(), n);
        predelayLines[c].readBlock (predelayTap, source[c].data(), n);
        sourceLines[c].writeBlock (source[c].data(), n);
        sourceLines[c].readBlock (newestTap, newest[c].data(), n);
    }

    // Each ear sums its 48 reflections in table order, the left source's first.
    for (size_t c = 0; c < 2; ++c)
        for (size_t source = 0; source < 2; ++source)
        {
            const auto& line = sourceLines[source];
            for (auto t = source * (size_t) tapsPerSource; t < (source + 1) * (size_t) tapsPerSource; ++t)
                line.accumulateBlock (tapReads[c][t], tapGains[c][t], er[c].data(), n);
        }

    // The early reflections and the attack layer's input, diffused in four chains
    // of three allpasses that run as the lanes of three stages.
    std::array<Block, RoomDiffusers::numChains> chains { er[0], er[1], newest[0], newest[1] };
    diffusers.processBlock (chains, n);

    std::array<Block, 2> early;
    for (int k = 0; k < n; ++k)
        for (size_t c = 0; c < 2; ++c)
        {
            const auto e = chains[earlyLane ((int) c)][(size_t) k];
            early[c][(size_t) k] = 0.72f * e + 0.28f * earlyDamping[c].process (e);
        }

    // Four looks into the diffused input, spread over the attack window.
    std::array<Block, 2> attack;
    for (size_t c = 0; c < 2; ++c)
    {
        attackLines[c].writeBlock (chains[lateLane ((int) c)].data(), n);
        std::array<Block, 4> looks;
        for (size_t t = 0; t < 4; ++t)
            attackLines[c].readBlock (attackTaps[t], looks[t].data(), n);
        for (int k = 0; k < n; ++k)
        {
            const auto i = (size_t) k;
            attack[c][i] = 0.64f * looks[0][i] + 0.48f * looks[1][i] - 0.36f * looks[2][i] + 0.48f * looks[3][i];
        }
    }

    // The network a sample at a time; what its lines give out is summed for each
    // ear afterwards, line by line, for the whole block at once.
    std::array<Block, numLines> lineOut;
    for (int k = 0; k < n; ++k)
        networkStep (attack[0][(size_t) k], attack[1][(size_t) k], lineOut, (size_t) k);

    std::array<Block, 2> late {};
    for (size_t j = 0; j < (size_t) numLines; ++j)
        for (int k = 0; k < n; ++k)
        {
            late[0][(size_t) k] += leftOutputGains[j] * lineOut[j][(size_t) k];
            late[1][(size_t) k] += rightOutputGains[j] * lineOut[j][(size_t) k];
        }

    float* out[2] { outL, outR };
    for (int k = 0; k < n; ++k)
        for (size_t c = 0; c < 2; ++c)
        {
            auto y = tone[c].process (lateGain * late[c][(size_t) k] + earlyGain * early[c][(size_t) k]);
            y = y - lowCutFilter[c].process (y);
            out[c][k] = highCutFilter[c].process (y);
        }
}

VARNEL_VECTOR_CLONES void RoomCore::networkStep (float attackLeft, float attackRight,
                                                  std::array<std::array<float, maxBlock>, numLines>& lineOut, size_t k) noexcept
{
    // One lane per line: modulated reads, decay filters, allpasses.
    std::array<float, numLines> wobble, d, o;
    lfo.compute (lfoPhase, wobble);

    for (size_t j = 0; j < (size_t) numLines; ++j)
        d[j] = wobble[j] * modDepthSamples + fdnLengths[j] - 1.0f;
    fdnLines.readAll (d, o);
    fdnFilters.process (o);
    fdnAllpasses.process (o);

    for (size_t j = 0; j < (size_t) numLines; ++j)
        lineOut[j][k] = o[j];

    hadamard16 (o);
    for (size_t j = 0; j < (size_t) numLines; ++j)
        o[j] = o[j] + inputGain * (injectLeftGains[j] * attackLeft + injectRightGains[j] * attackRight);
    fdnLines.write (o);

    lfoPhase += lfoIncrement;
    if (lfoPhase > twoPi)
        lfoPhase -= twoPi;
    lfo.advance (lfoIncrement);
}

} // namespace dsp_engines
