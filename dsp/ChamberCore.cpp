/*
 * Computes a stereo room reverb in two characters chosen by an integer flag. The input is
 * band-limited and pre-delayed, then split into early reflections and a late feed; both run
 * through damped allpass chains, and the late feed continues through attack taps into a
 * twelve-line feedback network whose output joins the reflections before the tone and cut filters.
 * updateCoefficients turns settings into ramp targets; audio then runs sample by sample while
 * values glide, or in block loops once they rest, on the same lines and filter states. Call
 * prepare first, then updateCoefficients, then process.
 */
#include "ChamberCore.h"

#include "OnePole.h"
#include "VectorTargets.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace dsp_engines
{

namespace
{
    constexpr double pi = 3.14159265358979323846264338327950;
    constexpr double twoPi = 2.0 * pi;

    using Ramp = ChamberCore::Ramp;
    using Block = std::array<float, (size_t) ChamberCore::maxBlock>;

    // Loop delays of the network in seconds at full size, line 0 first: the
    // stone chamber's spread wider, for its longer, brighter tail.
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
        // The attack window in seconds: attackC1 is the part that grows with the attack setting,
        // attackC2 the spread that remains at zero attack.
        float attackC1, attackC2;
        float earlyGainBase, lateGainBase;
        float bassFactorBase, bassDivisor;
        const std::array<float, ChamberCore::numLines>& lineLengths;
    };

    // A soft, dark velvet room and a bright stone one whose reflections spread wider.
    const ChamberCharacter velvet { 35.0f, 13500.0f, 7200.0f, 0.76f, 1.75f, 0.07f, 0.011f, 0.34f, 2.4f, 1.35f, 1.32f, velvetLengths };
    const ChamberCharacter stone { 45.0f, 16500.0f, 10500.0f, 0.68f, 1.3f, 0.093f, 0.019f, 0.48f, 2.3f, 1.4f, 1.42f, stoneLengths };

    const ChamberCharacter& characterFor (int stoneFlag) noexcept { return stoneFlag != 0 ? stone : velvet; }

    // In stone the factor cycles through 1.1, 1.165, 1.23 and 1.295 from tap to tap; velvet keeps
    // the table's times.
    float earlyTapStretch (int stoneFlag, int tap) noexcept
    {
        return stoneFlag != 0 ? 1.1f + 0.065f * (float) (tap % 4) : 1.0f;
    }

    // Signs with which a line takes in the left and right attack layers.
    constexpr float injection = 0.28867513f; // 1/sqrt(12)
    // A line whose index has the given bit set takes the layer in negated. Bit 1 gives + - + - and
    // bit 2 gives + + - -, so over twelve lines the two sign patterns are orthogonal and left and
    // right enter the network as independent signals.
    constexpr std::array<float, ChamberCore::numLines> makeSigns (int bit)
    {
        std::array<float, ChamberCore::numLines> g {};
        for (int k = 0; k < ChamberCore::numLines; ++k)
            g[(size_t) k] = (k & bit) != 0 ? -injection : injection;
        return g;
    }
    constexpr auto leftInjectionSigns = makeSigns (1);
    constexpr auto rightInjectionSigns = makeSigns (2);

    // Rounds a loop to whole samples, so that an allpass at rest reads exact samples and
    // interpolation does not dull its loop.
    float nearest (float x) noexcept { return std::round (x); }

    // A trapezoidal one-pole: the state moves by twice the step v, so it is not the last output.
    // With coef 0.25 and a constant input of 1 from rest, the outputs are 0.25, then 0.625, and
    // the states 0.5, then 0.75.
    float lowPass (float x, float coef, float& state) noexcept
    {
        const auto v = (x - state) * coef;
        const auto y = v + state;
        state = y + v;
        return y;
    }

    /** y += column × x, one matrix column into the product. */
    inline void addScaled (const float* __restrict column, float x, float* __restrict y) noexcept
    {
        // The inner loop of four lanes needs numLines to be a multiple of 4; otherwise the last
        // chunk would run past both arrays.
        for (size_t chunk = 0; chunk < (size_t) ChamberCore::numLines; chunk += 4)
            for (size_t k = chunk; k < chunk + 4; ++k)
                y[k] += column[k] * x;
    }

    // Compares bytes, not values: 0 and -0 count as a change, which costs only a recalculation,
    // while an unchanged NaN counts as the same.
    bool sameBits (const ReverbSettings& a, const ReverbSettings& b) noexcept
    {
        return std::memcmp (&a, &b, sizeof (ReverbSettings)) == 0;
    }

    /** The decay filters of N paths side by side, coefficients from the ramps at
        `base`: x in, filtered x out. */
    template <size_t N>
    inline void processDecayFilters (const std::array<float, Ramp::count>& v, size_t base, std::array<float, N>& bassStates,
                                 std::array<float, N>& dampStates, float* __restrict x) noexcept
    {
        // Each coefficient is stored as a run of N neighbouring lanes, so N must equal the lane
        // count that updateDecayCoefficients used for the same base.
        const float* __restrict gain = v.data() + base + Ramp::gain * N;
        const float* __restrict bassGain = v.data() + base + Ramp::bassGain * N;
        const float* __restrict hfRatio = v.data() + base + Ramp::hfRatio * N;
        const float* __restrict bassCoef = v.data() + base + Ramp::bassCoef * N;
        const float* __restrict dampCoef = v.data() + base + Ramp::dampCoef * N;
        float* __restrict bassState = bassStates.data();
        float* __restrict dampState = dampStates.data();

        for (size_t i = 0; i < N; ++i)
        {
            auto d = (x[i] - bassState[i]) * bassCoef[i];
            const auto b = d + bassState[i];
            bassState[i] = b + d;
            // b is the band below the bass corner. It ends up scaled by bassGain and the rest by
            // gain, since gain × b is taken out again.
            const auto y = gain[i] * x[i] + (bassGain[i] - gain[i]) * b;
            d = (y - dampState[i]) * dampCoef[i];
            const auto h = d + dampState[i];
            dampState[i] = h + d;
            // What lies above the damping corner is scaled by hfRatio, on top of gain. Well above
            // both corners the path therefore has gain × hfRatio, and at DC just bassGain.
            x[i] = (1.0f - hfRatio[i]) * h + hfRatio[i] * y;
        }
    }
}

// Takes its arguments in the opposite order to OnePole::settingCoefficient.
float ChamberCore::cutoff (double rate, float frequency) noexcept
{
    return OnePole::settingCoefficient (frequency, rate);
}

void ChamberCore::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;

    // Rows of the orthonormal DCT-II, their frequencies shuffled so neighbouring
    // lines feed each other through unrelated patterns.
    for (int row = 0; row < numLines; ++row)
    {
        // 5 and 12 share no factor, so every k from 0 to 11 occurs once and the matrix stays
        // orthonormal; row 9 gets k = 0, the constant row. Being orthonormal, the mixing itself
        // neither adds nor removes energy, which leaves the decay to the filters in the loops.
        const int k = (3 + 5 * row) % numLines;
        const auto norm = k == 0 ? std::sqrt (1.0 / 12.0) : std::sqrt (1.0 / 6.0);
        for (int i = 0; i < numLines; ++i)
            mixMatrix[(size_t) row][(size_t) i] = (float) (std::cos ((i + 0.5) * pi * k / 12.0) * norm);
    }

    // The transpose, so that networkStep can add up whole columns with addScaled instead of
    // forming a dot product for each row.
    for (size_t row = 0; row < (size_t) numLines; ++row)
        for (size_t i = 0; i < (size_t) numLines; ++i)
            mixColumns[i][row] = mixMatrix[row][i];

    // These capacities in seconds bound the delays set in updateCoefficients, because a tap beyond
    // a line's capacity is clamped. Longer room tables or attack times need larger values here. At
    // full size and attack, the last stone attack tap lies near 0.124 s.
    for (size_t c = 0; c < 2; ++c)
    {
        predelayLines[c].allocateCeil (sampleRate, 0.26);
        sourceLines[c].allocateCeil (sampleRate, 0.13);
        attackLines[c].allocateCeil (sampleRate, 0.25);
    }
    for (auto& line : diffuserLines)
        line.allocateCeil (sampleRate, 0.05);
    fdnLines.allocateCeil (sampleRate, 0.1);
    fdnAllpassLines.allocateCeil (sampleRate, 0.05);

    // Each later reflection is 0.91 times the one before: 0.28, 0.2548, 0.2319 and so on.
    for (int j = 0; j < numTaps; ++j)
        tapGains[(size_t) j] = std::pow (0.91f, (float) j) * 0.28f;

    reset();
}

void ChamberCore::reset() noexcept
{
    for (auto* lines : { &predelayLines, &sourceLines, &attackLines })
        for (auto& line : *lines)
            line.clear();
    for (auto& line : diffuserLines)
        line.clear();
    fdnLines.clear();
    fdnAllpassLines.clear();

    ramps.reset();

    for (auto* states : { &highPassState, &lowPassState, &earlyDampingState, &lowCutState, &highCutState })
        states->fill (0.0f);
    for (auto& states : toneStates)
        states.fill (0.0f);
    for (auto* states : { &fdnBassState, &fdnDampState, &fdnAllpassBassState, &fdnAllpassDampState })
        states->fill (0.0f);
    diffuserBassState.fill (0.0f);
    diffuserDampState.fill (0.0f);

    lfoPhase = 0.0;
    lfo.reset();
    // Either of these two values makes the next updateCoefficients call run in full, even with
    // unchanged settings, so the ramps cleared above get their targets again.
    lastFlag = -1;
    lastGlided = true;
}

ChamberCore::DecayRule ChamberCore::decayRule (double rate, const ReverbSettings& s, int stoneFlag) noexcept
{
    const auto& room = characterFor (stoneFlag);

    // The bass band lasts longer than the rest, the more so in stone.
    auto factor = s.bass_mult;
    // A flat treble uses bass_mult as it is. With bass_mult at 1 in velvet, the bass decay time is
    // then 1 / 1.32 = 0.76 of s.decay; with any treble shelf it is 1.35 / 1.32 = 1.02 of it.
    if (s.high_shelf != 0.0f)
        factor = std::clamp (std::pow (s.bass_mult, 1.35f) * room.bassFactorBase, 0.2f, 4.5f);

    return { factor, room.bassDivisor, std::pow (10.0f, s.high_shelf / 22.0f), cutoff (rate, s.bass_freq), cutoff (rate, s.high_freq) };
}

ChamberCore::DecayCoefficients ChamberCore::decayCoefficients (float seconds, const ReverbSettings& s, const DecayRule& rule) noexcept
{
    // The constant is ln(0.001), so a signal going round a loop of this many seconds falls by 60
    // dB in s.decay seconds. A 0.05 s loop with a 2 s decay gets g = exp(-0.173) = 0.841, and 40
    // passes give 0.001. s.decay must be above zero.
    const auto k = seconds * -6.9077554f;
    const auto g = std::exp (k / s.decay);
    // The treble gain is divided by g because the filter applies hfRatio to a signal that already
    // carries gain.
    return { g,
             std::exp (k / (rule.bassFactor * s.decay / rule.bassDivisor)),
             std::exp (k / (rule.trebleScale * s.decay)) / g,
             rule.bassCoef,
             rule.dampCoef };
}

ChamberCore::DecayCoefficients ChamberCore::decayCoefficients (double rate, float seconds, const ReverbSettings& s, int stoneFlag) noexcept
{
    return decayCoefficients (seconds, s, decayRule (rate, s, stoneFlag));
}

// Writes one lane of a filter bank's targets. `filters` is the bank's base in the ramps and
// `lanes` its width, 16 for the diffusers and numLines for the network.
void ChamberCore::updateDecayCoefficients (size_t filters, size_t lanes, size_t lane, float seconds,
                                           const ReverbSettings& s, const DecayRule& rule) noexcept
{
    const auto c = decayCoefficients (seconds, s, rule);
    auto& t = ramps.targets();
    t[filters + Ramp::gain * lanes + lane] = c.gain;
    t[filters + Ramp::bassGain * lanes + lane] = c.bassGain;
    t[filters + Ramp::hfRatio * lanes + lane] = c.hfRatio;
    t[filters + Ramp::bassCoef * lanes + lane] = c.bassCoef;
    t[filters + Ramp::dampCoef * lanes + lane] = c.dampCoef;
}

void ChamberCore::updateToneCoefficients (size_t channel, const ReverbSettings& s) noexcept
{
    const auto tone = toneCoefficients (sampleRate, s);
    // The two channels are interleaved, and the order of toneCoefficients' result must match the
    // order of the Ramp entries from tone240 to highShelf, by which processTone reads them back.
    for (size_t i = 0; i < tone.size(); ++i)
        ramps.targets()[Ramp::tone240 + 2 * i + channel] = tone[i];
}

float ChamberCore::processTone (size_t c, float x) noexcept
{
    const auto& v = ramps.values();
    auto& st = toneStates;
    // Lifts the lows around and below 240 Hz by up to 1.22 times, about 1.7 dB.
    auto y = x + 0.22f * lowPass (x, v[Ramp::tone240 + c], st[0][c]);
    const auto l550 = lowPass (y, v[Ramp::tone550 + c], st[1][c]);
    const auto l1600 = lowPass (y, v[Ramp::tone1600 + c], st[2][c]);
    // The difference of the two low-passes is the band between 550 and 1600 Hz, which is lowered a
    // little.
    y = y - 0.18f * (l1600 - l550);
    const auto bass = lowPass (y, v[Ramp::toneBass + c], st[3][c]);
    const auto high = lowPass (y, v[Ramp::toneHigh + c], st[4][c]);
    // The shelf values are gains minus one, so zero leaves a band untouched.
    return y + v[Ramp::lowShelf + c] * bass + v[Ramp::highShelf + c] * (y - high);
}

std::array<float, 7> ChamberCore::toneCoefficients (double rate, const ReverbSettings& s) noexcept
{
    // A flat treble leaves the bass shelf flat too; any treble cut brings the
    // bass shelf in with a small lift.
    auto dB = 0.0f;
    if (s.high_shelf != 0.0f)
        dB = std::clamp (2.6f * std::log2 (std::clamp (s.bass_mult, 0.25f, 4.0f)) + 1.4f, -6.5f, 3.6f);

    // With bass_mult at 1 and some treble cut, dB is 1.4 and the bass shelf value 0.175. The
    // treble shelf is milder here than in the decay: a high_shelf of -22 gives 10^-0.5 - 1 =
    // -0.684, a cut of 10 dB.
    return { cutoff (rate, 240.0f), cutoff (rate, 550.0f), cutoff (rate, 1600.0f),
             cutoff (rate, s.bass_freq), cutoff (rate, s.high_freq),
             std::pow (10.0f, dB / 20.0f) - 1.0f, std::pow (10.0f, s.high_shelf / 44.0f) - 1.0f };
}

void ChamberCore::updateCoefficients (const ReverbSettings& s, int stoneFlag) noexcept
{
    // An unchanged call returns early only if the last commit did not glide. After a glide the
    // same settings pass through again, so that cacheTaps can run once the values have settled.
    if (stoneFlag == lastFlag && ! lastGlided && sameBits (s, lastSettings))
        return;

    lastFlag = stoneFlag;
    lastSettings = s;

    const auto& room = characterFor (stoneFlag);
    const auto r = (float) sampleRate;
    auto& t = ramps.targets();

    const auto early = s.early_diff * 0.01f;
    const auto late = s.late_diff * 0.01f;
    const auto a = s.attack * 0.01f;
    // Runs from 0.46 at size 0 to 1 at size 100 and scales every delay of the room except the
    // pre-delay.
    const auto sizeScale = s.size * 0.54f * 0.01f + 0.46f;

    t[Ramp::predelaySamples] = r * s.predelay * 0.001f;
    t[Ramp::earlyGain] = (1.0f - a * 0.74f) * room.earlyGainBase;
    t[Ramp::lateGain] = (a * 0.08f + 1.0f) * room.lateGainBase;
    t[Ramp::lfoIncrement] = (float) ((double) s.mod_rate * twoPi / sampleRate);
    t[Ramp::modDepthSamples] = r * s.mod_depth * 0.00000055f;

    const auto rule = decayRule (sampleRate, s, stoneFlag);
    double sum = 0.0;
    for (int k = 0; k < numLines; ++k)
    {
        const auto line = (size_t) k;
        // The filter gains below are worked out from the rounded length, so each line's decay
        // matches the loop it really runs.
        const auto length = std::max (4.0f, nearest (sizeScale * room.lineLengths[line] * r));
        t[Ramp::fdnLengths + line] = length;
        updateDecayCoefficients (Ramp::fdnFilters, numLines, line, length / r, s, rule);

        const auto allpassSeconds = ((float) ((7 * k) % 13) * 0.00046f + 0.0017f) * (late * 0.55f + 0.6f) * sizeScale;
        const auto allpassLength = std::max (1.0f, nearest (r * allpassSeconds));
        t[Ramp::fdnAllpassLengths + line] = allpassLength;
        t[Ramp::fdnAllpassGains + line] = late * 0.72f + 0.04f;
        updateDecayCoefficients (Ramp::fdnAllpassFilters, numLines, line, allpassLength / r, s, rule);

        // Adds up the time of one trip round each line, allpass included, for the input gain
        // below.
        sum += (double) length / sampleRate + (double) allpassSeconds;

        // Each line takes the attack layer in at its own point of the attack window.
        const auto u = ((float) ((5 * k) % 12) + 0.5f) / 12.0f;
        // (5k) mod 12 visits the twelve slots out of order, so neighbouring lines take the sound
        // in at scattered times. At full size velvet spans 3 ms + 11 ms × u with no attack and 17
        // ms + 81 ms × u at full attack.
        t[Ramp::attackTapDelays + line] = (a * (0.014f + room.attackC1 * u) + 0.003f + room.attackC2 * u) * sizeScale * r;
    }

    // Feeds the network so its steady level does not depend on the decay.
    t[Ramp::inputGain] = (float) std::sqrt (1.0 - std::exp (sum * -13.81551056 / ((double) s.decay * 12.0)));

    for (int c = 0; c < 2; ++c)
    {
        const auto ch = (size_t) c;
        t[Ramp::inputHighPass + ch] = cutoff (sampleRate, room.inputHighPass);
        t[Ramp::inputLowPass + ch] = cutoff (sampleRate, room.inputLowPass);
        t[Ramp::earlyDamping + ch] = cutoff (sampleRate, room.earlyDampingCorner);
        t[Ramp::lowCutFilter + ch] = cutoff (sampleRate, s.low_cut);
        t[Ramp::highCutFilter + ch] = cutoff (sampleRate, s.high_cut);
        updateToneCoefficients (ch, s);

        // The left taps run a little later than the right, widening the image.
        for (int j = 0; j < numTaps; ++j)
        {
            // Tap 0 has no offset, so the first reflection reaches both sides together. Tap 1 has
            // 0.3 ms: in velvet at full size it comes at 7.4 ms on the left and 6.8 ms on the
            // right.
            auto offset = j == 0 ? 0.0f : (float) (j % 3) * 0.00013f + 0.00017f;
            if (c == 1)
                offset = -offset;
            t[Ramp::earlyTapDelays + ch * numTaps + (size_t) j] = (earlyTapTimes[(size_t) j] * earlyTapStretch (stoneFlag, j) + offset) * r * sizeScale;
        }

        for (int j = 0; j < numDiffusers; ++j)
        {
            const auto jf = (float) j, cf = (float) c;
            // The stages lengthen as 1, 2.1, 4.3 and 7.6 ms on the left, before scaling; the right
            // is slightly longer at each stage, which keeps the sides decorrelated.
            const auto seconds = (0.001f + 0.00055f * jf * (jf + 1.0f) + cf * (0.00013f + 0.00009f * jf)) * (early * 0.7f + 0.45f) * sizeScale;

            // Each stage holds four lanes: early left, early right, late left, late right.
            // runDiffusers and glidingStep index their chains in this same order.
            const auto e = (size_t) j * 4 + ch;
            // At least one sample, since the loops are read at length - 1, which must not go below
            // zero.
            const auto earlyLength = std::max (1.0f, nearest (r * seconds));
            t[Ramp::diffuserLengths + e] = earlyLength;
            t[Ramp::diffuserGains + e] = early * room.earlyAllpassGainFactor;
            updateDecayCoefficients (Ramp::diffuserFilters, 16, e, earlyLength / r, s, rule);

            const auto l = (size_t) j * 4 + 2 + ch;
            const auto lateLength = std::max (1.0f, nearest (room.lateAllpassLengthFactor * seconds * (late * 0.6f + 0.55f) * r));
            t[Ramp::diffuserLengths + l] = lateLength;
            t[Ramp::diffuserGains + l] = late * 0.68f + 0.06f;
            updateDecayCoefficients (Ramp::diffuserFilters, 16, l, lateLength / r, s, rule);
        }
    }

    lastGlided = ramps.commit();
    // While values glide, glidingStep reads its delays straight from the ramps, so fixed taps are
    // needed only at rest.
    if (! lastGlided)
        cacheTaps();
}

void ChamberCore::cacheTaps() noexcept
{
    const auto& v = ramps.values();

    // A tap depends only on the delay and the line's capacity, so one taken from the left line
    // serves the right line of the same size too.
    predelayTap = predelayLines[0].tap (v[Ramp::predelaySamples]);
    newestTap = sourceLines[0].tap (0.0f);
    for (size_t c = 0; c < 2; ++c)
        for (size_t j = 0; j < (size_t) numTaps; ++j)
            earlyTaps[c][j] = sourceLines[0].tap (v[Ramp::earlyTapDelays + c * numTaps + j]);
    for (size_t k = 0; k < (size_t) numLines; ++k)
    {
        attackTaps[k] = attackLines[0].tap (v[Ramp::attackTapDelays + k]);
        fdnAllpassLines.setTap (fdnAllpassLoops, k, v[Ramp::fdnAllpassLengths + k] - 1.0f);
    }

    // The longest stretch runDiffusers may handle at once: the shortest loop's length in samples,
    // at most maxBlock. Loops of at least one sample keep it at 1 or more, so that method's loop
    // moves on.
    shortestLoop = maxBlock;
    for (size_t i = 0; i < diffuserLoops.size(); ++i)
    {
        diffuserLoops[i] = diffuserLines[i].tap (v[Ramp::diffuserLengths + i] - 1.0f);
        shortestLoop = std::min (shortestLoop, (int) diffuserLoops[i].whole + 1);
    }
}

StereoSample ChamberCore::processSample (float inL, float inR) noexcept
{
    StereoSample out;
    processBlock (&inL, &inR, &out.left, &out.right, 1);
    return out;
}

// n may be at most maxBlock, the size of the working arrays in runStretch. Both paths read an
// input sample before they write that output position, so outL may be inL and outR may be inR.
void ChamberCore::processBlock (const float* inL, const float* inR, float* outL, float* outR, int n) noexcept
{
    if (! ramps.isMoving())
    {
        runStretch (inL, inR, outL, outR, n);
        return;
    }

    // Every value glides: a sample at a time, each with its own step of the glide.
    for (int k = 0; k < n; ++k)
    {
        const auto out = glidingStep (inL[k], inR[k]);
        outL[k] = out.left;
        outR[k] = out.right;
    }
}

StereoSample ChamberCore::glidingStep (float inL, float inR) noexcept
{
    // The same signal flow as runStretch, one sample long, with every read at the
    // delay its ramp has reached.
    ramps.advance();
    const auto& v = ramps.values();
    const float in[2] { inL, inR };

    for (size_t c = 0; c < 2; ++c)
    {
        auto y = in[c] - lowPass (in[c], v[Ramp::inputHighPass + c], highPassState[c]);
        predelayLines[c].write (lowPass (y, v[Ramp::inputLowPass + c], lowPassState[c]));
    }
    float source[2];
    for (size_t c = 0; c < 2; ++c)
        source[c] = predelayLines[c].read (v[Ramp::predelaySamples]);
    // Both source lines must be written before the taps are read, because each side's taps also
    // read the other side's line.
    for (size_t c = 0; c < 2; ++c)
        sourceLines[c].write (source[c]);

    std::array<float, 16> chains {};
    for (size_t c = 0; c < 2; ++c)
    {
        for (size_t j = 0; j < (size_t) numTaps; ++j)
        {
            const auto d = v[Ramp::earlyTapDelays + c * numTaps + j];
            chains[c] += tapGains[j] * (0.78f * sourceLines[c].read (d) + 0.22f * sourceLines[1 - c].read (d));
        }
        chains[2 + c] = sourceLines[c].read (0.0f);
    }

    std::array<float, 16> returned;
    // Read before this sample is written, a delay of 0 gives the previous sample, so a loop of a
    // given length is read at length - 1.
    for (size_t i = 0; i < 16; ++i)
        returned[i] = diffuserLines[i].read (v[Ramp::diffuserLengths + i] - 1.0f);
    processDecayFilters<16> (v, Ramp::diffuserFilters, diffuserBassState, diffuserDampState, returned.data());
    for (size_t stage = 0; stage < (size_t) numDiffusers; ++stage)
        for (size_t chain = 0; chain < 4; ++chain)
        {
            const auto i = stage * 4 + chain;
            const auto g = v[Ramp::diffuserGains + i];
            const auto w = chains[chain] + g * returned[i];
            chains[chain] = returned[i] - g * w;
            diffuserLines[i].write (w);
        }

    float early[2];
    for (size_t c = 0; c < 2; ++c)
    {
        early[c] = lowPass (chains[c], v[Ramp::earlyDamping + c], earlyDampingState[c]);
        attackLines[c].write (chains[2 + c]);
    }

    std::array<float, numLines> injected;
    const auto gIn = v[Ramp::inputGain];
    for (size_t line = 0; line < (size_t) numLines; ++line)
    {
        const auto t = v[Ramp::attackTapDelays + line];
        injected[line] = gIn * (leftInjectionSigns[line] * attackLines[0].read (t) + rightInjectionSigns[line] * attackLines[1].read (t));
    }

    // networkStep reads its allpasses through these stored taps, so they have to follow the ramps
    // before every call; at rest cacheTaps has set them.
    for (size_t k = 0; k < (size_t) numLines; ++k)
        fdnAllpassLines.setTap (fdnAllpassLoops, k, v[Ramp::fdnAllpassLengths + k] - 1.0f);

    const auto late = networkStep (injected);
    const auto eg = v[Ramp::earlyGain] * 1.3333334f;
    const auto lg = v[Ramp::lateGain] * 1.3333334f;
    const float lateSum[2] { late.left, late.right };

    float out[2];
    for (size_t c = 0; c < 2; ++c)
    {
        auto y = processTone (c, lg * lateSum[c] + eg * early[c]);
        y = y - lowPass (y, v[Ramp::lowCutFilter + c], lowCutState[c]);
        out[c] = lowPass (y, v[Ramp::highCutFilter + c], highCutState[c]);
    }
    return { out[0], out[1] };
}

void ChamberCore::runStretch (const float* inL, const float* inR, float* outL, float* outR, int n) noexcept
{
    const auto& v = ramps.values();
    const float* in[2] { inL, inR };

    // The band-limited, pre-delayed input of both channels.
    // The filters' states carry from sample to sample; both channels step
    // together so the two chains overlap.
    std::array<Block, 2> source, x;
    // Each high-pass is the input minus its low-pass.
    for (int k = 0; k < n; ++k)
        for (size_t c = 0; c < 2; ++c)
        {
            const auto input = in[c][k];
            auto y = input - lowPass (input, v[Ramp::inputHighPass + c], highPassState[c]);
            x[c][(size_t) k] = lowPass (y, v[Ramp::inputLowPass + c], lowPassState[c]);
        }
    for (size_t c = 0; c < 2; ++c)
    {
        predelayLines[c].writeBlock (x[c].data(), n);
        predelayLines[c].readBlock (predelayTap, source[c].data(), n);
    }
    for (size_t c = 0; c < 2; ++c)
        sourceLines[c].writeBlock (source[c].data(), n);

    // Each tap hears mostly its own side, a little of the other.
    std::array<Block, 4> chains {};
    for (size_t c = 0; c < 2; ++c)
    {
        auto& er = chains[c];
        for (size_t j = 0; j < (size_t) numTaps; ++j)
        {
            Block own, other;
            sourceLines[c].readBlock (earlyTaps[c][j], own.data(), n);
            sourceLines[1 - c].readBlock (earlyTaps[c][j], other.data(), n);
            const auto g = tapGains[j];
            for (int k = 0; k < n; ++k)
                er[(size_t) k] += g * (0.78f * own[(size_t) k] + 0.22f * other[(size_t) k]);
        }
        sourceLines[c].readBlock (newestTap, chains[2 + c].data(), n);
    }

    runDiffusers (chains, n);

    std::array<Block, 2> early;
    for (int k = 0; k < n; ++k)
        for (size_t c = 0; c < 2; ++c)
            early[c][(size_t) k] = lowPass (chains[c][(size_t) k], v[Ramp::earlyDamping + c], earlyDampingState[c]);
    for (size_t c = 0; c < 2; ++c)
        attackLines[c].writeBlock (chains[2 + c].data(), n);

    // What every network line takes in from the attack layer, sample by sample.
    std::array<std::array<float, numLines>, (size_t) maxBlock> injected;
    const auto gIn = v[Ramp::inputGain];
    for (size_t line = 0; line < (size_t) numLines; ++line)
    {
        Block left, right;
        attackLines[0].readBlock (attackTaps[line], left.data(), n);
        attackLines[1].readBlock (attackTaps[line], right.data(), n);
        for (int k = 0; k < n; ++k)
            injected[(size_t) k][line] = gIn * (leftInjectionSigns[line] * left[(size_t) k] + rightInjectionSigns[line] * right[(size_t) k]);
    }

    float* out[2] { outL, outR };
    // The network goes one sample at a time, since its lines are read at modulated delays and feed
    // one another.
    for (int k = 0; k < n; ++k)
    {
        const auto late = networkStep (injected[(size_t) k]);
        const auto eg = v[Ramp::earlyGain] * 1.3333334f;
        const auto lg = v[Ramp::lateGain] * 1.3333334f;
        const float lateSum[2] { late.left, late.right };

        for (size_t c = 0; c < 2; ++c)
        {
            auto y = processTone (c, lg * lateSum[c] + eg * early[c][(size_t) k]);
            y = y - lowPass (y, v[Ramp::lowCutFilter + c], lowCutState[c]);
            out[c][k] = lowPass (y, v[Ramp::highCutFilter + c], highCutState[c]);
        }
    }
}

VARNEL_VECTOR_CLONES void ChamberCore::runDiffusers (std::array<Block, 4>& chains, int n) noexcept
{
    // The early allpasses of both channels and the late ones run as four chains
    // of four. An allpass reads its loop before it writes it, so over a stretch no
    // longer than the shortest loop every read comes from before the stretch: the
    // reads and their decay filters go first, all sixteen side by side, then the
    // chains pass through.
    const auto& v = ramps.values();

    for (int start = 0; start < n;)
    {
        // With n at 24 and a shortest loop of 10, the stretches are 10, 10 and 4 samples. This
        // meets readAheadBlock's condition that t.whole is at least m - 1.
        const auto m = std::min (n - start, shortestLoop);

        std::array<std::array<float, 16>, (size_t) maxBlock> returned;
        // The stride of 16 puts sample k of loop i at returned[k][i], so the filters find the
        // sixteen lanes of one sample side by side.
        for (size_t i = 0; i < 16; ++i)
            diffuserLines[i].readAheadBlock (diffuserLoops[i], returned[0].data() + i, m, 16);
        for (int k = 0; k < m; ++k)
            processDecayFilters<16> (v, Ramp::diffuserFilters, diffuserBassState, diffuserDampState, returned[(size_t) k].data());

        for (size_t stage = 0; stage < (size_t) numDiffusers; ++stage)
            for (size_t chain = 0; chain < 4; ++chain)
            {
                const auto i = stage * 4 + chain;
                const auto g = v[Ramp::diffuserGains + i];
                auto* x = chains[chain].data() + start;

                Block w;
                // The allpass itself, in place: a stage leaves its output in the chain as the next
                // stage's input, while w goes into the loop.
                for (int k = 0; k < m; ++k)
                {
                    const auto d = returned[(size_t) k][i];
                    w[(size_t) k] = x[k] + g * d;
                    x[k] = d - g * w[(size_t) k];
                }
                diffuserLines[i].writeBlock (w.data(), m);
            }

        start += m;
    }
}

// One sample of the feedback network, used by both audio paths. All reads come before the writes,
// and fdnAllpassLoops must be set beforehand.
VARNEL_VECTOR_CLONES StereoSample ChamberCore::networkStep (const std::array<float, numLines>& injection) noexcept
{
    const auto& v = ramps.values();
    const auto depth = v[Ramp::modDepthSamples];

    // One lane per line: modulated reads, decay filters, allpasses.
    std::array<float, numLines> wobble, d, x, o;
    lfo.compute (lfoPhase, wobble);
    // The LFO moves each line's read around its length; the 1 is taken off because the lines are
    // read before this sample is written.
    for (size_t k = 0; k < (size_t) numLines; ++k)
        d[k] = wobble[k] * depth + v[Ramp::fdnLengths + k] - 1.0f;
    fdnLines.readAll (d, x);
    processDecayFilters<numLines> (v, Ramp::fdnFilters, fdnBassState, fdnDampState, x.data());

    std::array<float, numLines> returned, w;
    fdnAllpassLines.readAll (fdnAllpassLoops, returned);
    processDecayFilters<numLines> (v, Ramp::fdnAllpassFilters, fdnAllpassBassState, fdnAllpassDampState, returned.data());
    for (size_t k = 0; k < (size_t) numLines; ++k)
    {
        const auto g = v[Ramp::fdnAllpassGains + k];
        w[k] = x[k] + g * returned[k];
        o[k] = returned[k] - g * w[k];
    }
    fdnAllpassLines.write (w);

    const auto shared = o[8] + o[9] + o[10] + o[11];
    const auto outL = 0.45f * (o[0] + o[1] + o[2] + o[3]) + 0.2f * shared;
    const auto outR = 0.45f * (o[4] + o[5] + o[6] + o[7]) + 0.2f * shared;

    // Every line feeds every other through the matrix, summed in column order.
    std::array<float, numLines> y {};
    for (size_t i = 0; i < (size_t) numLines; ++i)
        addScaled (mixColumns[i].data(), o[i], y.data());
    // The attack layer joins after the matrix, so it enters each line with its own sign and is
    // first heard once that line's delay has passed.
    for (size_t k = 0; k < (size_t) numLines; ++k)
        y[k] = y[k] + injection[k];
    fdnLines.write (y);

    const auto increment = (double) v[Ramp::lfoIncrement];
    lfoPhase += increment;
    // One subtraction is enough as long as the increment stays below a full turn.
    if (lfoPhase > twoPi)
        lfoPhase -= twoPi;
    lfo.advance (increment);

    return { outL, outR };
}

} // namespace dsp_engines
