#include "SilkPlateCore.h"

#include "Hadamard8.h"
#include "PlateStages.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace dsp_engines
{

namespace
{
    enum Filter { inputLowPass, inputHighPass, highCut, lowCut };

    // Lengths (ms at size scale 1) spread so that no two lines share a resonance;
    // A and B are the two stages of each line.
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

    // Output taps as fractions of each delay's length (delays A, then B), with a
    // sign per output: the spread of positions and signs decorrelates the outputs.
    // Even the shortest reaches 12 samples back (smallest size, 8 kHz), so the
    // taps can be read before a chunk's writes.
    constexpr std::array<float, 16> tapFraction { 0.071f, 0.066f, 0.35f, 0.44f, 0.29f, 0.37f, 0.17f, 0.23f,
                                                  0.41f, 0.67f, 0.29f, 0.53f, 0.31f, 0.59f, 0.71f, 0.47f };
    constexpr float tapGain = 0.4f;
    constexpr std::array<float, 16> tapLeft { tapGain, tapGain, tapGain, tapGain, -tapGain, -tapGain, tapGain, tapGain,
                                              tapGain, tapGain, -tapGain, -tapGain, tapGain, tapGain, -tapGain, -tapGain };
    constexpr std::array<float, 16> tapRight { tapGain, tapGain, -tapGain, -tapGain, tapGain, tapGain, tapGain, tapGain,
                                               tapGain, tapGain, tapGain, tapGain, -tapGain, -tapGain, -tapGain, -tapGain };

    // Input diffusion chain, short to long, so the attack smears before the tank.
    constexpr std::array<float, 6> diffuserMs { 1.17f, 1.87f, 3.13f, 4.37f, 6.79f, 9.71f };
}

void SilkPlateCore::prepare (double newSampleRate)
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

void SilkPlateCore::reset() noexcept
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

void SilkPlateCore::updateCoefficients (const ReverbSettings& s) noexcept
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

    // attack only stretches the input diffusion and slows the build-up; size leaves it alone
    const auto D = 0.18f + 0.92f * E;
    const auto G = 0.04f + 0.72f * E;
    const auto F = 1.0f + 3.2f * A * A;

    preDelay = (float) sr * s.predelay * 0.001f;
    modDepth = (float) sr * s.mod_depth * 0.0000025f;
    modRate = s.mod_rate;
    oscillators.setRate (modRate, rateFactor, sr);

    // The diffusers only lose level and a little low end; the tone settings act in the tank.
    auto diffuserSettings = s;
    diffuserSettings.high_shelf = 0.0f;
    diffuserSettings.bass_mult = 1.0f;
    const auto diffuserRule = makeDampingRule (sr, diffuserSettings);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < numDiffusers; ++i)
        {
            const auto lane = diffuserLane (ch, i);
            diffusers.setPass (lane, sr, diffuserMs[(size_t) i] * 0.001f * D * F, diffuserRule);
            diffusers.setAllpassGain (lane, G);
        }

    const auto inputLowPassCoef = OnePole::designCoefficient (15500.0, sr);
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

    // late_diff lengthens the tank allpasses and raises their gains; size scales
    // every tank element, and with them the output taps
    const auto rule = makeDampingRule (sr, s);

    for (int k = 0; k < numLines; ++k)
    {
        const auto i = (size_t) k;
        const auto a = tankLane (k, 0), b = tankLane (k, 1);
        tankAllpasses.setPass (a, sr, allpassAMs[i] * 0.001f * (0.55f + 0.55f * L) * S, rule);
        tankAllpasses.setAllpassGain (a, (0.03f + 0.75f * L) * allpassASign[i]);
        tankDelays.setPass (a, sr, delayAMs[i] * 0.001f * S, rule);
        tankAllpasses.setPass (b, sr, allpassBMs[i] * 0.001f * (0.55f + 0.55f * L) * S, rule);
        tankAllpasses.setAllpassGain (b, (0.02f + 0.7f * L) * allpassBSign[i]);
        tankDelays.setPass (b, sr, delayBMs[i] * 0.001f * S, rule);
    }

    for (size_t lane = 0; lane < taps.size(); ++lane)
        taps[lane] = tankDelays.tapAt (tankDelays.getLength (lane) * tapFraction[lane]);

    chunkLength = (int) std::min ({ diffusers.getShortestPass(), tankDelays.getShortestPass(),
                                    tankAllpasses.getShortestReach (modDepth) });
    for (size_t lane = 0; lane < taps.size(); ++lane)
    {
        const auto delay = tankDelays.getLength (lane) * tapFraction[lane];
        chunkLength = std::min ({ chunkLength, (int) tankDelays.getTapRoom (delay), (int) tankDelays.getTapLead (delay) });
    }
    chunkLength = std::max (1, chunkLength);
}

StereoSample SilkPlateCore::processSample (float left, float right) noexcept
{
    StereoSample out;
    processBlock (&left, &right, &out.left, &out.right, 1);
    return out;
}

// Built for AVX2 as well as for the baseline, the processor choosing at load time;
// both give the same samples bit for bit (no fused multiply-adds in either).
__attribute__ ((target_clones ("avx2", "default")))
void SilkPlateCore::processBlock (const float* left, const float* right, float* outLeft, float* outRight, int numSamples) noexcept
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

[[gnu::always_inline]] inline void SilkPlateCore::processChunk (const float* left, const float* right,
                                                                float* outLeft, float* outRight, size_t count) noexcept
{
    // Input: pre-delay, band limit, then each channel's chain of six diffusers.
    // Output: the taps, then tone and cuts. The taps reach back further than the
    // chunk, so they are read before the chunk's writes and the output comes
    // before the tank. The band limit and the output run in one loop (neither
    // needs the other), each filling the time the other's recurrences wait.
    runPlatePreDelay (preDelayLines, preDelay, left, right, inputs, count);
    tankDelays.sumTapRuns (taps, count, tapLeft, tapRight, sums[0], sums[1]);

    PlateInputBand<Run> band (inputs, filters[inputHighPass], filters[inputLowPass]);
    PlateOutputSteps<Run> output (sums[0], sums[1], outLeft, outRight, count, tone, filters[lowCut], filters[highCut]);
    for (size_t j = 0; j < count; ++j)
    {
        band (j);
        output (j);
    }
    band.store (filters[inputHighPass], filters[inputLowPass]);
    output.finish (tone, filters[lowCut], filters[highCut]);

    oscillators.advanceRuns (count, modulation, modDepth);

    diffusers.processAllpassChains<2, numDiffusers> (count, inputs);

    // Tank, lane by lane over the chunk: the damped ends of every line, each read
    // before its own sample's writes.
    constexpr size_t n = numLines;
    tankDelays.readPassRuns (count, ends);

    // The feedback mix: the Hadamard matrix over the ends of the B delays.
    hadamard8Runs (count, &ends[n], mixed);

    // The two stages of a line are modulated in opposite directions.
    splitPlateModulation<n> (modulation, count);

    tankAllpasses.readPassRuns (count, modulation, passes);

    // Stage A takes half the input on even lines (left) or odd lines (right) plus
    // the mix; stage B takes what comes out of delay A. Both stages' allpass and
    // delay writes are worked out straight into the lines.
    const auto& g = tankAllpasses.getAllpassGains();
    for (size_t k = 0; k < n; ++k)
    {
        const auto& in = inputs[k % 2];
        const auto ga = g[k], gb = g[k + n];
        const auto &ta = passes[k], &tb = passes[k + n];
        const auto& m = mixed[k];
        const auto& ea = ends[k];
        auto *va = tankAllpasses.runTarget (k), *vb = tankAllpasses.runTarget (k + n);
        auto *da = tankDelays.runTarget (k), *db = tankDelays.runTarget (k + n);

        #pragma omp simd
        for (size_t j = 0; j < count; ++j)
        {
            const auto a = 0.5f * in[j] + m[j] + ga * ta[j];
            const auto b = ea[j] + gb * tb[j];
            va[j] = a;
            vb[j] = b;
            da[j] = ta[j] - ga * a;
            db[j] = tb[j] - gb * b;
        }
    }
    tankAllpasses.commitRuns (count);
    tankDelays.commitRuns (count);
}

} // namespace dsp_engines
