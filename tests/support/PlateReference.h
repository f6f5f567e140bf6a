/*
 * Computes the expected output of two plate reverbs sample by sample. In both classes the input
 * passes through the shared front end, then a recirculating tank of modulated allpasses and plain
 * delays, and signed taps on the tank go through the shared output stage. Call prepare first, then
 * updateCoefficients, then processSample once per sample: coefficients and lengths are worked out
 * from the stored sample rate, so a new rate needs both earlier calls again. Regrouping the float
 * arithmetic can change the last bits of the result.
 */
#pragma once

// The two plate characters written the plain way, one element at a time and one
// sample at a time on the basic blocks (DelayLine, DampedDelay, TankDelay). The
// cores reorganise this work for speed; these say what their output must be, bit
// for bit.
#include <DampedDelay.h>
#include <DelayLine.h>
#include <Hadamard8.h>
#include <OnePole.h>
#include <ReverbSettings.h>
#include <ToneFilter.h>

#include <array>
#include <cmath>

namespace engine_test
{

using dsp_engines::DampedDelay;
using dsp_engines::DelayLine;
using dsp_engines::OnePole;
using dsp_engines::ReverbSettings;
using dsp_engines::StereoSample;
using dsp_engines::TankDelay;
using dsp_engines::ToneFilter;

/** What both plates share: pre-delay, band limit, six diffusers per channel, and
    the tone and cut stage. */
struct ReferencePlateIo
{
    static constexpr double twoPi = 6.283185307179586476925286766559;
    // Base delays in milliseconds; each plate multiplies them by its own diffusion and attack
    // factors before setting the lengths.
    static constexpr std::array<float, 6> diffuserMs { 1.17f, 1.87f, 3.13f, 4.37f, 6.79f, 9.71f };

    double sampleRate = 48000.0;
    std::array<DelayLine, 2> preDelayLines;
    std::array<std::array<DampedDelay, 6>, 2> diffusers;
    std::array<std::array<OnePole, 2>, 4> filters; // input low-pass, input high-pass, high cut, low cut
    std::array<ToneFilter, 2> tone;
    float preDelay = 0.0f, modDepth = 0.0f, modRate = 0.0f;

    void prepareIo (double rate)
    {
        sampleRate = rate;
        // Pre-delay lines hold 0.26 seconds, which is 12480 samples at 48 kHz, so the pre-delay
        // setting has to stay below 260 ms.
        for (auto& line : preDelayLines)
            line.allocateSamples ((int) (rate * 0.26));
        for (auto& channel : diffusers)
            for (auto& d : channel)
                d.line.allocate (rate, 0.07);
    }

    // Turns the settings into sample counts and filter coefficients. The input low-pass corner is
    // a parameter because the two plates differ there: 15500 for one, 13500 for the other.
    void updateIo (const ReverbSettings& s, float inputLowPassHz)
    {
        const auto sr = sampleRate;
        // Milliseconds to samples: 20 ms at 48 kHz is 960.
        preDelay = (float) sr * s.predelay * 0.001f;
        // The peak swing in samples, scaled with the rate so that it stays the same in time: a
        // depth of 100 at 48 kHz gives 12 samples.
        modDepth = (float) sr * s.mod_depth * 0.0000025f;
        modRate = s.mod_rate;
        for (size_t ch = 0; ch < 2; ++ch)
        {
            filters[0][ch].coef = OnePole::designCoefficient (inputLowPassHz, sr);
            filters[1][ch].coef = OnePole::designCoefficient (25.0, sr);
            filters[2][ch].coef = OnePole::settingCoefficient (s.high_cut, sr);
            filters[3][ch].coef = OnePole::settingCoefficient (s.low_cut, sr);
            dsp_engines::computeToneCoefficients (tone[ch], sr, s);
        }
    }

    // Runs one sample per channel through pre-delay, high-pass, low-pass and the six diffusers in
    // series. The channels do not mix here; they first meet in the tank.
    std::array<float, 2> input (float left, float right)
    {
        std::array<float, 2> in { left, right };
        for (size_t ch = 0; ch < 2; ++ch)
        {
            preDelayLines[ch].write (in[ch]);
            auto p = preDelayLines[ch].read (preDelay);
            // Subtracting the low-passed signal from itself leaves the high-pass.
            p = p - filters[1][ch].process (p);
            p = filters[0][ch].process (p);
            for (auto& d : diffusers[ch])
                p = d.processAllpass (p, 0.0f);
            in[ch] = p;
        }
        return in;
    }

    StereoSample output (float sumLeft, float sumRight)
    {
        std::array<float, 2> out { sumLeft, sumRight };
        for (size_t ch = 0; ch < 2; ++ch)
        {
            // Tone comes first, then the low cut by subtraction, then the high cut. The filters
            // keep state, so this must run exactly once per output sample.
            auto y = tone[ch].process (out[ch]);
            y = y - filters[3][ch].process (y);
            out[ch] = filters[2][ch].process (y);
        }
        return { out[0], out[1] };
    }

    // Steps one oscillator and returns its delay offset in samples, between -modDepth and
    // +modDepth. The caller owns the phase and must call this once per sample for each oscillator,
    // or the modulation runs at the wrong speed.
    float advance (double& phase, double factor) const
    {
        phase += (double) modRate * twoPi * factor / sampleRate;
        // One subtraction is enough because a step is far below a full turn: at 48 kHz a rate of 1
        // with factor 1.43 moves the phase by about 0.00019.
        if (phase >= twoPi)
            phase -= twoPi;
        return (float) std::sin (phase) * modDepth;
    }
};

// Eight parallel lines, each an allpass, a delay, a second allpass and a second delay, closed into
// a loop through an 8-point Hadamard mix. The base is inherited privately, so callers see only
// prepare, updateCoefficients and processSample.
class ReferenceSilkPlate : ReferencePlateIo
{
public:
    void prepare (double rate)
    {
        prepareIo (rate);
        for (auto& line : allpasses)
            for (auto& d : line)
                d.line.allocate (rate, 0.04);
        // 65 ms covers the longest delay: 53.9 ms at size 100, where S is 1.1, comes to about 59.3
        // ms.
        for (auto& line : delays)
            for (auto& d : line)
                d.line.allocate (rate, 0.065);
        // Distinct starting phases keep the eight modulators from moving together, and setting
        // them here makes them start alike after every prepare.
        phases = { 0.0, 1.31, 2.51, 4.09, 0.71, 2.09, 3.61, 5.33 };
    }

    void updateCoefficients (const ReverbSettings& s)
    {
        const auto sr = sampleRate;
        // The exponent bends the late diffusion downwards in mid-range: a setting of 50 gives L of
        // about 0.39, while 0 and 100 still give 0 and 1.
        const auto E = s.early_diff / 100.0f, L = std::pow (s.late_diff / 100.0f, 1.35f), A = s.attack / 100.0f;
        const auto S = 0.55f + 0.0055f * s.size;
        const auto D = 0.18f + 0.92f * E, G = 0.04f + 0.72f * E, F = 1.0f + 3.2f * A * A;
        updateIo (s, 15500.0f);

        // The diffusers get a copy of the settings with neutral shelf and bass, so those two
        // settings shape the tank but not the input diffusion.
        auto plain = s;
        plain.high_shelf = 0.0f;
        plain.bass_mult = 1.0f;
        for (auto& channel : diffusers)
            for (size_t i = 0; i < 6; ++i)
            {
                channel[i].setLength (sr, diffuserMs[i] * 0.001f * D * F, plain);
                channel[i].allpassGain = G;
            }

        for (size_t k = 0; k < 8; ++k)
        {
            allpasses[k][0].setLength (sr, apA[k] * 0.001f * (0.55f + 0.55f * L) * S, s);
            // With late_diff from 0 to 100 the magnitude runs from 0.03 to 0.78. It must stay
            // below 1 for the allpass loop to die away; the sign varies by line.
            allpasses[k][0].allpassGain = (0.03f + 0.75f * L) * signA[k];
            delays[k][0].setLength (sr, dA[k] * 0.001f * S, s);
            allpasses[k][1].setLength (sr, apB[k] * 0.001f * (0.55f + 0.55f * L) * S, s);
            allpasses[k][1].allpassGain = (0.02f + 0.7f * L) * signB[k];
            delays[k][1].setLength (sr, dB[k] * 0.001f * S, s);
        }
    }

    StereoSample processSample (float left, float right)
    {
        const auto in = input (left, right);

        std::array<float, 8> outA, outB;
        for (size_t k = 0; k < 8; ++k)
        {
            // Every delay output is taken before anything is written. The mix needs all eight
            // second-stage outputs of the same moment, so reading inside the loop below would make
            // the result depend on line order.
            outB[k] = delays[k][1].process (0.0f);
            outA[k] = delays[k][0].process (0.0f);
        }
        auto mixed = outB;
        dsp_engines::hadamard8 (mixed);

        for (size_t k = 0; k < 8; ++k)
        {
            const auto m = advance (phases[k], rateFactor[k]);
            auto& a = allpasses[k][0];
            const auto tA = a.process (m);
            // Allpass written out: v is the input plus gain times the delayed value t, and the
            // output is t minus gain times v. With gain 0.5, t 0.2 and input 1, v is 1.1 and the
            // output -0.35. Even lines take the left input, odd lines the right.
            const auto vA = 0.5f * in[k % 2] + mixed[k] + a.allpassGain * tA;
            a.line.write (vA);
            delays[k][0].line.write (tA - a.allpassGain * vA);

            auto& b = allpasses[k][1];
            // The second allpass moves against the first and less far: an offset of 12 samples
            // becomes -8.52.
            const auto tB = b.process (-0.71f * m);
            const auto vB = outA[k] + b.allpassGain * tB;
            b.line.write (vB);
            delays[k][1].line.write (tB - b.allpassGain * vB);
        }

        float l = 0.0f, r = 0.0f;
        for (size_t stage = 0; stage < 2; ++stage)
            for (size_t k = 0; k < 8; ++k)
            {
                const auto& d = delays[k][stage];
                // Taps read the raw line at a fraction of its length, after this sample's writes,
                // and do not go through process again.
                const auto x = d.line.read (d.length * tapFraction[stage][k]);
                l += (tapLeft[stage][k] * 0.4f) * x;
                r += (tapRight[stage][k] * 0.4f) * x;
            }
        return output (l, r);
    }

private:
    static constexpr std::array<float, 8> apA { 9.7f, 14.3f, 7.7f, 11.3f, 13.1f, 8.9f, 16.3f, 10.9f };
    static constexpr std::array<float, 8> signA { -1, 1, -1, 1, 1, -1, 1, -1 };
    static constexpr std::array<float, 8> dA { 41.3f, 47.9f, 53.9f, 37.1f, 44.9f, 51.1f, 39.1f, 49.3f };
    static constexpr std::array<float, 8> apB { 17.9f, 23.9f, 19.1f, 27.7f, 21.7f, 25.3f, 18.7f, 29.3f };
    static constexpr std::array<float, 8> signB { 1, 1, -1, -1, 1, 1, -1, -1 };
    static constexpr std::array<float, 8> dB { 33.1f, 39.7f, 29.3f, 43.9f, 31.7f, 36.7f, 46.3f, 34.9f };
    static constexpr std::array<double, 8> rateFactor { 0.83, 1.07, 0.67, 1.31, 0.93, 1.17, 0.73, 1.43 };
    static constexpr std::array<std::array<float, 8>, 2> tapFraction {{ { 0.071f, 0.066f, 0.35f, 0.44f, 0.29f, 0.37f, 0.17f, 0.23f },
                                                                        { 0.41f, 0.67f, 0.29f, 0.53f, 0.31f, 0.59f, 0.71f, 0.47f } }};
    static constexpr std::array<std::array<float, 8>, 2> tapLeft {{ { 1, 1, 1, 1, -1, -1, 1, 1 }, { 1, 1, -1, -1, 1, 1, -1, -1 } }};
    static constexpr std::array<std::array<float, 8>, 2> tapRight {{ { 1, 1, -1, -1, 1, 1, 1, 1 }, { 1, 1, 1, 1, -1, -1, -1, -1 } }};

    // Indexed by line, then by stage, whereas the tap tables above go by stage first.
    std::array<std::array<DampedDelay, 2>, 8> allpasses;
    std::array<std::array<TankDelay, 2>, 8> delays;
    std::array<double, 8> phases {};
};

// Two halves in a figure of eight: each is an allpass, a delay, a second allpass and a second
// delay, and its end feeds the start of the other half.
class ReferenceSteelPlate : ReferencePlateIo
{
public:
    void prepare (double rate)
    {
        prepareIo (rate);
        for (auto& half : allpasses)
            for (auto& d : half)
                d.line.allocate (rate, 0.04);
        for (auto& half : delays)
            for (auto& d : half)
                d.line.allocate (rate, 0.065);
        phases = { 0.0, 1.31 };
    }

    void updateCoefficients (const ReverbSettings& s)
    {
        const auto sr = sampleRate;
        const auto E = s.early_diff / 100.0f, L = std::pow (s.late_diff / 100.0f, 1.35f), A = s.attack / 100.0f;
        const auto S = 0.55f + 0.0055f * s.size;
        const auto D = 0.24f + 0.8f * E, G = 0.1f + 0.68f * E, F = 1.0f + 3.0f * A * A;
        updateIo (s, 13500.0f);

        for (auto& channel : diffusers)
            for (size_t i = 0; i < 6; ++i)
            {
                // The diffusers take the full settings here, shelf and bass included, unlike those
                // of the other plate.
                channel[i].setSteelLength (sr, diffuserMs[i] * 0.001f * D * F, s);
                channel[i].allpassGain = G;
            }

        for (size_t h = 0; h < 2; ++h)
        {
            allpasses[h][0].setSteelLength (sr, apA[h] * 0.001f * (0.55f + 0.55f * L) * S, s);
            allpasses[h][0].allpassGain = 0.03f + 0.75f * L;
            delays[h][0].setSteelLength (sr, dA[h] * 0.001f * S, s);
            allpasses[h][1].setSteelLength (sr, apB[h] * 0.001f * (0.55f + 0.55f * L) * S, s);
            allpasses[h][1].allpassGain = 0.02f + 0.7f * L;
            delays[h][1].setSteelLength (sr, dB[h] * 0.001f * S, s);
        }
    }

    StereoSample processSample (float left, float right)
    {
        const auto in = input (left, right);
        // Both ends are read before either half writes, so each half receives the other's output
        // from the same moment.
        const std::array<float, 2> ends { delays[0][1].process (0.0f), delays[1][1].process (0.0f) };
        const std::array<float, 2> middles { delays[0][0].process (0.0f), delays[1][0].process (0.0f) };

        for (size_t h = 0; h < 2; ++h)
        {
            const auto m = advance (phases[h], rateFactor[h]);
            auto& a = allpasses[h][0];
            const auto tA = a.process (m);
            // Crossing the halves with 1 - h is what joins them into one loop; the left input
            // enters half 0 and the right input half 1.
            const auto vA = ends[1 - h] + in[h] + a.allpassGain * tA;
            a.line.write (vA);
            delays[h][0].line.write (tA - a.allpassGain * vA);

            auto& b = allpasses[h][1];
            const auto tB = b.process (-0.71f * m);
            const auto vB = middles[h] + b.allpassGain * tB;
            b.line.write (vB);
            delays[h][1].line.write (tB - b.allpassGain * vB);
        }

        // Two delays are tapped twice at different fractions. The sixth entry taps the line inside
        // an allpass, so it hears the stored v and not the allpass output. Entry i here pairs with
        // entry i of the fraction and sign tables, so they must be changed together.
        const std::array<const TankDelay*, 7> element { &delays[0][0], &delays[1][0], &delays[0][0], &delays[1][0],
                                                        &delays[0][1], &allpasses[1][1], &delays[1][1] };
        constexpr std::array<float, 7> fraction { 0.071f, 0.066f, 0.317f, 0.419f, 0.237f, 0.613f, 0.733f };
        constexpr std::array<float, 7> signLeft { 1, 1, 1, -1, 1, -1, 1 }, signRight { 1, 1, -1, 1, 1, 1, -1 };

        float l = 0.0f, r = 0.0f;
        for (size_t i = 0; i < 7; ++i)
        {
            const auto x = element[i]->line.read (element[i]->length * fraction[i]);
            l += (signLeft[i] * 0.3023716f) * x;
            r += (signRight[i] * 0.3023716f) * x;
        }
        return output (l, r);
    }

private:
    static constexpr std::array<float, 2> apA { 9.7f, 14.3f }, dA { 41.3f, 47.9f }, apB { 17.9f, 23.9f }, dB { 33.1f, 39.7f };
    static constexpr std::array<double, 2> rateFactor { 0.83, 1.07 };

    std::array<std::array<DampedDelay, 2>, 2> allpasses;
    std::array<std::array<TankDelay, 2>, 2> delays;
    std::array<double, 2> phases {};
};

} // namespace engine_test
