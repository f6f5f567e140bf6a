#pragma once

#include <cstdint>

/** The peers' benchmark signal: per channel xorshift32 white noise through Paul
    Kellett's refined pink filter, scaled to -18 dBFS RMS. */
class PinkNoise
{
public:
    explicit PinkNoise (uint32_t seed) : x (seed) {}

    float next() noexcept
    {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        const double w = (double) (int32_t) x * (1.0 / 2147483648.0);
        b[0] = 0.99886 * b[0] + w * 0.0555179;
        b[1] = 0.99332 * b[1] + w * 0.0750759;
        b[2] = 0.96900 * b[2] + w * 0.1538520;
        b[3] = 0.86650 * b[3] + w * 0.3104856;
        b[4] = 0.55000 * b[4] + w * 0.5329522;
        b[5] = -0.7616 * b[5] - w * 0.0168980;
        const double pink = b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + w * 0.5362;
        b[6] = w * 0.115926;
        return (float) (pink * 0.07143335295);
    }

    static constexpr uint32_t seedLeft = 0x12345678u;
    static constexpr uint32_t seedRight = 0x9E3779B9u;

private:
    uint32_t x;
    double b[7] {};
};
