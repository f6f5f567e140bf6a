// The tanks' modulation must be exactly (float) sin (phase) × depth, whatever path
// the oscillators take to it.
#include <SineOscillatorBank.h>

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <random>

using dsp_engines::SineOscillatorBank;

TEST (SineOscillatorBank, GivesExactlyTheFloatOfStdSinAtEveryPhase)
{
    using Bank = SineOscillatorBank<8>;
    constexpr double pi = 3.14159265358979323846;

    // Lanes start just before the points where the sine folds or crosses zero,
    // where a float's rounding is closest to a toss-up, and crawl across them.
    const Bank::Phases start { 0.0, pi / 2 - 1e-6, pi - 1e-6, 3 * pi / 2 - 1e-6, 2 * pi - 1e-6, 1.0, 2.0, 5.5 };
    const Bank::Phases factors { 1.0, 0.5, 0.25, 1.5, 0.125, 1.0e3, 2.0e3, 3.7e3 };

    Bank bank;
    bank.setPhases (start);
    bank.setRate (1.0e-3f, factors, 48000.0);

    long mismatches = 0;
    for (int run = 0; run < 8000; ++run)
    {
        std::array<std::array<float, 8>, Bank::maxRun> out;
        const auto before = bank.getPhases();
        bank.advance (Bank::maxRun, out.data(), 0.75f);

        // step the same phases by hand and compare every sample
        auto p = before;
        for (size_t j = 0; j < Bank::maxRun; ++j)
            for (size_t k = 0; k < 8; ++k)
            {
                const auto next = p[k] + (double) 1.0e-3f * Bank::twoPi * factors[k] / 48000.0;
                p[k] = next >= Bank::twoPi ? next - Bank::twoPi : next;
                const auto expected = (float) std::sin (p[k]) * 0.75f;
                mismatches += std::bit_cast<uint32_t> (expected) != std::bit_cast<uint32_t> (out[j][k]) ? 1 : 0;
            }
        ASSERT_EQ (bank.getPhases(), p);
    }
    EXPECT_EQ (mismatches, 0);
}

TEST (SineOscillatorBank, StaysExactWhereTheSineLiesOnARoundingBoundary)
{
    // Phases whose sine falls all but exactly halfway between two floats: there the
    // polynomial and std::sin may round to different floats unless the bank notices.
    using Bank = SineOscillatorBank<8>;
    constexpr double pi = 3.14159265358979323846;
    std::mt19937 random (5);
    long mismatches = 0;

    for (int i = 0; i < 4000; ++i)
    {
        const auto f = std::uniform_real_distribution<float> (1.0e-3f, 0.999f) (random);
        const auto halfway = 0.5L * ((long double) f + (long double) std::nextafter (f, 2.0f));
        const auto x = (double) std::asin (halfway);

        const Bank::Phases phases { x, pi - x, pi + x, 2 * pi - x, x, pi - x, pi + x, 2 * pi - x };
        Bank bank;
        bank.setPhases (phases);
        bank.setRate (0.0f, phases, 48000.0); // standing still: every sample at these phases

        std::array<std::array<float, 8>, 1> out;
        bank.advance (1, out.data(), 1.0f);
        for (size_t k = 0; k < 8; ++k)
            mismatches += std::bit_cast<uint32_t> ((float) std::sin (phases[k])) != std::bit_cast<uint32_t> (out[0][k]) ? 1 : 0;
    }
    EXPECT_EQ (mismatches, 0);
}

TEST (SineOscillatorBank, NoDepthGivesZerosButTheOscillatorsRunOn)
{
    SineOscillatorBank<2> bank;
    bank.setPhases ({ 0.0, 1.31 });
    bank.setRate (1.0f, { 0.83, 1.07 }, 8000.0);

    std::array<std::array<float, 2>, 32> out;
    bank.advance (32, out.data(), 0.0f);
    for (const auto& sample : out)
        EXPECT_EQ (sample, (std::array<float, 2> { 0.0f, 0.0f }));

    const auto step = 1.0 * SineOscillatorBank<2>::twoPi * 0.83 / 8000.0;
    EXPECT_NEAR (bank.getPhases()[0], 32 * step, 1e-12);
}

TEST (SineOscillatorBank, StaysExactFromPhasesOutsideOneTurnAndFromLargeSteps)
{
    // Phases set outside [0, 2π) and steps of more than half a turn leave the
    // oscillators' regular path; every value must still be std::sin's float.
    using Bank = SineOscillatorBank<8>;
    const Bank::Phases start { -0.5, 7.0, 12.0, 1.0, 2.0, 3.0, 4.0, 5.0 };
    const Bank::Phases factors { 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0e4 };

    Bank bank;
    bank.setPhases (start);
    bank.setRate (2.0f, factors, 48000.0); // the last lane steps by about 2.6 radians

    long mismatches = 0;
    for (int run = 0; run < 4; ++run)
    {
        std::array<std::array<float, 32>, 8> out;
        auto p = bank.getPhases();
        bank.advanceRuns (Bank::maxRun, out, 0.5f);

        for (size_t j = 0; j < Bank::maxRun; ++j)
            for (size_t k = 0; k < 8; ++k)
            {
                const auto next = p[k] + (double) 2.0f * Bank::twoPi * factors[k] / 48000.0;
                p[k] = next >= Bank::twoPi ? next - Bank::twoPi : next;
                const auto expected = (float) std::sin (p[k]) * 0.5f;
                mismatches += std::bit_cast<uint32_t> (expected) != std::bit_cast<uint32_t> (out[k][j]) ? 1 : 0;
            }
        ASSERT_EQ (bank.getPhases(), p);
    }
    EXPECT_EQ (mismatches, 0);
}
