#include "SteelPlateCore.h"

#include "PlateStages.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace dsp_engines
{

namespace
{
    enum Filter { inputLowPass, inputHighPass, highCut, lowCut };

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
    struct Tap
    {
        bool onAllpass;
        size_t lane; // stage × 2 + half
        float fraction;
        float left, right;
    };
    constexpr float tapGain = 0.3023716f;
    constexpr std::array<Tap, 7> tapTable {{
        { false, 0, 0.071f, tapGain, tapGain },   // delay A of half 0
        { false, 1, 0.066f, tapGain, tapGain },   // delay A of half 1
        { false, 0, 0.317f, tapGain, -tapGain },  // delay A of half 0
        { false, 1, 0.419f, -tapGain, tapGain },  // delay A of half 1
        { false, 2, 0.237f, tapGain, tapGain },   // delay B of half 0
        { true, 3, 0.613f, -tapGain, tapGain },   // allpass B of half 1
        { false, 3, 0.733f, tapGain, -tapGain },  // delay B of half 1
    }};
}

void SteelPlateCore::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;

    for (auto& line : preDelayLines)
        line.allocateSamples ((int) (sampleRate * 0.26));

    diffusers.allocate (sampleRate, 0.07);
    tankAllpasses.allocate (sampleRate, 0.04);
    tankDelays.allocate (sampleRate, 0.065);

    coefficientsCurrent = false;
    reset();
}

void SteelPlateCore::reset() noexcept
{
    for (auto& line : preDelayLines)
        line.clear();

    diffusers.clear();
    tankAllpasses.clear();
    tankDelays.clear();

    for (auto& filter : filters)
        for (auto& f : filter)
            f.state = 0.0f;

    for (auto& t : tone)
        t.clearState();

    oscillators.setPhases (startPhase);
}

void SteelPlateCore::updateCoefficients (const ReverbSettings& s) noexcept
{
    if (coefficientsCurrent && std::memcmp (&s, &appliedSettings, sizeof s) == 0)
        return;

    appliedSettings = s;
    coefficientsCurrent = true;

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
    oscillators.setRate (modRate, rateFactor, sr);

    // Unlike the silk plate, the diffusers take the full tone settings: the steel
    // character darkens from the first reflection on.
    const auto rule = makeSteelDampingRule (sr, s);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < numDiffusers; ++i)
        {
            const auto lane = diffuserLane (ch, i);
            diffusers.setPass (lane, sr, diffuserMs[(size_t) i] * 0.001f * D * F, rule);
            diffusers.setAllpassGain (lane, G);
        }

    for (int h = 0; h < numHalves; ++h)
    {
        const auto i = (size_t) h;
        const auto a = tankLane (h, 0), b = tankLane (h, 1);
        tankAllpasses.setPass (a, sr, allpassAMs[i] * 0.001f * (0.55f + 0.55f * L) * S, rule);
        tankAllpasses.setAllpassGain (a, 0.03f + 0.75f * L);
        tankDelays.setPass (a, sr, delayAMs[i] * 0.001f * S, rule);
        tankAllpasses.setPass (b, sr, allpassBMs[i] * 0.001f * (0.55f + 0.55f * L) * S, rule);
        tankAllpasses.setAllpassGain (b, 0.02f + 0.7f * L);
        tankDelays.setPass (b, sr, delayBMs[i] * 0.001f * S, rule);
    }

    const auto inputLowPassCoef = OnePole::designCoefficient (13500.0, sr);
    const auto inputHighPassCoef = OnePole::designCoefficient (25.0, sr);
    const auto highCutCoef = OnePole::settingCoefficient (s.high_cut, sr);
    const auto lowCutCoef = OnePole::settingCoefficient (s.low_cut, sr);
    computeToneCoefficients (tone[0], sr, s);

    for (size_t ch = 0; ch < 2; ++ch)
    {
        filters[inputLowPass][ch].coef = inputLowPassCoef;
        filters[inputHighPass][ch].coef = inputHighPassCoef;
        filters[highCut][ch].coef = highCutCoef;
        filters[lowCut][ch].coef = lowCutCoef;
    }
    tone[1].copyCoefficientsFrom (tone[0]);

    chunkLength = (int) std::min ({ diffusers.getShortestPass(), tankDelays.getShortestPass(),
                                    tankAllpasses.getShortestReach (modDepth) });

    for (size_t i = 0; i < taps.size(); ++i)
    {
        const auto& tap = tapTable[i];
        const auto& bank = tap.onAllpass ? tankAllpasses : tankDelays;
        const auto delay = bank.getLength (tap.lane) * tap.fraction;
        taps[i] = bank.tapAt (delay);
        chunkLength = std::min (chunkLength, (int) bank.getTapRoom (delay));
    }

    chunkLength = std::max (1, chunkLength);
}

StereoSample SteelPlateCore::processSample (float left, float right) noexcept
{
    StereoSample out;
    processBlock (&left, &right, &out.left, &out.right, 1);
    return out;
}

// Built for AVX2 as well as for the baseline, the processor choosing at load time;
// both give the same samples bit for bit (no fused multiply-adds in either).
__attribute__ ((target_clones ("avx2", "default")))
void SteelPlateCore::processBlock (const float* left, const float* right, float* outLeft, float* outRight, int numSamples) noexcept
{
    for (int start = 0; start < numSamples; start += chunkLength)
    {
        const auto n = std::min (chunkLength, numSamples - start);

        // Full chunks are the rule: built for their fixed length, every loop over
        // the chunk's samples runs whole vectors only.
        if (n == maxChunk)
            processChunk (left + start, right + start, outLeft + start, outRight + start, (size_t) maxChunk);
        else
            processChunk (left + start, right + start, outLeft + start, outRight + start, (size_t) n);
    }
}

[[gnu::always_inline]] inline void SteelPlateCore::processChunk (const float* left, const float* right,
                                                                 float* outLeft, float* outRight, size_t count) noexcept
{
    // Input: pre-delay, band limit, then each channel's chain of six diffusers.
    runPlateInput (preDelayLines, preDelay, filters[inputHighPass], filters[inputLowPass], left, right, inputs, count);

    diffusers.processAllpassChains<2, numDiffusers> (count, inputs);

    // Tank, lane by lane over the chunk: the damped ends of both halves, each read
    // before its own sample's writes, and the modulation (stage B moving against
    // stage A).
    tankDelays.readPassRuns (count, ends);

    oscillators.advanceRuns (count, modulation, modDepth);
    splitPlateModulation<numHalves> (modulation, count);

    tankAllpasses.readPassRuns (count, modulation, passes);

    // Each half takes its own input at full level plus the end of the other half:
    // the figure eight. Stage B takes what comes out of the half's delay A. The
    // allpass writes go where the modulation was, the delay writes where the ends were.
    const auto& g = tankAllpasses.getAllpassGains();
    const auto &t = passes, &d = ends;
    auto& v = modulation;

    #pragma omp simd
    for (size_t j = 0; j < count; ++j)
    {
        v[0][j] = d[tankLane (1, 1)][j] + inputs[0][j] + g[0] * t[0][j];
        v[1][j] = d[tankLane (0, 1)][j] + inputs[1][j] + g[1] * t[1][j];
        v[2][j] = d[tankLane (0, 0)][j] + g[2] * t[2][j];
        v[3][j] = d[tankLane (1, 0)][j] + g[3] * t[3][j];
    }

    for (size_t k = 0; k < 4; ++k)
    {
        #pragma omp simd
        for (size_t j = 0; j < count; ++j)
            ends[k][j] = t[k][j] - g[k] * v[k][j];
    }
    tankAllpasses.writeRuns (count, modulation.data());
    tankDelays.writeRuns (count, ends.data());

    // Output taps, each as its own sample's writes left the lines, summed in
    // table order (the sums go where the inputs were); then tone and cuts.
    auto &sumLeft = inputs[0], &sumRight = inputs[1];
    std::array<const float*, numTaps> tapped;
    for (size_t i = 0; i < taps.size(); ++i)
    {
        const auto& tap = tapTable[i];
        tapped[i] = (tap.onAllpass ? tankAllpasses : tankDelays).tapRun (tap.lane, taps[i], count);
    }

    // eight samples at a time, their sums held in registers across the taps (past
    // count, up to the next multiple of eight, the sums are of unused reads)
    for (size_t j0 = 0; j0 < count; j0 += 8)
    {
        std::array<float, 8> l {}, r {};

        for (size_t i = 0; i < taps.size(); ++i)
        {
            const auto* p = tapped[i] + j0;
            const auto frac = taps[i].frac;
            const auto& tap = tapTable[i];

            #pragma omp simd
            for (size_t j = 0; j < 8; ++j)
            {
                const auto x = p[j + 1] + (p[j] - p[j + 1]) * frac;
                l[j] += tap.left * x;
                r[j] += tap.right * x;
            }
        }

        for (size_t j = 0; j < 8; ++j)
        {
            sumLeft[j0 + j] = l[j];
            sumRight[j0 + j] = r[j];
        }
    }

    runPlateOutput (tone, filters[lowCut], filters[highCut], sumLeft, sumRight, outLeft, outRight, count);
}

} // namespace dsp_engines
