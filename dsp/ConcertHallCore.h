#pragma once

#include "HallNetwork.h"

namespace dsp_engines
{

/** "Concert Hall": a medium-large hall whose sixteen lines keep left and right on
    their own halves of the network, with an attack stage that lets the tail swell
    in over up to 0.16 s. */
class ConcertHallCore : public HallNetwork
{
public:
    ConcertHallCore() noexcept;

    void prepare (double newSampleRate);
    void updateCoefficients (const ReverbSettings& s) noexcept;

    float getSizeScale() const noexcept { return sizeScale; }

private:
    float sizeScale = 1.0f;
};

} // namespace dsp_engines
