#include "SteelPlateCore.h"

#include <cmath>

namespace dsp_engines
{

namespace
{
    enum Filter { inputLowPass, inputHighPass, highCut, lowCut };

    constexpr double twoPi = 6.283185307179586476925286766559;

    // The two halves of the tank (ms at size scale 1), A and B being the stages of each half.
    constexpr std::array<float, 2> allpassAMs { 9.7f, 14.3f };
    constexpr std::array<float, 2> delayAMs { 41.3f, 47.9f };
    constexpr std::array<float, 2> allpassBMs { 17.9f, 23.9f };
    constexpr std::array<float, 2> delayBMs { 33.1f, 39.7f };
    constexpr std::array<double, 2> rateFactor { 0.83, 1.07 };
    constexpr std::array<double, 2> startPhase { 0.0, 1.31 };

    // Input diffusion chain, short to long, so the attack smears before the tank.
    constexpr std::array<float, 6> diffuserMs { 1.17f, 1.87f, 3.13f, 4.37f, 6.79f, 9.71f };

    // Seven taps per output, spread over both halves (one on an allpass) with
    // opposing signs so the outputs decorrelate; summed in this order.
    enum Element { delayA0, delayA1, delayB0, allpassB1, delayB1 };
    struct Tap
    {
        Element element;
        float fraction;
        float left, right;
    };
    constexpr std::array<Tap, 7> taps {{
        { delayA0, 0.071f, 1.0f, 1.0f },
        { delayA1, 0.066f, 1.0f, 1.0f },
        { delayA0, 0.317f, 1.0f, -1.0f },
        { delayA1, 0.419f, -1.0f, 1.0f },
        { delayB0, 0.237f, 1.0f, 1.0f },
        { allpassB1, 0.613f, -1.0f, 1.0f },
        { delayB1, 0.733f, 1.0f, -1.0f },
    }};
    constexpr float tapGain = 0.3023716f;
}

void SteelPlateCore::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;

    for (auto& line : preDelayLines)
        line.allocateSamples ((int) (sampleRate * 0.26));

    for (auto& channel : diffusers)
        for (auto& d : channel)
            d.line.allocate (sampleRate, 0.07);

    for (size_t h = 0; h < numHalves; ++h)
        for (size_t stage = 0; stage < 2; ++stage)
        {
            tankAllpasses[h][stage].line.allocate (sampleRate, 0.04);
            tankDelays[h][stage].line.allocate (sampleRate, 0.065);
        }

    reset();
}

void SteelPlateCore::reset() noexcept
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

    for (size_t h = 0; h < numHalves; ++h)
        for (size_t stage = 0; stage < 2; ++stage)
        {
            clearElement (tankAllpasses[h][stage]);
            clearElement (tankDelays[h][stage]);
        }

    for (auto& filter : filters)
        for (auto& f : filter)
            f.state = 0.0f;

    for (auto& t : tone)
        t.clearState();

    phases = startPhase;
}

void SteelPlateCore::updateCoefficients (const ReverbSettings& s) noexcept
{
    const auto sr = sampleRate;
    const auto E = s.early_diff / 100.0f;
    const auto L = std::pow (s.late_diff / 100.0f, 1.35f);
    const auto A = s.attack / 100.0f;
    const auto S = 0.55f + 0.0055f * s.size;

    const auto D = 0.24f + 0.8f * E;
    const auto G = 0.1f + 0.68f * E;
    const auto F = 1.0f + 3.0f * A * A;

    preDelay = (float) sr * s.predelay * 0.001f;
    modDepth = (float) sr * s.mod_depth * 0.0000025f;
    modRate = s.mod_rate;

    // Unlike the silk plate, the diffusers take the full tone settings: the steel
    // character darkens from the first reflection on.
    for (size_t ch = 0; ch < 2; ++ch)
        for (size_t i = 0; i < numDiffusers; ++i)
        {
            diffusers[ch][i].setSteelLength (sr, diffuserMs[i] * 0.001f * D * F, s);
            diffusers[ch][i].allpassGain = G;
        }

    for (size_t h = 0; h < numHalves; ++h)
    {
        auto& apA = tankAllpasses[h][0];
        auto& apB = tankAllpasses[h][1];
        apA.setSteelLength (sr, allpassAMs[h] * 0.001f * (0.55f + 0.55f * L) * S, s);
        apA.allpassGain = 0.03f + 0.75f * L;
        tankDelays[h][0].setSteelLength (sr, delayAMs[h] * 0.001f * S, s);
        apB.setSteelLength (sr, allpassBMs[h] * 0.001f * (0.55f + 0.55f * L) * S, s);
        apB.allpassGain = 0.02f + 0.7f * L;
        tankDelays[h][1].setSteelLength (sr, delayBMs[h] * 0.001f * S, s);
    }

    for (size_t ch = 0; ch < 2; ++ch)
    {
        filters[inputLowPass][ch].coef = OnePole::designCoefficient (13500.0, sr);
        filters[inputHighPass][ch].coef = OnePole::designCoefficient (25.0, sr);
        filters[highCut][ch].coef = OnePole::settingCoefficient (s.high_cut, sr);
        filters[lowCut][ch].coef = OnePole::settingCoefficient (s.low_cut, sr);
        computeToneCoefficients (tone[ch], sr, s);
    }
}

StereoSample SteelPlateCore::processSample (float left, float right) noexcept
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

    const auto y0B = tankDelays[0][1].process (0.0f);
    const auto y0A = tankDelays[0][0].process (0.0f);
    const auto y1B = tankDelays[1][1].process (0.0f);
    const auto y1A = tankDelays[1][0].process (0.0f);

    // Each half takes its own input plus the end of the other half: the figure eight.
    const std::array<float, 2> feedback { y1B, y0B };
    const std::array<float, 2> middle { y0A, y1A };

    for (size_t h = 0; h < numHalves; ++h)
    {
        auto& phase = phases[h];
        phase += (double) modRate * twoPi * rateFactor[h] / sampleRate;
        if (phase >= twoPi)
            phase -= twoPi;

        const auto m = (float) std::sin (phase) * modDepth;

        auto& apA = tankAllpasses[h][0];
        const auto tA = apA.process (m);
        const auto vA = feedback[h] + in[h] + apA.allpassGain * tA;
        apA.line.write (vA);
        tankDelays[h][0].line.write (tA - apA.allpassGain * vA);

        auto& apB = tankAllpasses[h][1];
        const auto tB = apB.process (-0.71f * m);
        const auto vB = middle[h] + apB.allpassGain * tB;
        apB.line.write (vB);
        tankDelays[h][1].line.write (tB - apB.allpassGain * vB);
    }

    const auto tapRead = [this] (Element e, float fraction)
    {
        const TankDelay& d = e == delayA0 ? tankDelays[0][0]
                           : e == delayA1 ? tankDelays[1][0]
                           : e == delayB0 ? tankDelays[0][1]
                           : e == allpassB1 ? static_cast<const TankDelay&> (tankAllpasses[1][1])
                                            : tankDelays[1][1];
        return d.line.read (d.length * fraction);
    };

    float sumL = 0.0f, sumR = 0.0f;
    for (const auto& tap : taps)
    {
        const auto x = tapRead (tap.element, tap.fraction);
        sumL += (tap.left * tapGain) * x;
        sumR += (tap.right * tapGain) * x;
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
