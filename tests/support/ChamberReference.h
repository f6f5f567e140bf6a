#pragma once

// The chamber core as first written: every ramp its own object, every step of
// the algorithm in the plainest form, one sample at a time. The tests hold the
// real core, with its ramp set and block paths, to this output bit for bit.

#include <DelayLine.h>
#include <OnePole.h>
#include <ReverbSettings.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace chamber_reference
{

using namespace dsp_engines;

/** A coefficient that glides to each new value in 32 equal steps, one per sample,
    so a coefficient period's change never lands as a step in the sound. The first
    value after a reset is taken at once. */
struct CoefficientRamp
{
    static constexpr int steps = 32;

    float current = 0.0f;
    float step = 0.0f;
    float target = 0.0f;
    int count = 0;
    bool primed = false;

    void setTarget (float v) noexcept
    {
        if (! primed)
        {
            current = v;
            primed = true;
            step = 0.0f;
            count = 0;
            return;
        }

        target = v;
        step = (v - current) * 0.03125f;
        count = steps;
    }

    float next() noexcept
    {
        if (count > 0)
        {
            --count;
            current += step;
            if (count == 0)
                current = target;
        }
        return current;
    }

    /** Glides to the one-pole coefficient of a frequency from the settings. */
    void setCutoff (double sampleRate, float frequency) noexcept { setTarget (OnePole::settingCoefficient (frequency, sampleRate)); }

    void reset() noexcept { *this = {}; }
};

/** The trapezoidal one-pole low-pass with a gliding coefficient: its corner can
    move every coefficient period without a click. */
struct RampedOnePole
{
    CoefficientRamp coef;
    float state = 0.0f;

    /** One step; returns the low-pass output (x minus it is the high-pass). */
    float process (float x) noexcept
    {
        const auto g = coef.next();
        const auto v = (x - state) * g;
        const auto y = v + state;
        state = y + v;
        return y;
    }

    void reset() noexcept
    {
        coef.reset();
        state = 0.0f;
    }
};

/** The two-band decay filter of one chamber path, every coefficient gliding:
    full-band and bass-band pass gains and the high-frequency damping. */
struct ChamberDampingFilter
{
    CoefficientRamp gain;
    CoefficientRamp bassGain;
    CoefficientRamp hfRatio;
    CoefficientRamp bassCoef;
    float bassState = 0.0f;
    CoefficientRamp dampCoef;
    float dampState = 0.0f;

    void reset() noexcept { *this = {}; }
};

/** A damped Schroeder allpass whose length and gain glide, so a change of size
    slides the chamber's diffusion instead of restarting it. */
struct ChamberAllpass
{
    DelayLine line;
    CoefficientRamp length; // samples
    CoefficientRamp allpassGain;
    ChamberDampingFilter filter;

    /** Clears the loop and its filter, keeping the allocation. */
    void reset() noexcept
    {
        line.clear();
        length.reset();
        allpassGain.reset();
        filter.reset();
    }
};

/** The chamber's output equaliser of one channel: a fixed low lift and mid dip,
    then gliding bass and treble shelves. */
struct ChamberToneFilter
{
    RampedOnePole lp240, lp550, lp1600, lpBass, lpHigh;
    CoefficientRamp lowShelf;  // shelf gain minus one
    CoefficientRamp highShelf; // shelf gain minus one

    void reset() noexcept
    {
        for (auto* f : { &lp240, &lp550, &lp1600, &lpBass, &lpHigh })
            f->reset();
        lowShelf.reset();
        highShelf.reset();
    }
};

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

private:
    static float processAllpass (ChamberAllpass& allpass, float x) noexcept;

    double sampleRate = 48000.0;
    double lfoPhase = 0.0;
    using Matrix = std::array<std::array<float, numLines>, numLines>;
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

namespace detail
{
    constexpr double pi = 3.14159265358979323846264338327950;
    constexpr double twoPi = 2.0 * pi;

    // Loop delays of the network in seconds at full size, mutually prime in
    // samples at the usual rates so the tail has no flutter.
    constexpr std::array<float, ChamberCore::numLines> velvetLengths {
        0.0193f, 0.0227f, 0.0269f, 0.0311f, 0.0347f, 0.0389f, 0.0433f, 0.0479f, 0.0523f, 0.0571f, 0.0617f, 0.0671f };
    constexpr std::array<float, ChamberCore::numLines> stoneLengths {
        0.0137f, 0.0181f, 0.0239f, 0.0283f, 0.0361f, 0.0419f, 0.0491f, 0.0553f, 0.0637f, 0.0719f, 0.0797f, 0.0883f };

    // Early reflection times in seconds, ever sparser as the walls get further away.
    constexpr std::array<float, ChamberCore::numTaps> earlyTapTimes {
        0.0053f, 0.0071f, 0.0097f, 0.0129f, 0.0163f, 0.0209f, 0.0247f, 0.0293f, 0.0359f, 0.0421f, 0.0473f, 0.0539f };

    struct ChamberCharacter
    {
        float inputHighPass, inputLowPass, earlyDampingCorner; // Hz
        float earlyAllpassGainFactor;
        float lateAllpassLengthFactor;
        float attackC1, attackC2;
        float earlyGainBase, lateGainBase;
        const std::array<float, ChamberCore::numLines>& lineLengths;
    };

    // A soft, dark velvet room and a bright stone one whose reflections spread wider.
    const ChamberCharacter velvet { 35.0f, 13500.0f, 7200.0f, 0.76f, 1.75f, 0.07f, 0.011f, 0.34f, 2.4f, velvetLengths };
    const ChamberCharacter stone { 45.0f, 16500.0f, 10500.0f, 0.68f, 1.3f, 0.093f, 0.019f, 0.48f, 2.3f, stoneLengths };

    inline const ChamberCharacter& characterFor (int stoneFlag) noexcept { return stoneFlag != 0 ? stone : velvet; }

    inline float earlyTapStretch (int stoneFlag, int tap) noexcept
    {
        return stoneFlag != 0 ? 1.1f + 0.065f * (float) (tap % 4) : 1.0f;
    }

    // Signs with which a line takes in the left and right attack layers.
    constexpr float injection = 0.28867513f; // 1/sqrt(12)
    constexpr float leftInjectionSign (int line) noexcept { return (line & 1) != 0 ? -injection : injection; }
    constexpr float rightInjectionSign (int line) noexcept { return (line & 2) != 0 ? -injection : injection; }

    inline float nearest (float x) noexcept { return std::round (x); }

    inline void allocateCeil (DelayLine& line, double sampleRate, double seconds)
    {
        line.allocateSamples ((int) std::ceil (sampleRate * seconds) + 16);
    }
}

using namespace detail;

inline void ChamberCore::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;

    // Rows of the orthonormal DCT-II, their frequencies shuffled so neighbouring
    // lines feed each other through unrelated patterns.
    for (int row = 0; row < numLines; ++row)
    {
        const int k = (3 + 5 * row) % numLines;
        const auto norm = k == 0 ? std::sqrt (1.0 / 12.0) : std::sqrt (1.0 / 6.0);
        for (int i = 0; i < numLines; ++i)
            mixMatrix[(size_t) row][(size_t) i] = (float) (std::cos ((i + 0.5) * pi * k / 12.0) * norm);
    }

    for (auto& line : predelayLines)
        allocateCeil (line, sampleRate, 0.26);
    for (auto& line : sourceLines)
        allocateCeil (line, sampleRate, 0.13);
    for (auto& line : attackLines)
        allocateCeil (line, sampleRate, 0.25);
    for (auto& line : fdnLines)
        allocateCeil (line, sampleRate, 0.1);
    for (auto* group : { &earlyAllpasses, &lateAllpasses })
        for (auto& channel : *group)
            for (auto& allpass : channel)
                allocateCeil (allpass.line, sampleRate, 0.05);
    for (auto& allpass : fdnAllpasses)
        allocateCeil (allpass.line, sampleRate, 0.05);

    for (int j = 0; j < numTaps; ++j)
        tapGains[(size_t) j] = std::pow (0.91f, (float) j) * 0.28f;

    reset();
}

inline void ChamberCore::reset() noexcept
{
    for (auto* lines : { &predelayLines, &sourceLines, &attackLines })
        for (auto& line : *lines)
            line.clear();
    for (auto& line : fdnLines)
        line.clear();

    for (auto* group : { &earlyAllpasses, &lateAllpasses })
        for (auto& channel : *group)
            for (auto& allpass : channel)
                allpass.reset();
    for (auto& allpass : fdnAllpasses)
        allpass.reset();
    for (auto& filter : fdnFilters)
        filter.reset();

    for (auto* filters : { &inputHighPass, &inputLowPass, &earlyDamping, &lowCutFilter, &highCutFilter })
        for (auto& filter : *filters)
            filter.reset();
    for (auto& t : tone)
        t.reset();

    for (auto* ramps : { &fdnLengths, &attackTapDelays, &earlyTapDelays[0], &earlyTapDelays[1] })
        for (auto& ramp : *ramps)
            ramp.reset();
    for (auto* ramp : { &predelaySamples, &earlyGain, &lateGain, &inputGain, &modDepthSamples, &lfoIncrement })
        ramp->reset();

    lfoPhase = 0.0;
}

inline void ChamberCore::updateDecayCoefficients (ChamberDampingFilter& filter, double rate, float seconds,
                                           const ReverbSettings& s, int stoneFlag) noexcept
{
    const auto k = seconds * -6.9077554f;
    const auto g = std::exp (k / s.decay);

    // The bass band lasts longer than the rest, the more so in stone.
    auto factor = s.bass_mult;
    if (s.high_shelf != 0.0f)
        factor = std::clamp (std::pow (s.bass_mult, 1.35f) * (stoneFlag != 0 ? 1.4f : 1.35f), 0.2f, 4.5f);

    filter.gain.setTarget (g);
    filter.bassGain.setTarget (std::exp (k / (factor * s.decay / (stoneFlag != 0 ? 1.42f : 1.32f))));
    filter.hfRatio.setTarget (std::exp (k / (std::pow (10.0f, s.high_shelf / 22.0f) * s.decay)) / g);
    filter.bassCoef.setCutoff (rate, s.bass_freq);
    filter.dampCoef.setCutoff (rate, s.high_freq);
}

inline float ChamberCore::processDecayFilter (ChamberDampingFilter& f, float x) noexcept
{
    const auto gain = f.gain.next();
    const auto bassGain = f.bassGain.next();
    const auto hfRatio = f.hfRatio.next();
    const auto bassCoef = f.bassCoef.next();
    const auto dampCoef = f.dampCoef.next();

    const auto lowPass = [] (float in, float coef, float& state)
    {
        const auto v = (in - state) * coef;
        const auto y = v + state;
        state = y + v;
        return y;
    };

    const auto b = lowPass (x, bassCoef, f.bassState);
    const auto y = gain * x + (bassGain - gain) * b;
    const auto h = lowPass (y, dampCoef, f.dampState);
    return (1.0f - hfRatio) * h + hfRatio * y;
}

inline float ChamberCore::processAllpass (ChamberAllpass& allpass, float x) noexcept
{
    const auto a = allpass.line.read (allpass.length.next() - 1.0f);
    const auto d = processDecayFilter (allpass.filter, a);
    const auto g = allpass.allpassGain.next();
    const auto w = x + g * d;
    allpass.line.write (w);
    return d - g * w;
}

inline void ChamberCore::updateToneCoefficients (ChamberToneFilter& t, double rate, const ReverbSettings& s) noexcept
{
    t.lp240.coef.setCutoff (rate, 240.0f);
    t.lp550.coef.setCutoff (rate, 550.0f);
    t.lp1600.coef.setCutoff (rate, 1600.0f);
    t.lpBass.coef.setCutoff (rate, s.bass_freq);
    t.lpHigh.coef.setCutoff (rate, s.high_freq);

    // A flat treble leaves the bass shelf flat too; any treble cut brings the
    // bass shelf in with a small lift.
    auto dB = 0.0f;
    if (s.high_shelf != 0.0f)
        dB = std::clamp (2.6f * std::log2 (std::clamp (s.bass_mult, 0.25f, 4.0f)) + 1.4f, -6.5f, 3.6f);

    t.lowShelf.setTarget (std::pow (10.0f, dB / 20.0f) - 1.0f);
    t.highShelf.setTarget (std::pow (10.0f, s.high_shelf / 44.0f) - 1.0f);
}

inline float ChamberCore::processTone (ChamberToneFilter& t, float x) noexcept
{
    auto y = x + 0.22f * t.lp240.process (x);
    const auto l550 = t.lp550.process (y);
    const auto l1600 = t.lp1600.process (y);
    y = y - 0.18f * (l1600 - l550);
    const auto bass = t.lpBass.process (y);
    const auto high = t.lpHigh.process (y);
    return y + t.lowShelf.next() * bass + t.highShelf.next() * (y - high);
}

inline void ChamberCore::updateCoefficients (const ReverbSettings& s, int stoneFlag) noexcept
{
    const auto& room = characterFor (stoneFlag);
    const auto r = (float) sampleRate;

    const auto early = s.early_diff * 0.01f;
    const auto late = s.late_diff * 0.01f;
    const auto a = s.attack * 0.01f;
    const auto sizeScale = s.size * 0.54f * 0.01f + 0.46f;

    predelaySamples.setTarget (r * s.predelay * 0.001f);
    earlyGain.setTarget ((1.0f - a * 0.74f) * room.earlyGainBase);
    lateGain.setTarget ((a * 0.08f + 1.0f) * room.lateGainBase);
    lfoIncrement.setTarget ((float) ((double) s.mod_rate * twoPi / sampleRate));
    modDepthSamples.setTarget (r * s.mod_depth * 0.00000055f);

    double sum = 0.0;
    for (int k = 0; k < numLines; ++k)
    {
        const auto line = (size_t) k;
        const auto length = std::max (4.0f, nearest (sizeScale * room.lineLengths[line] * r));
        fdnLengths[line].setTarget (length);
        updateDecayCoefficients (fdnFilters[line], sampleRate, length / r, s, stoneFlag);

        auto& allpass = fdnAllpasses[line];
        const auto allpassSeconds = ((float) ((7 * k) % 13) * 0.00046f + 0.0017f) * (late * 0.55f + 0.6f) * sizeScale;
        const auto allpassLength = std::max (1.0f, nearest (r * allpassSeconds));
        allpass.length.setTarget (allpassLength);
        allpass.allpassGain.setTarget (late * 0.72f + 0.04f);
        updateDecayCoefficients (allpass.filter, sampleRate, allpassLength / r, s, stoneFlag);

        sum += (double) length / sampleRate + (double) allpassSeconds;

        // Each line takes the attack layer in at its own point of the attack window.
        const auto u = ((float) ((5 * k) % 12) + 0.5f) / 12.0f;
        attackTapDelays[line].setTarget ((a * (0.014f + room.attackC1 * u) + 0.003f + room.attackC2 * u) * sizeScale * r);
    }

    // Feeds the network so its steady level does not depend on the decay.
    inputGain.setTarget ((float) std::sqrt (1.0 - std::exp (sum * -13.81551056 / ((double) s.decay * 12.0))));

    for (int c = 0; c < 2; ++c)
    {
        const auto ch = (size_t) c;
        inputHighPass[ch].coef.setCutoff (sampleRate, room.inputHighPass);
        inputLowPass[ch].coef.setCutoff (sampleRate, room.inputLowPass);
        earlyDamping[ch].coef.setCutoff (sampleRate, room.earlyDampingCorner);
        lowCutFilter[ch].coef.setCutoff (sampleRate, s.low_cut);
        highCutFilter[ch].coef.setCutoff (sampleRate, s.high_cut);
        updateToneCoefficients (tone[ch], sampleRate, s);

        // The left taps run a little later than the right, widening the image.
        for (int j = 0; j < numTaps; ++j)
        {
            auto offset = j == 0 ? 0.0f : (float) (j % 3) * 0.00013f + 0.00017f;
            if (c == 1)
                offset = -offset;
            earlyTapDelays[ch][(size_t) j].setTarget ((earlyTapTimes[(size_t) j] * earlyTapStretch (stoneFlag, j) + offset) * r * sizeScale);
        }

        for (int j = 0; j < numDiffusers; ++j)
        {
            const auto jf = (float) j, cf = (float) c;
            const auto seconds = (0.001f + 0.00055f * jf * (jf + 1.0f) + cf * (0.00013f + 0.00009f * jf)) * (early * 0.7f + 0.45f) * sizeScale;

            auto& e = earlyAllpasses[ch][(size_t) j];
            const auto earlyLength = std::max (1.0f, nearest (r * seconds));
            e.length.setTarget (earlyLength);
            e.allpassGain.setTarget (early * room.earlyAllpassGainFactor);
            updateDecayCoefficients (e.filter, sampleRate, earlyLength / r, s, stoneFlag);

            auto& l = lateAllpasses[ch][(size_t) j];
            const auto lateLength = std::max (1.0f, nearest (room.lateAllpassLengthFactor * seconds * (late * 0.6f + 0.55f) * r));
            l.length.setTarget (lateLength);
            l.allpassGain.setTarget (late * 0.68f + 0.06f);
            updateDecayCoefficients (l.filter, sampleRate, lateLength / r, s, stoneFlag);
        }
    }
}

inline StereoSample ChamberCore::processSample (float inL, float inR) noexcept
{
    const float in[2] { inL, inR };
    const auto pd = predelaySamples.next();

    for (size_t c = 0; c < 2; ++c)
    {
        auto x = in[c] - inputHighPass[c].process (in[c]);
        x = inputLowPass[c].process (x);
        predelayLines[c].write (x);
        sourceLines[c].write (predelayLines[c].read (pd));
    }

    float early[2];
    for (size_t c = 0; c < 2; ++c)
    {
        const auto& own = sourceLines[c];
        const auto& other = sourceLines[1 - c];

        // Each tap hears mostly its own side, a little of the other.
        float er = 0.0f;
        for (size_t j = 0; j < (size_t) numTaps; ++j)
        {
            const auto d = earlyTapDelays[c][j].next();
            er += tapGains[j] * (0.78f * own.read (d) + 0.22f * other.read (d));
        }

        auto e = er;
        for (auto& allpass : earlyAllpasses[c])
            e = processAllpass (allpass, e);
        early[c] = earlyDamping[c].process (e);

        auto l = own.read (0.0f);
        for (auto& allpass : lateAllpasses[c])
            l = processAllpass (allpass, l);
        attackLines[c].write (l);
    }

    const auto depth = modDepthSamples.next();
    const auto gIn = inputGain.next();

    std::array<float, numLines> o;
    for (size_t k = 0; k < (size_t) numLines; ++k)
    {
        // Phases a golden angle apart, so no two lines drift together.
        const auto wobble = (float) std::sin ((double) k * 2.399963 + lfoPhase);
        auto x = fdnLines[k].read (wobble * depth + fdnLengths[k].next() - 1.0f);
        x = processDecayFilter (fdnFilters[k], x);
        o[k] = processAllpass (fdnAllpasses[k], x);
    }

    const auto shared = o[8] + o[9] + o[10] + o[11];
    const auto outL = 0.45f * (o[0] + o[1] + o[2] + o[3]) + 0.2f * shared;
    const auto outR = 0.45f * (o[4] + o[5] + o[6] + o[7]) + 0.2f * shared;

    for (size_t k = 0; k < (size_t) numLines; ++k)
    {
        float y = 0.0f;
        for (size_t i = 0; i < (size_t) numLines; ++i)
            y += mixMatrix[k][i] * o[i];

        const auto t = attackTapDelays[k].next();
        fdnLines[k].write (y + gIn * (leftInjectionSign ((int) k) * attackLines[0].read (t)
                                      + rightInjectionSign ((int) k) * attackLines[1].read (t)));
    }

    lfoPhase += (double) lfoIncrement.next();
    if (lfoPhase > twoPi)
        lfoPhase -= twoPi;

    const auto eg = earlyGain.next() * 1.3333334f;
    const auto lg = lateGain.next() * 1.3333334f;

    const float late[2] { outL, outR };
    float out[2];
    for (size_t c = 0; c < 2; ++c)
    {
        auto y = processTone (tone[c], lg * late[c] + eg * early[c]);
        y = y - lowCutFilter[c].process (y);
        out[c] = highCutFilter[c].process (y);
    }

    return { out[0], out[1] };
}

} // namespace chamber_reference
