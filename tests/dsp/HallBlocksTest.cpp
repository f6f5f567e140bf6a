/*
 * Checks the hall reverb's building blocks in isolation: delay line, modulation oscillators,
 * random sequence, diffuser, rotation mix and filters. Block routines are compared bit for bit
 * with the same work done sample by sample, on fixed-seed noise, so a failure repeats. Other tests
 * pin designed delays and coefficients to literal values, with a tolerance where rounding is
 * expected. The diffuser tests prepare their banks from one shared set of step lengths and one
 * seed, so the literal tables describe the same bank whose behaviour is tested. Each test builds
 * its own objects, and no state passes from one to the next.
 */
#include <Biquad.h>
#include <DiffuserBank.h>
#include <HallDampingFilter.h>
#include <HallDelayLine.h>
#include <HallLfoBank.h>
#include <HallToneFilter.h>
#include <Rotation.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

using namespace dsp_engines;

namespace
{
    constexpr DiffuserBank::StepLengths concertSteps { 3.7f, 5.9f, 9.3f, 14.9f, 23.1f, 36.7f };
    constexpr uint32_t concertSeed = 1911686571u;
}

TEST (HallDelayLine, CapacityIsExactAndReadsBehaveAsTheSharedLine)
{
    // The capacity is cut to whole samples and never falls below 1: 12.9 gives 12, while 0.5, -3
    // and NaN all give 1. The ring itself is a power of two with room to spare, 16 slots for 12
    // and 8 slots for 1.
    struct Case { double capacity; int maxDelay; size_t size; };
    for (const auto& c : { Case { 12480.0, 12480, 16384 }, Case { 12.9, 12, 16 }, Case { 0.5, 1, 8 }, Case { -3.0, 1, 8 },
                           Case { std::nan (""), 1, 8 } })
    {
        HallDelayLine line;
        line.allocate (c.capacity);
        EXPECT_EQ (line.getMaxDelay(), c.maxDelay) << c.capacity;
        EXPECT_EQ (line.getSize(), c.size) << c.capacity;
    }

    HallDelayLine line;
    line.allocate (16.0);
    for (float x : { 1.0f, 2.0f, 3.0f, 4.0f })
        line.write (x);
    EXPECT_FLOAT_EQ (line.read (0.0f), 4.0f);
    // Delay 0 is the newest sample. Delay 2 holds 2 and delay 3 holds 1, so 2.5 interpolates to
    // 1.5. A negative delay is held at 0, and one beyond the capacity reads as the capacity does.
    EXPECT_FLOAT_EQ (line.read (2.5f), 1.5f);
    EXPECT_FLOAT_EQ (line.read (-3.0f), 4.0f);
    EXPECT_FLOAT_EQ (line.read (1.0e9f), line.read (16.0f));
}

// A block of writes and reads at a fixed tap is exactly that many write-then-read
// steps, for short and long delays, tiny and large rings, across the wrap.
TEST (HallDelayLine, BlocksMatchSampleBySampleSteps)
{
    std::mt19937 random (3);
    std::uniform_real_distribution<float> signal (-1.0f, 1.0f);

    // The delays include some shorter than a block, where a read must find samples written by the
    // same call, and 1.0e6, which lies beyond every capacity and has to be limited.
    for (double capacity : { 0.0, 5.0, 13.0, 40.0, 300.0 })
        for (float delay : { 0.0f, 0.25f, 1.5f, 7.0f, 31.5f, 32.0f, 33.75f, 290.2f, 1.0e6f })
        {
            HallDelayLine blocks, steps;
            blocks.allocate (capacity);
            steps.allocate (capacity);
            // The tap is worked out once, after allocate, because its limit depends on the line's
            // capacity. It must limit and split the delay just as read does, or the block output
            // drifts from the reference.
            const auto tap = blocks.tapFor (delay);

            for (int round = 0; round < 40; ++round)
            {
                // full periods (the common case) and any shorter length
                const auto n = round % 3 == 0 ? HallDelayLine::maxBlock : 1 + (int) (random() % HallDelayLine::maxBlock);
                std::vector<float> in ((size_t) n), out ((size_t) n);
                for (auto& x : in)
                    x = signal (random);

                blocks.processBlock (in.data(), out.data(), n, tap, -1.0f);
                for (int j = 0; j < n; ++j)
                {
                    // Writing comes before reading, so a delay of 0 returns the sample just
                    // written.
                    steps.write (in[(size_t) j]);
                    // The block call was given a gain of -1, hence the negated reference. ASSERT
                    // ends the test at the first mismatch, since the noise and line state would
                    // make the later ones follow from it.
                    ASSERT_EQ (out[(size_t) j], -steps.read (delay)) << capacity << " " << delay << " " << round << " " << j;
                }

                // reads of a block written later agree too, and the per-sample
                // read keeps working on a line fed by blocks
                ASSERT_EQ (blocks.read (delay), steps.read (delay));
                ASSERT_EQ (blocks.readAhead (0, delay), steps.read (delay));
            }
        }
}

// A modulated block read gives what readAhead gives sample by sample: for delays
// that drift by less than a sample, that jump about, that cross whole samples or
// leave the line's range, before and across the ring's wrap.
TEST (HallDelayLine, ModulatedBlockReadsMatchReadAhead)
{
    std::mt19937 random (9);
    std::uniform_real_distribution<float> signal (-1.0f, 1.0f);

    for (double capacity : { 40.0, 300.0, 700.0 })
    {
        HallDelayLine line;
        line.allocate (capacity);
        const auto top = (float) line.getMaxDelay();

        for (int round = 0; round < 200; ++round)
        {
            const auto n = 1 + (int) (random() % HallDelayLine::maxBlock);
            float delays[HallDelayLine::maxBlock], out[HallDelayLine::maxBlock], in[HallDelayLine::maxBlock];
            // The random factor lies between 0 and 1, so base runs from 33 up to one sample below
            // the limit. For a capacity of 40 that is 33 to 39.
            const auto base = 33.0f + (top - 34.0f) * 0.5f * (1.0f + signal (random));
            const auto kind = round % 4;
            for (int j = 0; j < n; ++j)
            {
                // The sine swings 0.6 around the middle of a whole-sample interval, so it crosses
                // the boundary on both sides: a base of 36.4 gives delays from 35.9 to 37.1.
                // Neighbouring delays differ by at most 0.06.
                if (kind == 0) // a slow drift across a whole sample
                    delays[j] = std::floor (base) + 0.5f + 0.6f * std::sin (0.1f * (float) (j + round));
                else if (kind == 1) // jumps
                    delays[j] = 33.0f + (top - 33.0f) * 0.5f * (1.0f + signal (random));
                else if (kind == 2) // past either end
                    delays[j] = j % 2 == 0 ? top + 5.0f : -2.0f;
                else
                    delays[j] = base + 0.01f * (float) j;
            }

            // Both reads look ahead from the current write position, so they must be compared
            // before writeBlock moves it. The first round therefore reads a line that is still
            // empty.
            line.readAheadBlock (delays, out, n);
            for (int j = 0; j < n; ++j)
                ASSERT_EQ (out[j], line.readAhead (j, delays[j])) << capacity << " " << round << " " << j;

            for (int j = 0; j < n; ++j)
                in[j] = signal (random);
            line.writeBlock (in, n);
        }
    }
}

TEST (HallLfoBank, SineMatchesTheLibraryOnceRoundedToFloat)
{
    std::mt19937_64 random (11);
    std::uniform_real_distribution<double> phase (0.0, HallLfoBank::twoPi);
    // Mismatches are counted rather than asserted one by one, so a failure reports a single number
    // instead of up to a million messages. The double results may differ slightly as long as both
    // round to the same float.
    int differ = 0;
    for (int i = 0; i < 1000000; ++i)
    {
        const auto x = phase (random);
        differ += (float) HallLfoBank::sine (x) != (float) std::sin (x) ? 1 : 0;
    }
    EXPECT_EQ (differ, 0);

    for (double x : { 0.0, 0.7853981633974483, 1.5707963267948966, 3.141592653589793, 4.71238898038469, HallLfoBank::twoPi })
        EXPECT_NEAR (HallLfoBank::sine (x), std::sin (x), 1e-15) << x;

    // the phases wrap once past 2π and advance by their own increments
    HallLfoBank lfo;
    lfo.phases[0] = HallLfoBank::twoPi - 0.001;
    lfo.increments[0] = 0.002;
    lfo.increments[1] = 0.5;
    float sines[16];
    // The phase moves first and the sine is taken afterwards, which is why sines[1] is sin(0.5)
    // and not sin(0). Phase 0 reaches 2π + 0.001 and wraps to 0.001, with a tolerance because the
    // subtraction rounds.
    lfo.advance (sines);
    EXPECT_NEAR (lfo.phases[0], 0.001, 1e-12);
    EXPECT_EQ (lfo.phases[1], 0.5);
    EXPECT_EQ (sines[1], (float) std::sin (0.5));
}

TEST (Xorshift32, FollowsTheShiftSequence)
{
    // The shifts are 13 left, 17 right and 5 left, each XORed into the value. From 1 the first
    // gives 8193, the second changes nothing, and the third adds 262176 to reach 270369.
    EXPECT_EQ (xorshift32 (1u), 270369u);
    EXPECT_EQ (xorshift32 (270369u), 67634689u);
}

TEST (DiffuserBank, DesignMatchesTheConcertHallTables)
{
    DiffuserBank bank;
    bank.prepare (48000.0, concertSteps, concertSeed);

    // sign = polarity, magnitude = base delay in samples
    const float step0[16] { -2, -59, -113, -171, +46, -102, +161, -38, -91, -150, -29, +83, +135, +15, -69, -129 };
    // The step lengths are milliseconds: 36.7 at 48 kHz spans 1761.6 samples, or sixteen slots of
    // 110.1. Each slot holds exactly one delay, with 39 in the first, 139 in the second and 1701
    // in the last, so no two channels of a step cluster together.
    const float step5[16] { -1701, -477, +1046, -1571, +413, -924, -1500, +312, -842, -1339, +139, +720, +1273, -39, +641, -1154 };
    for (size_t k = 0; k < 16; ++k)
    {
        EXPECT_EQ (bank.polarity (0, k) * bank.baseDelay (0, k), step0[k]) << k;
        EXPECT_EQ (bank.polarity (5, k) * bank.baseDelay (5, k), step5[k]) << k;
    }

    // every line holds 2.5 times its base delay plus 8 samples
    EXPECT_EQ (bank.line (5, 0).getMaxDelay(), (int) (1701.0f * 2.5f + 8.0f));
    // The base delay here is 2, and 2 × 2.5 + 8 = 13. For the 1701 above, the sum is 4260.5 and
    // the fraction is dropped.
    EXPECT_EQ (bank.line (0, 0).getMaxDelay(), 13);

    // the same seed always gives the same bank
    DiffuserBank again;
    again.prepare (48000.0, concertSteps, concertSeed);
    for (size_t i = 0; i < DiffuserBank::stepCount; ++i)
        for (size_t k = 0; k < 16; ++k)
            EXPECT_EQ (again.polarity (i, k) * again.baseDelay (i, k), bank.polarity (i, k) * bank.baseDelay (i, k));
}

TEST (DiffuserBank, WithoutDelayOrMixingOnlyThePolaritiesRemain)
{
    DiffuserBank bank;
    bank.prepare (48000.0, concertSteps, concertSeed);
    // A default Rotation turns nothing, but the mix after each step still reflects, negating the
    // channels whose index has an odd number of set bits. Six steps negate them six times, so
    // these signs cancel and leave only the product of the polarities.
    bank.rotation = Rotation {};

    HallChannels x;
    // Every channel gets its own value, so a swap between channels would show as well as a wrong
    // sign.
    for (size_t k = 0; k < 16; ++k)
        x[k] = 0.1f * (float) k - 0.7f;

    const auto y = bank.process (x, 0.0f);
    for (size_t k = 0; k < 16; ++k)
    {
        auto sign = 1.0f;
        for (size_t i = 0; i < DiffuserBank::stepCount; ++i)
            sign *= bank.polarity (i, k);
        EXPECT_EQ (y[k], sign * x[k]) << k;
    }
}

TEST (DiffuserBank, ImpulseBecomesADenseEnergyPreservingWash)
{
    DiffuserBank bank;
    bank.prepare (48000.0, concertSteps, concertSeed);

    HallChannels x {};
    x[0] = 1.0f;
    double energy = 0.0;
    int nonZero = 0;
    // The six steps add up to 93.6 ms, about 4493 samples, so 4800 samples let even the slowest
    // path leave the bank. A shorter run would miss part of the energy.
    for (int n = 0; n < 4800; ++n)
    {
        const auto y = bank.process (x, 1.0f);
        // The input is silenced after the first call, which leaves a single impulse of energy 1.
        x.fill (0.0f);
        for (auto v : y)
        {
            energy += (double) v * v;
            nonZero += v != 0.0f ? 1 : 0;
        }
    }

    EXPECT_NEAR (energy, 1.0, 1e-4); // delays and orthonormal mixes keep the energy
    // Sixteen channels over 4800 samples make 76800 outputs. At least 16000 must be non-zero, an
    // average of 1000 per channel.
    EXPECT_GT (nonZero, 16 * 1000);

    bank.clear();
    const auto silent = bank.process (HallChannels {}, 1.0f);
    for (auto v : silent)
        EXPECT_EQ (v, 0.0f);
}

// The bank's blocks are exactly its steps taken sample by sample: every line
// written then read at scale × its base delay, times its polarity, then the
// butterfly, at short and long scales (the longest beyond the lines' capacity).
TEST (DiffuserBank, BlocksMatchSampleBySampleSteps)
{
    std::mt19937 random (5);
    std::uniform_real_distribution<float> signal (-1.0f, 1.0f);

    for (float scale : { 0.0f, 0.37f, 1.0f, 1.3f, 2.5f, 4.0f })
    {
        DiffuserBank bank;
        bank.prepare (48000.0, concertSteps, concertSeed);
        bank.rotation = Rotation::fromAngle (0.3f);

        // The reference lines copy the bank's capacities so that both sides limit long reads at
        // the same place. At scale 4 a base delay of 1701 asks for 6804 samples, but its line
        // holds 4260.
        std::array<std::array<HallDelayLine, 16>, DiffuserBank::stepCount> lines;
        for (size_t i = 0; i < DiffuserBank::stepCount; ++i)
            for (size_t k = 0; k < 16; ++k)
                lines[i][k].allocate (bank.line (i, k).getMaxDelay());

        for (int round = 0; round < 300; ++round)
        {
            const auto n = 1 + (int) (random() % HallDelayLine::maxBlock);
            HallBlock block {};
            for (size_t k = 0; k < 16; ++k)
                for (int j = 0; j < n; ++j)
                    block[k][(size_t) j] = signal (random);

            auto expected = block;
            for (int j = 0; j < n; ++j)
            {
                HallChannels x;
                for (size_t k = 0; k < 16; ++k)
                    x[k] = expected[k][(size_t) j];
                for (size_t i = 0; i < DiffuserBank::stepCount; ++i)
                {
                    // All sixteen lines are written and read before the mix, since the butterfly
                    // combines the channels and its result is what the next step's lines must
                    // receive.
                    for (size_t k = 0; k < 16; ++k)
                    {
                        lines[i][k].write (x[k]);
                        x[k] = lines[i][k].read (scale * bank.baseDelay (i, k)) * bank.polarity (i, k);
                    }
                    butterflyMix16 (bank.rotation, x, true);
                }
                for (size_t k = 0; k < 16; ++k)
                    expected[k][(size_t) j] = x[k];
            }

            bank.processBlock (block, n, scale);
            for (size_t k = 0; k < 16; ++k)
                for (int j = 0; j < n; ++j)
                    ASSERT_EQ (block[k][(size_t) j], expected[k][(size_t) j]) << scale << " " << round << " " << k << " " << j;
        }
    }
}

// A bank that reads its first step from shared input lines gives what it gives
// with its own lines, each fed its channel's copy.
TEST (DiffuserBank, SharedInputLinesMatchTheBanksOwn)
{
    std::mt19937 random (7);
    std::uniform_real_distribution<float> signal (-1.0f, 1.0f);

    DiffuserBank own, shared;
    own.prepare (48000.0, concertSteps, concertSeed);
    shared.prepare (48000.0, concertSteps, concertSeed);
    // A side line serves eight channels, so it needs the capacity of the longest first-step line.
    // That is the one with base delay 171, which holds 435 samples.
    auto capacity = 1;
    for (size_t k = 0; k < 16; ++k)
        capacity = std::max (capacity, own.line (0, k).getMaxDelay());
    std::array<HallDelayLine, 2> sides;
    for (auto& line : sides)
        line.allocate (capacity, true);
    std::array<const HallDelayLine*, 16> inputs;
    // Even channels read side 0 and odd channels side 1. The copy loop below fills the private
    // bank's channels in the same pattern, and the two must stay in step.
    for (size_t k = 0; k < 16; ++k)
        inputs[k] = &sides[k % 2];

    for (int round = 0; round < 200; ++round)
    {
        const auto n = round % 2 == 0 ? HallDelayLine::maxBlock : 1 + (int) (random() % HallDelayLine::maxBlock);
        // The scale changes halfway, while the lines still hold sound. Neither value reaches a
        // line's limit, which matters because channel 0's own line stops at 13 samples while the
        // shared one goes on to 435.
        const auto scale = round < 100 ? 1.0f : 0.6f;
        HallBlock block {}, out {};
        for (size_t c = 0; c < 2; ++c)
        {
            float side[HallDelayLine::maxBlock];
            for (int j = 0; j < n; ++j)
                side[j] = signal (random);
            // The side lines are written before processBlockFrom, which receives them only as
            // const pointers and so relies on the caller to have stored the current block.
            sides[c].writeBlock (side, n);
            for (size_t k = c; k < 16; k += 2)
                std::copy (side, side + n, block[k].begin());
        }

        own.processBlock (block, n, scale);
        shared.processBlockFrom (inputs, out, n, scale);
        for (size_t k = 0; k < 16; ++k)
            for (int j = 0; j < n; ++j)
                ASSERT_EQ (out[k][(size_t) j], block[k][(size_t) j]) << round << " " << k << " " << j;
    }
}

TEST (ButterflyMix16, SpecialAnglesAndEnergy)
{
    // The angle is π/4, where sine and cosine are both 0.7071. Four butterfly stages scale the
    // impulse by 0.7071 four times, giving 0.25 in all sixteen channels, whose squares again sum
    // to 1.
    const auto quarter = Rotation::fromAngle (0.785398185f);

    HallChannels impulse {};
    impulse[0] = 1.0f;
    butterflyMix16 (quarter, impulse, true);
    for (auto v : impulse)
        EXPECT_NEAR (v, 0.25f, 1e-6f);

    HallChannels x;
    for (size_t k = 0; k < 16; ++k)
        x[k] = std::sin (1.3f * (float) k) + 0.2f;

    // At this angle the reflecting mix is its own inverse, so applying it twice must return the
    // input up to rounding.
    auto twice = x;
    butterflyMix16 (quarter, twice, true);
    butterflyMix16 (quarter, twice, true);
    for (size_t k = 0; k < 16; ++k)
        EXPECT_NEAR (twice[k], x[k], 1e-5f);

    auto still = x;
    butterflyMix16 (Rotation {}, still, false);
    EXPECT_EQ (still, x);

    auto flipped = x;
    butterflyMix16 (Rotation {}, flipped, true);
    // Each stage negates one half of its pair, so the sign follows the set bits of the index:
    // channel 3 has two and keeps its sign, channel 7 has three and is negated.
    for (size_t k = 0; k < 16; ++k)
        EXPECT_EQ (flipped[k], (std::popcount (k) % 2 ? -1.0f : 1.0f) * x[k]) << k;

    // a block is mixed exactly as each of its samples on its own
    for (bool reflect : { false, true })
    {
        HallBlock block;
        // The values differ along both channel and time, so mixing in a neighbouring sample of the
        // block would be noticed.
        for (size_t k = 0; k < 16; ++k)
            for (size_t t = 0; t < block[k].size(); ++t)
                block[k][t] = std::sin (0.37f * (float) (k * 32 + t)) * (1.0f + (float) t);
        auto mixed = block;
        butterflyMix16 (Rotation::fromAngle (0.3f), mixed, reflect);
        for (size_t t = 0; t < block[0].size(); ++t)
        {
            HallChannels one;
            for (size_t k = 0; k < 16; ++k)
                one[k] = block[k][t];
            butterflyMix16 (Rotation::fromAngle (0.3f), one, reflect);
            for (size_t k = 0; k < 16; ++k)
                ASSERT_EQ (mixed[k][t], one[k]) << reflect << " " << k << " " << t;
        }
    }

    // The angle of 0.3 has no special symmetry, so this checks that the energy is kept by the
    // rotation itself, with and without the reflection.
    for (bool reflect : { false, true })
    {
        auto turned = x;
        butterflyMix16 (Rotation::fromAngle (0.3f), turned, reflect);
        double before = 0.0, after = 0.0;
        for (size_t k = 0; k < 16; ++k)
        {
            before += (double) x[k] * x[k];
            after += (double) turned[k] * turned[k];
        }
        EXPECT_NEAR (after, before, 1e-4 * before);
    }
}

TEST (Biquad, PeakingSectionsAtTheirLimits)
{
    Biquad flat;
    // At 0 dB the numerator and denominator coincide, so the section passes its input unchanged.
    // The small tolerance allows for rounding in the filter state.
    makePeakingBiquad (flat, 48000.0, 950.0, 0.9, 0.0);
    EXPECT_DOUBLE_EQ (flat.b0, 1.0);
    EXPECT_DOUBLE_EQ (flat.b1, flat.a1);
    EXPECT_DOUBLE_EQ (flat.b2, flat.a2);
    for (double x : { 0.5, -0.25, 1.0, 0.0, 0.75 })
        EXPECT_NEAR (flat.process (x), x, 1e-12);

    struct Case { double rate, requested, designed; };
    // The centre frequency is kept between 10 Hz and 0.45 times the rate: 5 Hz is designed as 10,
    // and 4000 Hz at a rate of 8000 as 3600.
    for (const auto& c : { Case { 48000.0, 5.0, 10.0 }, Case { 8000.0, 4000.0, 3600.0 } })
    {
        Biquad a, b;
        makePeakingBiquad (a, c.rate, c.requested, 0.72, 2.2);
        makePeakingBiquad (b, c.rate, c.designed, 0.72, 2.2);
        EXPECT_EQ (a.b0, b.b0);
        EXPECT_EQ (a.b1, b.b1);
        EXPECT_EQ (a.a2, b.a2);
    }

    // +2.2 dB at the centre, once settled
    Biquad lift;
    makePeakingBiquad (lift, 48000.0, 180.0, 0.72, 2.2);
    double peak = 0.0;
    for (int n = 0; n < 48000; ++n)
    {
        const auto y = lift.process (std::sin (2.0 * 3.14159265358979 * 180.0 * n / 48000.0));
        // The first half second is ignored so that the filter's start-up transient does not count
        // towards the peak.
        if (n > 24000)
            peak = std::max (peak, std::abs (y));
    }
    EXPECT_NEAR (20.0 * std::log10 (peak), 2.2, 0.01);
}

TEST (HallDampingFilter, NeutralToneDecaysEvenly)
{
    HallDampingFilter neutral;
    // A pass of 0.05 s with a decay of 2 s loses 60 dB × 0.05 / 2 = 1.5 dB, which is exp(-6.9078 ×
    // 0.025) = 0.8414.
    computeHallDecayCoefficients (neutral, 48000.0, 0.05f, 2.0f, 300.0f, 1.0f, 6000.0f, 0.0f);
    EXPECT_NEAR (neutral.gain, 0.8414f, 1e-4f);
    EXPECT_EQ (neutral.bassGain, neutral.gain);
    EXPECT_FLOAT_EQ (neutral.hfRatio, 1.0f);

    // a flat pass: every frequency leaves scaled by gain
    for (int n = 0; n < 100; ++n)
    {
        const auto x = std::sin (0.9f * (float) n);
        EXPECT_NEAR (neutral.process (x), neutral.gain * x, 1e-6f);
    }

    HallDampingFilter dark;
    computeHallDecayCoefficients (dark, 48000.0, 0.05f, 2.0f, 300.0f, 2.0f, 6000.0f, -12.0f);
    EXPECT_LT (dark.hfRatio, 1.0f);
    EXPECT_GT (dark.bassGain, dark.gain);

    // the bass may last at most four times as long as the rest
    HallDampingFilter boomy;
    computeHallDecayCoefficients (boomy, 48000.0, 0.05f, 2.0f, 300.0f, 4.0f, 6000.0f, 0.0f);
    // The bass decays over 8 s instead of 2 s, so one pass leaves exp(-0.0432), about 0.958,
    // against 0.841 for the rest.
    EXPECT_FLOAT_EQ (boomy.bassGain, std::exp (0.05f * -6.9077554f / (4.0f * 2.0f)));
}

TEST (HallToneFilter, FlatOnlyAtNeutralTone)
{
    struct Case { float bassMult, highShelf, lowShelf, highShelfGain; };
    // Away from neutral the low shelf is 2.6 dB per octave of bass multiplier plus 1.4 dB. A
    // multiplier of 4 would give 6.6 dB but is held at 3.6, and 0.1 counts as -2 octaves, giving
    // -3.8 dB. Neutral settings skip the 1.4 dB.
    for (const auto& c : { Case { 1.0f, 0.0f, 0.0f, 0.0f },
                           Case { 1.0f, -6.0f, 0.1749f, std::pow (10.0f, -6.0f / 44.0f) - 1.0f },
                           Case { 4.0f, 0.0f, std::pow (10.0f, 3.6f / 20.0f) - 1.0f, 0.0f },
                           Case { 0.1f, 0.0f, std::pow (10.0f, (2.6f * -2.0f + 1.4f) / 20.0f) - 1.0f, 0.0f } })
    {
        HallToneFilter tone;
        computeHallToneCoefficients (tone, 48000.0, 300.0f, c.bassMult, 6000.0f, c.highShelf);
        EXPECT_NEAR (tone.lowShelf, c.lowShelf, 1e-4f) << c.bassMult << " " << c.highShelf;
        EXPECT_NEAR (tone.highShelf, c.highShelfGain, 1e-6f);
    }

    HallToneFilter flat;
    computeHallToneCoefficients (flat, 48000.0, 300.0f, 1.0f, 6000.0f, 0.0f);
    for (int n = 0; n < 100; ++n)
    {
        const auto x = std::sin (0.7f * (float) n);
        // The shelves are stored as gain minus one, so zeros add nothing and the output can be
        // compared exactly.
        EXPECT_EQ (flat.process (x), x);
    }
}
