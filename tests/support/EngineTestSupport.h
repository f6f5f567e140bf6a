/*
 * Builds the engines, feeds them test signals and measures what comes back. An entry from
 * allCharacters supplies the category for makeEngine and the category and mode for neutralParams;
 * render then pushes noise or an impulse through the engine, and energy or measureRt60 judges the
 * result. The engine is the one object that carries state from call to call. Neither makeEngine
 * nor render does more than construct it and call process, so any other set-up belongs to the
 * caller.
 */
#pragma once

#include <ChamberEngine.h>
#include <HallEngine.h>
#include <PlateEngine.h>
#include <RoomEngine.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine_test
{

using dsp_engines::EngineParams;
using dsp_engines::ReverbEngine;

/** One character of a family: how to build its engine and which mode selects it. */
struct Character
{
    std::string name;
    int category;
    // Modes need not be consecutive within a category: the hall entries use 0 and 2.
    int mode;
    bool rendersTail; // false while the character's core is still a silent placeholder
};

inline const std::vector<Character>& allCharacters()
{
    static const std::vector<Character> characters {
        { "ModernSilk", 0, 0, true },
        { "ClassicSteel", 0, 1, true },
        { "StudioRoom", 1, 0, true },
        { "LiveRoom", 1, 1, true },
        { "ConcertHall", 2, 0, true },
        { "Cathedral", 2, 2, true },
        { "VelvetChamber", 3, 0, true },
        { "StoneChamber", 3, 1, true },
    };
    return characters;
}

inline std::unique_ptr<ReverbEngine> makeEngine (int category)
{
    switch (category)
    {
        case 0: return std::make_unique<dsp_engines::PlateEngine>();
        case 1: return std::make_unique<dsp_engines::RoomEngine>();
        case 2: return std::make_unique<dsp_engines::HallEngine>();
        default: return std::make_unique<dsp_engines::ChamberEngine>();
    }
}

/** The engine host's neutral record: every setting in range, tone flat. */
inline EngineParams neutralParams (int category, int mode, float decay = 2.0f)
{
    EngineParams p;
    p.category = category;
    p.mode = mode;
    p.decay = decay;
    p.predelay = 0.0f;
    p.high_freq = 20000.0f;
    p.high_shelf = 0.0f;
    p.bass_mult = 1.0f;
    p.mod_depth = 0.0f;
    p.low_cut = 10.0f;
    p.high_cut = 20000.0f;
    return p;
}

struct Stereo
{
    std::vector<float> left, right;

    explicit Stereo (size_t n = 0) : left (n, 0.0f), right (n, 0.0f) {}
    size_t size() const { return left.size(); }
};

/** Deterministic white noise in [-1, 1). */
inline Stereo noise (size_t n, uint32_t seed = 0x12345678u)
{
    Stereo s (n);
    // The seed must not be zero: the shifts and xors below would keep x at zero and the noise
    // would be silence.
    uint32_t x = seed;
    const auto next = [&x]
    {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return (float) ((double) (int32_t) x / 2147483648.0);
    };
    for (size_t i = 0; i < n; ++i)
    {
        // Both channels draw in turn from one sequence, so they differ, and the order of these two
        // calls fixes the output.
        s.left[i] = next();
        s.right[i] = next();
    }
    return s;
}

// Needs n of at least 1, since the first sample is written unconditionally.
inline Stereo impulse (size_t n, float left = 1.0f, float right = 1.0f)
{
    Stereo s (n);
    s.left[0] = left;
    s.right[0] = right;
    return s;
}

/** Renders input through the engine in blocks whose sizes come from blockSize (i). */
inline Stereo render (ReverbEngine& engine, const Stereo& input, const EngineParams& params,
                      const std::function<int (int)>& blockSize = [] (int) { return 512; })
{
    Stereo out (input.size());
    size_t pos = 0;
    for (int block = 0; pos < input.size(); ++block)
    {
        // A size below 1 is raised to 1 so the loop always advances, and the last block is cut to
        // what remains: 1000 samples at the default size give 512 and then 488.
        const auto n = std::min ((size_t) std::max (1, blockSize (block)), input.size() - pos);
        engine.process (input.left.data() + pos, input.right.data() + pos,
                        out.left.data() + pos, out.right.data() + pos, (int) n, params);
        pos += n;
    }
    return out;
}

// Sums squares over [from, to), with both ends clamped to the vector; an empty or reversed range
// gives 0.
inline double energy (const std::vector<float>& x, size_t from = 0, size_t to = SIZE_MAX)
{
    const auto end = x.begin() + (long) std::min (to, x.size());
    double e = 0.0;
    for (auto it = x.begin() + (long) std::min (from, x.size()); it < end; ++it)
        e += (double) *it * *it;
    return e;
}

/** Reverberation time from an impulse response: Schroeder's backward-integrated
    energy, a line fitted from -5 dB to -35 dB, extrapolated to -60 dB. */
inline double measureRt60 (const Stereo& response, double sampleRate)
{
    const auto n = response.size();
    std::vector<double> curve (n);
    double sum = 0.0;
    for (size_t i = n; i-- > 0;)
    {
        sum += (double) response.left[i] * response.left[i] + (double) response.right[i] * response.right[i];
        curve[i] = sum;
    }
    if (sum <= 0.0)
        return 0.0;

    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    int count = 0;
    for (size_t i = 0; i < n; ++i)
    {
        // The curve starts at 0 dB because curve[0] is the total energy; the tiny offset keeps the
        // logarithm finite where the tail is exactly zero.
        const auto dB = 10.0 * std::log10 (curve[i] / curve[0] + 1e-300);
        if (dB > -5.0 || dB < -35.0)
            continue;
        const auto t = (double) i / sampleRate;
        sx += t; sy += dB; sxx += t * t; sxy += t * dB;
        ++count;
    }
    if (count < 2)
        return 0.0;

    const auto slope = (count * sxy - sx * sy) / (count * sxx - sx * sx); // dB per second
    // A slope of -30 dB per second gives 2 seconds; a flat or rising fit reports 0.
    return slope < 0.0 ? -60.0 / slope : 0.0;
}

} // namespace engine_test
