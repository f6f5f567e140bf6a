#pragma once

// The room core as first written: every step of the algorithm in the plainest
// form, one sample at a time. The tests hold the real core, with its blocks and
// banks, to this output bit for bit.

#include <DelayLine.h>
#include <OnePole.h>
#include <ReverbSettings.h>
#include <ToneFilter.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace room_reference
{

using namespace dsp_engines;

/** The two-band decay filter of one room path: the full-band and bass-band pass
    gains and the high-frequency damping, without the plates' 260 Hz shelf, so the
    room's low end keeps its weight. */
struct RoomDampingFilter
{
    float bassCoef = 0.0f;
    float bassState = 0.0f;
    float dampCoef = 0.0f;
    float dampState = 0.0f;
    float gain = 0.0f;
    float bassGain = 0.0f;
    float hfRatio = 1.0f;

    float process (float x) noexcept
    {
        const auto b = lowPass (x, bassCoef, bassState);
        const auto y = gain * x + (bassGain - gain) * b;
        const auto h = lowPass (y, dampCoef, dampState);
        return (1.0f - hfRatio) * h + hfRatio * y;
    }

    void clearState() noexcept { bassState = dampState = 0.0f; }

    static float lowPass (float x, float coef, float& state) noexcept
    {
        const auto v = (x - state) * coef;
        const auto y = v + state;
        state = y + v;
        return y;
    }
};

/** Per-pass gains for a path of the given delay, so that repeated passes fall by
    60 dB in `decay` seconds (bass and treble by what the tone settings ask). */
void computeRoomDecayCoefficients (RoomDampingFilter& filter, double sampleRate, float seconds, const ReverbSettings& s) noexcept;

inline void computeRoomDecayCoefficients (RoomDampingFilter& filter, double sampleRate, float seconds, const ReverbSettings& s) noexcept
{
    const auto k = seconds * -6.9077554f;
    filter.gain = std::exp (k / s.decay);

    auto factor = 1.0f;
    if (! (s.bass_mult == 1.0f && s.high_shelf == 0.0f))
        factor = std::clamp (((1.0f - std::pow (10.0f, s.high_shelf / 24.0f)) * 0.16f + 1.0f) * std::pow (s.bass_mult, 1.35f),
                             0.15f, 4.0f);

    filter.bassGain = std::exp (k / (factor * s.decay));
    filter.hfRatio = std::exp (k / (std::pow (10.0f, s.high_shelf / 22.0f) * s.decay)) / filter.gain;
    filter.bassCoef = OnePole::settingCoefficient (s.bass_freq, sampleRate);
    filter.dampCoef = OnePole::settingCoefficient (s.high_freq, sampleRate);
}

/** A damped Schroeder allpass: smears a transient into a dense burst while every
    trip round its loop loses what the room's decay filter says. */
struct RoomAllpass
{
    DelayLine line;
    RoomDampingFilter filter;
    float length = 1.0f; // whole samples, at least 1
    float allpassGain = 0.0f;

    float process (float x) noexcept
    {
        const auto d = filter.process (line.read (length - 1.0f));
        const auto w = x + allpassGain * d;
        line.write (w);
        return d - allpassGain * w;
    }

    /** Length from a delay in samples (rounded to whole samples, at least 1), gain,
        and the loop's decay filter for that whole-sample length. */
    void set (double sampleRate, float samples, float gain, const ReverbSettings& s) noexcept;

    void clear() noexcept
    {
        line.clear();
        filter.clearState();
    }
};

inline void RoomAllpass::set (double sampleRate, float samples, float gain, const ReverbSettings& s) noexcept
{
    length = std::max (1.0f, std::round (samples));
    allpassGain = gain;
    computeRoomDecayCoefficients (filter, sampleRate, length / (float) sampleRate, s);
}

/** The orthonormal 16-point Hadamard matrix as a butterfly, its own inverse:
    every line of a 16-line network feeds every other with equal energy. */
inline void hadamard16 (std::array<float, 16>& v) noexcept
{
    for (int h = 1; h < 16; h *= 2)
        for (int start = 0; start < 16; start += 2 * h)
            for (int i = start; i < start + h; ++i)
            {
                const auto a = v[(size_t) i];
                const auto b = v[(size_t) (i + h)];
                v[(size_t) i] = a + b;
                v[(size_t) (i + h)] = a - b;
            }

    for (auto& x : v)
        x *= 0.25f;
}

/** One early reflection: a weighted read of one input's source line. */
struct EarlyReflectionTap
{
    float delay = 1.0f; // samples after the direct path
    float gain = 0.0f;
    int64_t source = 0; // 0: left input, 1: right input
};

/** The room family's algorithm, "Studio Room" and "Live Room": image-source early
    reflections of a rectangular room, an attack layer of diffused input read over
    an attack window, and a 16-line feedback delay network for the late tail. The
    live flag picks the bigger, brighter room and its longer network. */
class RoomCore
{
public:
    static constexpr int numTaps = 48;
    static constexpr int numLines = 16;
    static constexpr int numDiffusers = 3;

    void prepare (double newSampleRate);
    void reset() noexcept;
    void updateCoefficients (const ReverbSettings& s, int live) noexcept;
    StereoSample processSample (float inL, float inR) noexcept;

private:
    void computeEarlyReflections (float size, int live) noexcept;

    double sampleRate = 48000.0;
    double lfoPhase = 0.0;
    double lfoIncrement = 0.0;
    float lastSize = -1.0f;
    float predelaySamples = 0.0f;
    float attackSamples = 1.0f;
    float modDepthSamples = 0.0f;
    float earlyGain = 0.5f;
    float lateGain = 1.0f;
    float inputGain = 0.3f;
    int lastLive = -1;

    std::array<DelayLine, 2> predelayLines;
    std::array<DelayLine, 2> sourceLines;
    std::array<DelayLine, 2> attackLines;
    std::array<std::array<EarlyReflectionTap, numTaps>, 2> taps;
    std::array<std::array<RoomAllpass, numDiffusers>, 2> earlyAllpasses;
    std::array<std::array<RoomAllpass, numDiffusers>, 2> lateAllpasses;
    std::array<DelayLine, numLines> fdnLines;
    std::array<RoomAllpass, numLines> fdnAllpasses;
    std::array<RoomDampingFilter, numLines> fdnFilters;
    std::array<float, numLines> fdnLengths {};
    std::array<OnePole, 2> dcBlock;
    std::array<OnePole, 2> lowCutFilter;
    std::array<OnePole, 2> highCutFilter;
    std::array<OnePole, 2> earlyDamping;
    std::array<ToneFilter, 2> tone;

    int tapTableBuilds = 0; // counts rebuilds, so tests can see when the table is kept
};

namespace detail
{
    constexpr double twoPi = 6.283185307179586476925286766559;

    // Loop delays of the network in seconds at full size: spread between the
    // room's first axial modes so the lines never share a resonance.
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

    inline const RoomCharacter& characterFor (int liveFlag) noexcept { return liveFlag != 0 ? live : studio; }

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

    inline float nearest (float x) noexcept { return std::round (x); }
}

using namespace detail;

inline void RoomCore::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;

    for (auto& line : predelayLines)
        line.allocate (sampleRate, 0.26);
    for (auto& line : sourceLines)
        line.allocate (sampleRate, 0.22);
    for (auto& line : attackLines)
        line.allocate (sampleRate, 0.16);
    for (auto& channel : earlyAllpasses)
        for (auto& allpass : channel)
            allpass.line.allocate (sampleRate, 0.08);
    for (auto& channel : lateAllpasses)
        for (auto& allpass : channel)
            allpass.line.allocate (sampleRate, 0.08);
    for (auto& line : fdnLines)
        line.allocate (sampleRate, 0.12);
    for (auto& allpass : fdnAllpasses)
        allpass.line.allocate (sampleRate, 0.08);

    for (auto& filter : dcBlock)
        filter.coef = OnePole::designCoefficient (20.0, sampleRate);

    reset();
}

inline void RoomCore::reset() noexcept
{
    for (auto* lines : { &predelayLines, &sourceLines, &attackLines })
        for (auto& line : *lines)
            line.clear();
    for (auto& line : fdnLines)
        line.clear();

    for (auto& channel : earlyAllpasses)
        for (auto& allpass : channel)
            allpass.clear();
    for (auto& channel : lateAllpasses)
        for (auto& allpass : channel)
            allpass.clear();
    for (auto& allpass : fdnAllpasses)
        allpass.clear();
    for (auto& filter : fdnFilters)
        filter.clearState();

    for (auto* filters : { &dcBlock, &lowCutFilter, &highCutFilter, &earlyDamping })
        for (auto& filter : *filters)
            filter.state = 0.0f;
    for (auto& t : tone)
        t.clearState();

    lfoPhase = 0.0;
    lastSize = -1.0f;
    lastLive = -1;
}

inline void RoomCore::computeEarlyReflections (float size, int liveFlag) noexcept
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
                        sum += (double) tap.gain * (double) tap.gain;
                    }
        }

        // Same early energy whatever the room: 0.49 per output.
        const auto normalise = (float) (0.7 / std::sqrt (sum));
        for (auto& tap : out)
            tap.gain *= normalise;
    }

    ++tapTableBuilds;
}

inline void RoomCore::updateCoefficients (const ReverbSettings& s, int liveFlag) noexcept
{
    const int isLive = liveFlag != 0 ? 1 : 0;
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
    attackSamples = (a * room.attackWindow + 0.002f) * sizeScale * r;
    earlyGain = (1.0f - a * 0.65f) * room.earlyGainFactor;
    lateGain = (a * 0.12f + 1.0f) * 2.0f * room.lateGainBase;

    lfoIncrement = (double) s.mod_rate * twoPi / sampleRate;
    modDepthSamples = s.mod_depth * 0.01f * r * 0.000045f;

    double sum = 0.0;
    for (int i = 0; i < numLines; ++i)
    {
        const auto lineSeconds = sizeScale * room.lineLengths[(size_t) i];
        fdnLengths[(size_t) i] = std::max (4.0f, nearest (r * lineSeconds));
        computeRoomDecayCoefficients (fdnFilters[(size_t) i], sampleRate, fdnLengths[(size_t) i] / r, s);

        const auto allpassSeconds = ((float) ((7 * i) % 17) * 0.00034f + 0.0011f) * (late * 0.55f + 0.6f) * sizeScale * room.allpassStretch;
        fdnAllpasses[(size_t) i].set (sampleRate, allpassSeconds * r, late * 0.76f, s);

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
            earlyAllpasses[ch][(size_t) j].set (sampleRate, (jf * 0.00165f + 0.001f + cf * 0.00028f) * (early * 0.7f + 0.45f) * sizeScale * r,
                                                early * 0.76f, s);
            lateAllpasses[ch][(size_t) j].set (sampleRate, (jf * 0.0021f + 0.0013f + cf * 0.00039f) * (late * 0.6f + 0.55f) * sizeScale * r,
                                               late * 0.7f + 0.04f, s);
        }
    }
}

inline StereoSample RoomCore::processSample (float inL, float inR) noexcept
{
    const float in[2] { inL, inR };

    for (size_t c = 0; c < 2; ++c)
    {
        const auto h = in[c] - dcBlock[c].process (in[c]);
        predelayLines[c].write (h);
        sourceLines[c].write (predelayLines[c].read (predelaySamples));
    }

    float early[2], attack[2];
    for (size_t c = 0; c < 2; ++c)
    {
        float er = 0.0f;
        for (const auto& tap : taps[c])
            er += tap.gain * sourceLines[(size_t) tap.source].read (tap.delay);

        auto e = er;
        for (auto& allpass : earlyAllpasses[c])
            e = allpass.process (e);
        early[c] = 0.72f * e + 0.28f * earlyDamping[c].process (e);

        auto l = sourceLines[c].read (0.0f);
        for (auto& allpass : lateAllpasses[c])
            l = allpass.process (l);
        attackLines[c].write (l);

        // Four looks into the diffused input, spread over the attack window.
        const auto n = attackSamples;
        const auto& line = attackLines[c];
        attack[c] = 0.64f * line.read (n) + 0.48f * line.read (1.731f * n) - 0.36f * line.read (2.417f * n) + 0.48f * line.read (2.913f * n);
    }

    std::array<float, numLines> o;
    float accL = 0.0f, accR = 0.0f;
    for (size_t i = 0; i < (size_t) numLines; ++i)
    {
        // Phases a golden angle apart, so no two lines drift together.
        const auto wobble = (float) std::sin ((double) i * 2.399963 + lfoPhase);
        auto x = fdnLines[i].read (wobble * modDepthSamples + fdnLengths[i] - 1.0f);
        x = fdnFilters[i].process (x);
        o[i] = fdnAllpasses[i].process (x);
        accL += leftOutputGains[i] * o[i];
        accR += rightOutputGains[i] * o[i];
    }

    hadamard16 (o);
    for (size_t i = 0; i < (size_t) numLines; ++i)
        fdnLines[i].write (o[i] + inputGain * (signOfBit ((int) i, 2) * attack[0] + signOfBit ((int) i, 3) * attack[1]));

    lfoPhase += lfoIncrement;
    if (lfoPhase > twoPi)
        lfoPhase -= twoPi;

    const float late[2] { accL, accR };
    float out[2];
    for (size_t c = 0; c < 2; ++c)
    {
        auto y = tone[c].process (lateGain * late[c] + earlyGain * early[c]);
        y = y - lowCutFilter[c].process (y);
        out[c] = highCutFilter[c].process (y);
    }

    return { out[0], out[1] };
}

} // namespace room_reference
