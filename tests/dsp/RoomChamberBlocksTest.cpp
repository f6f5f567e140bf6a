// The blocks under the room and chamber cores: each faster form must read exactly
// like the shared DelayLine, and the modulation must equal the library's sine.
#include <BlockDelayLine.h>
#include <CoefficientRamps.h>
#include <DelayLine.h>
#include <DelayLineBank.h>
#include <GoldenAngleLfo.h>
#include <Hadamard16.h>
#include <RoomDampingFilter.h>
#include <RoomDiffusers.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

using namespace dsp_engines;

namespace
{
    // With shelf 0 and bass factor 1 the decay alone sets the loss per pass. Fields not named here
    // keep their defaults.
    ReverbSettings neutralSettings (float decay)
    {
        ReverbSettings s;
        s.decay = decay;
        s.high_freq = 6000.0f;
        s.high_shelf = 0.0f;
        s.bass_freq = 300.0f;
        s.bass_mult = 1.0f;
        return s;
    }

    // The same seed gives the same samples, so two structures under comparison can be fed alike
    // and a failure repeats.
    std::vector<float> noise (size_t n, unsigned seed)
    {
        std::mt19937 random (seed);
        std::uniform_real_distribution<float> value (-1.0f, 1.0f);
        std::vector<float> x (n);
        for (auto& v : x)
            v = value (random);
        return x;
    }
}

TEST (BlockDelayLine, CapacityTruncatesOrRoundsUpAsAsked)
{
    // The room's lines size as DelayLine does; the chamber's round the capacity up.
    struct Case { double rate, seconds; int truncated, ceiling; };
    for (const auto& c : { Case { 1000.0, 0.0105, 26, 27 }, Case { 48000.0, 0.1, 4816, 4816 }, Case { 8000.0, 0.0, 16, 16 } })
    {
        BlockDelayLine truncated, ceiling;
        truncated.allocate (c.rate, c.seconds);
        ceiling.allocateCeil (c.rate, c.seconds);
        EXPECT_EQ (truncated.getMaxDelay(), c.truncated) << c.seconds;
        EXPECT_EQ (ceiling.getMaxDelay(), c.ceiling) << c.seconds;

        DelayLineBank<3> bank;
        bank.allocateCeil (c.rate, c.seconds);
        EXPECT_EQ (bank.getMaxDelay(), c.ceiling) << c.seconds;

        DelayLine line;
        line.allocate (c.rate, c.seconds);
        EXPECT_EQ (truncated.getMaxDelay(), line.getMaxDelay());
    }
}

TEST (DelayLineBank, EveryLaneReadsLikeItsOwnDelayLine)
{
    constexpr size_t lanes = 5;
    DelayLineBank<lanes> bank;
    std::array<DelayLine, lanes> lines;
    bank.allocate (8000.0, 0.01); // maxDelay 96
    for (auto& line : lines)
        line.allocate (8000.0, 0.01);
    ASSERT_EQ (bank.getMaxDelay(), lines[0].getMaxDelay());

    std::mt19937 random (3);
    std::uniform_real_distribution<float> delay (-5.0f, 130.0f); // past both ends of the clamp
    const auto input = noise (600 * lanes, 4);

    for (size_t n = 0; n < 600; ++n)
    {
        std::array<float, lanes> x, delays, out, fixedOut;
        // Taps holds positions worked out beforehand, one per lane. It is filled from the same
        // delays that the other form of readAll takes directly, so both must return the same
        // values.
        DelayLineBank<lanes>::Taps taps;
        for (size_t i = 0; i < lanes; ++i)
        {
            x[i] = input[n * lanes + i];
            delays[i] = delay (random);
            bank.setTap (taps, i, delays[i]);
        }

        // All reads come before the writes, in the bank and in the single lines alike. Writing one
        // side first would shift it by a sample and every comparison would fail.
        bank.readAll (delays, out);
        bank.readAll (taps, fixedOut);
        for (size_t i = 0; i < lanes; ++i)
        {
            const auto expected = lines[i].read (delays[i]);
            ASSERT_EQ (out[i], expected) << n << " " << i;
            ASSERT_EQ (fixedOut[i], expected) << n << " " << i;
        }

        bank.write (x);
        for (size_t i = 0; i < lanes; ++i)
            lines[i].write (x[i]);
    }
}

TEST (BlockDelayLine, BlockReadsEqualSampleBySampleReads)
{
    // Blocks of every length up to 32 and taps from 0 to past the capacity: each
    // block read equals a DelayLine read right after that sample's write, each
    // read ahead equals a read just before it.
    BlockDelayLine block;
    DelayLine reference;
    block.allocateCeil (8000.0, 0.0105); // maxDelay 100
    reference.allocateSamples (block.getMaxDelay());
    ASSERT_EQ (block.getMaxDelay(), reference.getMaxDelay());

    const auto input = noise (4000, 5);
    size_t pos = 0;

    // The length runs 1, 2, up to 32 and then starts again at 1. The condition keeps room for the
    // longest block, so none reads past the input. The 4000 samples allow more than seven such
    // rounds, which puts each length at many different write positions.
    for (int n = 1; pos + 32 <= input.size(); n = n % 32 + 1)
    {
        // 99.9, 100 and 250 try the end of the line, where maxDelay is 100; the fractional delays
        // try the interpolation.
        for (const float delay : { 0.0f, 0.25f, 1.0f, 7.5f, 40.2f, 99.9f, 100.0f, 250.0f })
        {
            const auto tap = block.tap (delay);
            // Reading ahead happens before the block is written, so it must not need a sample of
            // that block. Sample k looks back from the one before it, and the last, k = n - 1,
            // reaches far enough back only if the whole part is at least n - 1. A delay of 7.5
            // thus works for blocks up to 8 samples and is skipped from 9.
            if ((int) tap.whole >= n - 1)
            {
                std::vector<float> ahead ((size_t) n);
                block.readAheadBlock (tap, ahead.data(), n);
                // The probe is a copy, so its writes leave the reference at the state before this
                // block, ready for the next delay.
                DelayLine probe = reference;
                for (int k = 0; k < n; ++k)
                {
                    ASSERT_EQ (ahead[(size_t) k], probe.read (delay)) << n << " " << delay << " " << k;
                    probe.write (input[pos + (size_t) k]);
                }
            }
        }

        block.writeBlock (input.data() + pos, n);

        for (const float delay : { 0.0f, 0.25f, 1.0f, 7.5f, 40.2f, 99.9f, 100.0f, 250.0f })
        {
            // The sum starts from 0.5 instead of 0, so an accumulateBlock that overwrote its
            // target would fail.
            std::vector<float> out ((size_t) n), acc ((size_t) n, 0.5f);
            block.readBlock (block.tap (delay), out.data(), n);
            block.accumulateBlock (block.tap (delay), 0.3f, acc.data(), n);

            DelayLine probe = reference;
            for (int k = 0; k < n; ++k)
            {
                probe.write (input[pos + (size_t) k]);
                ASSERT_EQ (out[(size_t) k], probe.read (delay)) << n << " " << delay << " " << k;
                ASSERT_EQ (acc[(size_t) k], 0.5f + 0.3f * probe.read (delay));
            }
        }

        // The reference catches up once all delays are checked. Doing this earlier would feed the
        // block twice to the probes copied from it.
        for (int k = 0; k < n; ++k)
            reference.write (input[pos + (size_t) k]);
        pos += (size_t) n;
    }
}

TEST (GoldenAngleLfo, EqualsTheLibrarySineRoundedToFloat)
{
    // Phases accumulated as a core accumulates them, with the rate changing now
    // and then; a million values, every one exactly the direct sine.
    GoldenAngleLfo<16> lfo;
    double phase = 0.0;
    double increment = 0.5 * 6.283185307179586 / 48000.0;
    std::mt19937 random (7);
    std::array<float, 16> out;

    for (int n = 0; n < 65536; ++n)
    {
        // The new rate lies between 0.1 and about 9.99 Hz at 8 kHz. It changes before compute, and
        // the same increment then moves both the phase and the oscillator.
        if (n % 4000 == 3999)
            increment = (0.1 + (double) (random() % 1000) * 0.0099) * 6.283185307179586 / 8000.0;

        lfo.compute (phase, out);
        for (size_t i = 0; i < 16; ++i)
            ASSERT_EQ (out[i], (float) std::sin ((double) i * 2.399963 + phase)) << n << " " << i;

        phase += increment;
        // The phase wraps here, but the oscillator is told only the increment. Its values must
        // still equal the sine of the wrapped phase exactly, across the jump.
        if (phase > 6.283185307179586)
            phase -= 6.283185307179586;
        lfo.advance (increment);

        // The phase leaps to 1.0, which no run of increments would explain. After reset the
        // oscillator must pick up the phase handed to the next compute.
        if (n == 30000)
        {
            lfo.reset();
            phase = 1.0;
        }
    }
}

TEST (CoefficientRamps, JumpFirstThenGlideInThirtyTwoEqualStepsOntoTheTarget)
{
    CoefficientRamps<3> ramps;
    ramps.targets() = { 1.0f, -2.0f, 0.5f };
    EXPECT_FALSE (ramps.commit()); // the first values after a reset are taken at once
    EXPECT_EQ (ramps.values(), (std::array<float, 3> { 1.0f, -2.0f, 0.5f }));

    ramps.targets() = { 2.0f, -2.0f, 0.1f };
    EXPECT_TRUE (ramps.commit());
    // Summed in float step by step, as the glide itself runs, because 1 + k / 32 in one go could
    // round differently in general. 0.03125 is 1/32, and the last step must give the target
    // itself.
    float expected = 1.0f;
    for (int k = 1; k <= 32; ++k)
    {
        ramps.advance();
        expected += (2.0f - 1.0f) * 0.03125f;
        EXPECT_EQ (ramps.values()[0], k == 32 ? 2.0f : expected) << k;
        EXPECT_EQ (ramps.values()[1], -2.0f);
        EXPECT_EQ (ramps.isMoving(), k < 32);
    }
    EXPECT_EQ (ramps.values()[2], 0.1f); // lands exactly, whatever the steps' rounding
    ramps.advance();
    EXPECT_EQ (ramps.values()[0], 2.0f);

    // the same targets again start no glide
    ramps.targets() = { 2.0f, -2.0f, 0.1f };
    EXPECT_FALSE (ramps.commit());

    // a -0 value steps to +0 on its way, so it counts as moving
    ramps.targets() = { 2.0f, -0.0f, 0.1f };
    ramps.commit();
    for (int k = 0; k < 32; ++k)
        ramps.advance();
    // The line now rests at exactly -0. The step is -0 minus -0, which is +0, and adding that to
    // -0 gives +0. An ordinary comparison would call start and target equal and skip the glide,
    // leaving the sign negative.
    ramps.targets() = { 2.0f, -0.0f, 0.1f };
    EXPECT_TRUE (ramps.commit());
    ramps.advance();
    EXPECT_FALSE (std::signbit (ramps.values()[1]));

    // After a reset the next commit jumps again, so 5 is there at once without any advance.
    ramps.reset();
    ramps.targets() = { 5.0f, 5.0f, 5.0f };
    EXPECT_FALSE (ramps.commit());
    EXPECT_EQ (ramps.values()[0], 5.0f);
}

TEST (RoomDampingFilter, PassGainsFollowTheDecayWithoutTheShelf)
{
    RoomDampingFilter neutral;
    computeRoomDecayCoefficients (neutral, 48000.0, 0.05f, neutralSettings (2.0f));
    // The gain is exp (-6.9077554 * 0.05 / 2), about 0.8414, where 6.9077554 is the natural
    // logarithm of 1000. A loop of 0.05 s passes 40 times in 2 s, and 0.8414 to the power of 40 is
    // about 0.001, a fall of 60 dB.
    EXPECT_NEAR (neutral.gain, 0.8414f, 1e-4f);
    EXPECT_EQ (neutral.bassGain, neutral.gain); // bass factor exactly 1
    EXPECT_FLOAT_EQ (neutral.hfRatio, 1.0f);

    // a full-band pass at neutral tone is just the gain
    RoomDampingFilter pass = neutral;
    // A constant input needs time to settle in the filters, so 4000 samples go by before the
    // output is compared with the gain.
    for (int i = 0; i < 4000; ++i)
        pass.process (1.0f);
    EXPECT_NEAR (pass.process (1.0f), neutral.gain, 1e-5f);

    auto dark = neutralSettings (2.0f);
    dark.high_shelf = -12.0f;
    dark.bass_mult = 2.0f;
    RoomDampingFilter coloured;
    computeRoomDecayCoefficients (coloured, 48000.0, 0.05f, dark);
    EXPECT_LT (coloured.hfRatio, 1.0f);
    // Here the factor is (0.6838 * 0.16 + 1) * 2.549, about 2.83, inside the clamp. The bass then
    // decays over 2.83 * 2 s, which gives a gain of about 0.941 per pass against 0.841 at neutral
    // tone.
    const auto factor = std::clamp (((1.0f - std::pow (10.0f, -0.5f)) * 0.16f + 1.0f) * std::pow (2.0f, 1.35f), 0.15f, 4.0f);
    EXPECT_FLOAT_EQ (coloured.bassGain, std::exp (0.05f * -6.9077554f / (factor * 2.0f)));
}

TEST (Hadamard16, IsOrthonormalAndItsOwnInverse)
{
    for (size_t column = 0; column < 16; ++column)
    {
        std::array<float, 16> e {};
        e[column] = 1.0f;
        hadamard16 (e);
        for (size_t row = 0; row < 16; ++row)
        {
            // The sign follows the parity of the bits that row and column share. Row 3 with column
            // 1 shares one bit and gives -0.25; row 3 with column 3 shares two and gives 0.25.
            // Sixteen squares of 0.25 add up to 1, so energy is kept.
            const auto sign = (__builtin_popcount ((unsigned) (row & column)) % 2) != 0 ? -1.0f : 1.0f;
            EXPECT_EQ (e[row], 0.25f * sign) << row << " " << column;
        }
    }

    std::array<float, 16> x;
    for (size_t i = 0; i < 16; ++i)
        x[i] = (float) i * 0.7f - 3.0f;
    auto y = x;
    hadamard16 (y);
    hadamard16 (y);
    for (size_t i = 0; i < 16; ++i)
        EXPECT_NEAR (y[i], x[i], 1e-5f);
}

TEST (RoomDiffusers, BlocksEqualSingleSamplesWhateverTheLoopLengths)
{
    // Loops from 1 sample (shorter than any block) to 70; blocks of every length.
    const auto s = neutralSettings (1.5f);
    RoomDiffusers blocks, samples;
    for (auto* d : { &blocks, &samples })
    {
        d->allocate (8000.0, 0.08);
        // Both objects get the same twelve loops, since any difference in setup would pass for a
        // block error. Stage 0, chain 0 has 1 sample, and stage 2, chain 3 has 1 + 46 + 15 = 62.
        for (size_t stage = 0; stage < 3; ++stage)
            for (size_t chain = 0; chain < 4; ++chain)
                d->set (stage, chain, 8000.0, (float) (1 + stage * 23 + chain * 5), 0.6f, s, roomDecayRule (8000.0, s));
    }
    // Makes sure the shortest loop was not lengthened. With a loop of 1 sample each output feeds
    // the very next one, so a block cannot be computed from old samples alone.
    EXPECT_EQ (blocks.length (0, 0), 1.0f);

    const auto input = noise (4 * 3000, 8);
    std::array<RoomDiffusers::Block, 4> a, b;
    size_t pos = 0;
    for (int n = 1; pos + 32 <= 3000; n = n % 32 + 1)
    {
        for (size_t chain = 0; chain < 4; ++chain)
            for (int k = 0; k < n; ++k)
                a[chain][(size_t) k] = input[chain * 3000 + pos + (size_t) k];

        // The single samples must run first: processBlock works in place, so the call on blocks
        // below replaces the input in a with its output.
        for (int k = 0; k < n; ++k)
        {
            std::array<RoomDiffusers::Block, 4> one;
            for (size_t chain = 0; chain < 4; ++chain)
                one[chain][0] = a[chain][(size_t) k];
            samples.processBlock (one, 1);
            for (size_t chain = 0; chain < 4; ++chain)
                b[chain][(size_t) k] = one[chain][0];
        }
        blocks.processBlock (a, n);

        for (size_t chain = 0; chain < 4; ++chain)
            for (int k = 0; k < n; ++k)
                ASSERT_EQ (a[chain][(size_t) k], b[chain][(size_t) k]) << pos << " " << chain << " " << k;
        pos += (size_t) n;
    }
}
