#include "SilkPlateCore.h"

#include "Hadamard8.h"

#include <cmath>

namespace dsp_engines
{

namespace
{
    enum Filter { inputLowPass, inputHighPass, highCut, lowCut };

    constexpr double twoPi = 6.283185307179586476925286766559;

    // Mutually prime-ish lengths (ms at size scale 1) so no two lines share a
    // resonance; A and B are the two stages of each line.
    constexpr std::array<float, 8> allpassAMs { 9.7f, 14.3f, 7.7f, 11.3f, 13.1f, 8.9f, 16.3f, 10.9f };
    constexpr std::array<float, 8> allpassASign { -1.0f, 1.0f, -1.0f, 1.0f, 1.0f, -1.0f, 1.0f, -1.0f };
    constexpr std::array<float, 8> delayAMs { 41.3f, 47.9f, 53.9f, 37.1f, 44.9f, 51.1f, 39.1f, 49.3f };
    constexpr std::array<float, 8> allpassBMs { 17.9f, 23.9f, 19.1f, 27.7f, 21.7f, 25.3f, 18.7f, 29.3f };
    constexpr std::array<float, 8> allpassBSign { 1.0f, 1.0f, -1.0f, -1.0f, 1.0f, 1.0f, -1.0f, -1.0f };
    constexpr std::array<float, 8> delayBMs { 33.1f, 39.7f, 29.3f, 43.9f, 31.7f, 36.7f, 46.3f, 34.9f };

    // Each line's oscillator runs at its own multiple of mod_rate from its own
    // phase, so the lines never detune together.
    constexpr std::array<double, 8> rateFactor { 0.83, 1.07, 0.67, 1.31, 0.93, 1.17, 0.73, 1.43 };
    constexpr std::array<double, 8> startPhase { 0.0, 1.31, 2.51, 4.09, 0.71, 2.09, 3.61, 5.33 };

    // Even lines take the left input, odd lines the right.
    constexpr std::array<int, 8> inputChannel { 0, 1, 0, 1, 0, 1, 0, 1 };

    // Output taps as fractions of each delay's length, with a sign per output:
    // the spread of positions and signs decorrelates the two outputs.
    constexpr std::array<float, 8> tapA { 0.071f, 0.066f, 0.35f, 0.44f, 0.29f, 0.37f, 0.17f, 0.23f };
    constexpr std::array<float, 8> tapALeft { 1, 1, 1, 1, -1, -1, 1, 1 };
    constexpr std::array<float, 8> tapARight { 1, 1, -1, -1, 1, 1, 1, 1 };
    constexpr std::array<float, 8> tapB { 0.41f, 0.67f, 0.29f, 0.53f, 0.31f, 0.59f, 0.71f, 0.47f };
    constexpr std::array<float, 8> tapBLeft { 1, 1, -1, -1, 1, 1, -1, -1 };
    constexpr std::array<float, 8> tapBRight { 1, 1, 1, 1, -1, -1, -1, -1 };
    constexpr float tapGain = 0.4f;

    // Input diffusion chain, short to long, so the attack smears before the tank.
    constexpr std::array<float, 6> diffuserMs { 1.17f, 1.87f, 3.13f, 4.37f, 6.79f, 9.71f };
}

void SilkPlateCore::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;

    for (auto& line : preDelayLines)
        line.allocateSamples ((int) (sampleRate * 0.26));

    for (auto& channel : diffusers)
        for (auto& d : channel)
            d.line.allocate (sampleRate, 0.07);

    for (size_t k = 0; k < numLines; ++k)
        for (size_t stage = 0; stage < 2; ++stage)
        {
            tankAllpasses[k][stage].line.allocate (sampleRate, 0.04);
            tankDelays[k][stage].line.allocate (sampleRate, 0.065);
        }

    reset();
}

void SilkPlateCore::reset() noexcept
{
    for (auto& line : preDelayLines)
        line.clear();

    const auto clearElement = [] (TankDelay& d)
    {
        d.line.clear();
        d.filter.clearState();
    };

    for (auto& channel : diffusers)
        for (auto& d : channel)
            clearElement (d);

    for (size_t k = 0; k < numLines; ++k)
        for (size_t stage = 0; stage < 2; ++stage)
        {
            clearElement (tankAllpasses[k][stage]);
            clearElement (tankDelays[k][stage]);
        }

    for (auto& filter : filters)
        for (auto& f : filter)
            f.state = 0.0f;

    for (auto& t : tone)
        t.clearState();

    phases = startPhase;
}

void SilkPlateCore::updateCoefficients (const ReverbSettings& s) noexcept
{
    const auto sr = sampleRate;
    const auto E = s.early_diff / 100.0f;
    const auto L = std::pow (s.late_diff / 100.0f, 1.35f);
    const auto A = s.attack / 100.0f;
    const auto S = 0.55f + 0.0055f * s.size;

    // attack only stretches the input diffusion; size leaves it alone
    const auto D = 0.18f + 0.92f * E;
    const auto G = 0.04f + 0.72f * E;
    const auto F = 1.0f + 3.2f * A * A;

    preDelay = (float) sr * s.predelay * 0.001f;
    modDepth = (float) sr * s.mod_depth * 0.0000025f;
    modRate = s.mod_rate;

    // The diffusers only lose level and a little low end; the tone settings act in the tank.
    auto diffuserSettings = s;
    diffuserSettings.high_shelf = 0.0f;
    diffuserSettings.bass_mult = 1.0f;

    for (size_t ch = 0; ch < 2; ++ch)
    {
        for (size_t i = 0; i < numDiffusers; ++i)
        {
            diffusers[ch][i].setLength (sr, diffuserMs[i] * 0.001f * D * F, diffuserSettings);
            diffusers[ch][i].allpassGain = G;
        }

        filters[inputLowPass][ch].coef = OnePole::designCoefficient (15500.0, sr);
        filters[inputHighPass][ch].coef = OnePole::designCoefficient (25.0, sr);
        filters[highCut][ch].coef = OnePole::settingCoefficient (s.high_cut, sr);
        filters[lowCut][ch].coef = OnePole::settingCoefficient (s.low_cut, sr);
        computeToneCoefficients (tone[ch], sr, s);
    }

    // late_diff lengthens the tank allpasses and raises their gains; size scales
    // every tank element, and with them the output taps
    for (size_t k = 0; k < numLines; ++k)
    {
        auto& apA = tankAllpasses[k][0];
        auto& apB = tankAllpasses[k][1];
        apA.setLength (sr, allpassAMs[k] * 0.001f * (0.55f + 0.55f * L) * S, s);
        apA.allpassGain = (0.03f + 0.75f * L) * allpassASign[k];
        tankDelays[k][0].setLength (sr, delayAMs[k] * 0.001f * S, s);
        apB.setLength (sr, allpassBMs[k] * 0.001f * (0.55f + 0.55f * L) * S, s);
        apB.allpassGain = (0.02f + 0.7f * L) * allpassBSign[k];
        tankDelays[k][1].setLength (sr, delayBMs[k] * 0.001f * S, s);
    }
}

StereoSample SilkPlateCore::processSample (float left, float right) noexcept
{
    std::array<float, 2> in { left, right };

    for (size_t ch = 0; ch < 2; ++ch)
    {
        auto& line = preDelayLines[ch];
        line.write (in[ch]);
        auto p = line.read (preDelay);
        p = p - filters[inputHighPass][ch].process (p);
        p = filters[inputLowPass][ch].process (p);

        for (auto& d : diffusers[ch])
            p = d.processAllpass (p, 0.0f);

        in[ch] = p;
    }

    std::array<float, numLines> outA, outB;
    for (size_t k = 0; k < numLines; ++k)
    {
        outB[k] = tankDelays[k][1].process (0.0f);
        outA[k] = tankDelays[k][0].process (0.0f);
    }

    auto H = outB;
    hadamard8 (H);

    for (size_t k = 0; k < numLines; ++k)
    {
        auto& phase = phases[k];
        phase += (double) modRate * twoPi * rateFactor[k] / sampleRate;
        if (phase >= twoPi)
            phase -= twoPi;

        const auto m = (float) std::sin (phase) * modDepth;

        auto& apA = tankAllpasses[k][0];
        const auto tA = apA.process (m);
        const auto vA = 0.5f * in[(size_t) inputChannel[k]] + H[k] + apA.allpassGain * tA;
        apA.line.write (vA);
        tankDelays[k][0].line.write (tA - apA.allpassGain * vA);

        auto& apB = tankAllpasses[k][1];
        const auto tB = apB.process (-0.71f * m);
        const auto vB = outA[k] + apB.allpassGain * tB;
        apB.line.write (vB);
        tankDelays[k][1].line.write (tB - apB.allpassGain * vB);
    }

    float sumL = 0.0f, sumR = 0.0f;
    for (size_t k = 0; k < numLines; ++k)
    {
        const auto& d = tankDelays[k][0];
        const auto a = d.line.read (d.length * tapA[k]);
        sumL += (tapALeft[k] * tapGain) * a;
        sumR += (tapARight[k] * tapGain) * a;
    }
    for (size_t k = 0; k < numLines; ++k)
    {
        const auto& d = tankDelays[k][1];
        const auto b = d.line.read (d.length * tapB[k]);
        sumL += (tapBLeft[k] * tapGain) * b;
        sumR += (tapBRight[k] * tapGain) * b;
    }

    std::array<float, 2> out { sumL, sumR };
    for (size_t ch = 0; ch < 2; ++ch)
    {
        auto y = tone[ch].process (out[ch]);
        y = y - filters[lowCut][ch].process (y);
        y = filters[highCut][ch].process (y);
        out[ch] = y;
    }

    return { out[0], out[1] };
}

} // namespace dsp_engines
