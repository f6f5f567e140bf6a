#include "HallNetwork.h"

#include "VectorTargets.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
    #include <xmmintrin.h>
#endif

namespace dsp_engines
{

namespace
{
    constexpr double twoPi = 6.283185307179586;
    constexpr float quarterPi = 0.785398185f;
    constexpr float inverseRootEight = 0.35355338f;

    // Equaliser pair that gives the hall its body: a broad lift around 180 Hz and a
    // gentle dip at 950 Hz that keeps the tail from sounding boxy.
    constexpr double lowBodyHz = 180.0, lowBodyQ = 0.72, lowBodyDb = 2.2;
    constexpr double boxHz = 950.0, boxQ = 0.9, boxDb = -1.4;

    // With no early diffusion the early sound is the dry input, inverted and scaled
    // to sit at the level the diffused early sound would have.
    constexpr float dryEarlyWeight = -0.104231752f;

    using SampleMajor = std::array<HallChannels, HallDelayLine::maxBlock>; // [sample][channel]

    /** Four rows of four floats, each row from its own address, written back as
        four columns. */
    inline void transposeFour (const float* r0, const float* r1, const float* r2, const float* r3,
                               float* c0, float* c1, float* c2, float* c3) noexcept
    {
#if defined(__SSE2__)
        auto a = _mm_loadu_ps (r0), b = _mm_loadu_ps (r1), c = _mm_loadu_ps (r2), d = _mm_loadu_ps (r3);
        _MM_TRANSPOSE4_PS (a, b, c, d);
        _mm_storeu_ps (c0, a);
        _mm_storeu_ps (c1, b);
        _mm_storeu_ps (c2, c);
        _mm_storeu_ps (c3, d);
#else
        float* columns[4] = { c0, c1, c2, c3 };
        const float* rows[4] = { r0, r1, r2, r3 };
        for (size_t i = 0; i < 4; ++i)
            for (size_t j = 0; j < 4; ++j)
                columns[i][j] = rows[j][i];
#endif
    }

    /** Channel k's run of samples from sample-major values, for the whole block. */
    void toChannelMajor (const SampleMajor& from, HallBlock& to) noexcept
    {
        for (size_t j = 0; j < from.size(); j += 4)
            for (size_t k = 0; k < 16; k += 4)
                transposeFour (from[j].data() + k, from[j + 1].data() + k, from[j + 2].data() + k, from[j + 3].data() + k,
                               to[k].data() + j, to[k + 1].data() + j, to[k + 2].data() + j, to[k + 3].data() + j);
    }

    void toSampleMajor (const HallBlock& from, SampleMajor& to) noexcept
    {
        for (size_t k = 0; k < 16; k += 4)
            for (size_t j = 0; j < to.size(); j += 4)
                transposeFour (from[k].data() + j, from[k + 1].data() + j, from[k + 2].data() + j, from[k + 3].data() + j,
                               to[j].data() + k, to[j + 1].data() + k, to[j + 2].data() + k, to[j + 3].data() + k);
    }
}

void HallNetwork::prepareNetwork (double rate)
{
    sampleRate = rate;
    coefficientsSet = false;

    for (auto& line : predelayLines)
        line.allocate (rate * 0.26);

    lateBank.prepare (rate, design.lateSteps, design.lateSeed);
    earlyBank.prepare (rate, design.earlySteps, design.earlySeed);

    // Every first-step line of a side of both banks is fed the same signal: one
    // line per side holds it for all of them.
    auto spreadCapacity = 1;
    for (size_t k = 0; k < 16; ++k)
        spreadCapacity = std::max ({ spreadCapacity, lateBank.line (0, k).getMaxDelay(), earlyBank.line (0, k).getMaxDelay() });
    for (auto& line : spreadLines)
        line.allocate (spreadCapacity, true);

    for (auto& channel : eqFilters)
    {
        makePeakingBiquad (channel[0], rate, lowBodyHz, lowBodyQ, lowBodyDb);
        makePeakingBiquad (channel[1], rate, boxHz, boxQ, boxDb);
    }

    for (size_t k = 0; k < 16; ++k)
    {
        lineSeconds[k] = design.linePrimes[k] / 48000.0f;
        fdnLines[k].allocate (lineSeconds[k] * rate * design.lineCapacityFactor + rate * design.lineModulationSeconds);
        attackLines[k].allocate (rate * design.attackCapacitySeconds);
    }

    reset();
}

void HallNetwork::reset() noexcept
{
    for (auto& line : predelayLines)
        line.clear();

    lateBank.clear();
    earlyBank.clear();
    for (auto& line : spreadLines)
        line.clear();

    for (auto& channel : eqFilters)
        for (auto& section : channel)
            section.clearState();

    for (size_t k = 0; k < 16; ++k)
    {
        fdnLines[k].clear();
        attackLines[k].clear();
        fdnFilters[k].clearState();
        lfo.phases[k] = design.lfoPhaseSpacing * (double) k;
    }

    damping.clearState();

    for (size_t c = 0; c < 2; ++c)
    {
        inputLowpass[c].state = dcBlock[c].state = highCutFilter[c].state = lowCutFilter[c].state = 0.0f;
        tone[c].clearState();
    }
}

bool HallNetwork::alreadyUpdatedFor (const ReverbSettings& s) noexcept
{
    if (coefficientsSet && std::memcmp (&s, &updatedFor, sizeof (s)) == 0)
        return true;

    updatedFor = s;
    coefficientsSet = true;
    return false;
}

void HallNetwork::updateSharedCoefficients (const ReverbSettings& s, float lengthFactor) noexcept
{
    const auto E = std::clamp (s.early_diff * 0.01f, 0.0f, 1.0f);
    const auto L = std::clamp (s.late_diff * 0.01f, 0.0f, 1.0f);

    // Early diffusion never quite vanishes in the mixing, so even a dry early sound
    // keeps some width; late diffusion grows slowly at first, so low settings keep
    // the tail's lines audibly apart.
    earlyBank.rotation = Rotation::fromAngle (std::clamp (0.12f + 0.88f * E, 0.0f, 1.0f) * quarterPi);
    earlyBlend = E * (2.0f - E);

    const auto lambda = std::clamp (std::pow (L, 2.2f), 0.0f, 1.0f);
    lateBank.rotation = Rotation::fromAngle (lambda * quarterPi);
    fdnRotation = Rotation::fromAngle (lambda * quarterPi);

    const auto rate = (float) sampleRate;
    predelaySamples = (s.predelay * 0.001f + 0.002f) * rate;
    predelayTap = predelayLines[0].tapFor (predelaySamples);
    modRate = s.mod_rate;

    for (size_t k = 0; k < 16; ++k)
    {
        fdnLengths[k] = std::round (lineSeconds[k] * lengthFactor * rate);
        attackTaps[k] = attackLines[k].tapFor (attackDelays[k]);
        lfo.increments[k] = (design.lfoBaseRatio + design.lfoRatioSlope * (double) k) * twoPi * (double) modRate / sampleRate;
        computeHallDecayCoefficients (fdnFilters[k], sampleRate, fdnLengths[k] / rate,
                                      s.decay, s.bass_freq, s.bass_mult, s.high_freq, s.high_shelf);
        damping.setCoefficients (k, fdnFilters[k]);
    }

    for (size_t c = 0; c < 2; ++c)
    {
        inputLowpass[c].coef = OnePole::designCoefficient (15000.0, sampleRate);
        dcBlock[c].coef = OnePole::designCoefficient (8.0, sampleRate);
        highCutFilter[c].coef = OnePole::settingCoefficient (s.high_cut, sampleRate);
        lowCutFilter[c].coef = OnePole::settingCoefficient (s.low_cut, sampleRate);
        computeHallToneCoefficients (tone[c], sampleRate, s.bass_freq, s.bass_mult, s.high_freq, s.high_shelf);
    }
}

StereoSample HallNetwork::processSample (float left, float right) noexcept
{
    StereoSample out;
    processBlock (&left, &right, &out.left, &out.right, 1);
    return out;
}

VARNEL_VECTOR_CLONES void HallNetwork::processBlock (const float* left, const float* right, float* outLeft, float* outRight, int n) noexcept
{
    // Pre-delay, then an 8 Hz high-pass against DC and a 15 kHz low-pass so the
    // diffusers never smear the very top of the band.
    const float* inputs[2] = { left, right };
    for (size_t c = 0; c < 2; ++c)
        predelayLines[c].processBlock (inputs[c], conditioned[c].data(), n, predelayTap);

    // Both channels in one loop, on local copies, so their recurrences overlap.
    std::array<OnePole, 2> dc = dcBlock, lowpass = inputLowpass;
    for (int j = 0; j < n; ++j)
        for (size_t c = 0; c < 2; ++c)
        {
            const auto p = conditioned[c][(size_t) j];
            const auto h = p - dc[c].process (p);
            conditioned[c][(size_t) j] = lowpass[c].process (h);
        }
    dcBlock = dc;
    inputLowpass = lowpass;

    // Eight copies of each side, scaled to keep the energy, into both banks; the
    // copies of a side share one line.
    for (size_t c = 0; c < 2; ++c)
    {
        for (int j = 0; j < n; ++j)
            scratch[(size_t) j] = inverseRootEight * conditioned[c][(size_t) j];
        spreadLines[c].writeBlock (scratch.data(), n);
    }

    std::array<const HallDelayLine*, 16> spread;
    for (size_t k = 0; k < 16; ++k)
        spread[k] = &spreadLines[k < 8 ? 0 : 1];

    earlyBank.processBlockFrom (spread, earlyBlock, n, earlyScale);
    lateBank.processBlockFrom (spread, lateBlock, n, lateScale);

    // The attack stage staggers the tail's entry into the network.
    for (size_t k = 0; k < 16; ++k)
        attackLines[k].processBlock (lateBlock[k].data(), attackBlock[k].data(), n, attackTaps[k]);

    // The feedback network. Its shortest loop is far longer than a block, so the
    // whole block is read before any of it is written.
    // Each line's own slow modulation keeps the tail from ringing at its lengths.
    for (int j = 0; j < n; ++j)
    {
        auto& w = wobbles[(size_t) j];
        lfo.advance (w.data());
        #pragma omp simd
        for (size_t k = 0; k < 16; ++k)
            w[k] = fdnLengths[k] + w[k] * modDepthSamples - 1.0f;
    }

    toChannelMajor (wobbles, lineDelays);

    for (size_t k = 0; k < 16; ++k)
        fdnLines[k].readAheadBlock (lineDelays[k].data(), lineReads[k].data(), n);

    for (int j = 0; j < n; ++j)
    {
        taps[0][(size_t) j] = 0.0f;
        taps[1][(size_t) j] = 0.0f;
    }
    for (size_t k = 0; k < 16; ++k)
        for (int j = 0; j < n; ++j)
        {
            taps[0][(size_t) j] += design.tapLeft[k] * lineReads[k][(size_t) j];
            taps[1][(size_t) j] += design.tapRight[k] * lineReads[k][(size_t) j];
        }

    toSampleMajor (lineReads, reads);

    // The lines' decay filters and the output stage are independent recurrences:
    // taken sample by sample in one loop, each fills the other's waits. The two
    // channels' filters run on local copies, so their states stay in registers.
    const size_t earlyChannel[2] = { 3, 12 };
    const bool blendEarly = earlyBlend < 1.0f;
    std::array<std::array<Biquad, 2>, 2> eq = eqFilters;
    std::array<HallToneFilter, 2> toneFilters = tone;
    std::array<OnePole, 2> lowCut = lowCutFilter, highCut = highCutFilter;
    float rendered[2][HallDelayLine::maxBlock];

    for (int j = 0; j < n; ++j)
    {
        damping.process (reads[(size_t) j].data(), damped[(size_t) j].data());

        for (size_t c = 0; c < 2; ++c)
        {
            auto q = (float) eq[c][0].process ((double) taps[c][(size_t) j]);
            q = (float) eq[c][1].process ((double) q);

            auto e = earlyBlock[earlyChannel[c]][(size_t) j];
            if (blendEarly)
            {
                const auto g = dryEarlyWeight * conditioned[c][(size_t) j];
                e = (e - g) * earlyBlend + g;
            }

            auto sample = (lateGain * q + earlyGain * e) * design.outputGain;
            sample = toneFilters[c].process (sample);
            sample = sample - lowCut[c].process (sample);
            rendered[c][j] = highCut[c].process (sample);
        }
    }

    eqFilters = eq;
    tone = toneFilters;
    lowCutFilter = lowCut;
    highCutFilter = highCut;
    std::copy (rendered[0], rendered[0] + n, outLeft);
    std::copy (rendered[1], rendered[1] + n, outRight);

    toChannelMajor (damped, mixBlock);

    butterflyMix16 (fdnRotation, mixBlock, false);

    // The feedback has no further gain: each line's decay lives in its filter.
    for (size_t k = 0; k < 16; ++k)
    {
        const auto& fed = mixBlock[design.feedbackSource[k]];
        for (int j = 0; j < n; ++j)
            scratch[(size_t) j] = fed[(size_t) j] + attackBlock[k][(size_t) j];
        fdnLines[k].writeBlock (scratch.data(), n);
    }
}

} // namespace dsp_engines
