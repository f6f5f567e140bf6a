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

    static const HallDesign& hallDesign() noexcept;

    float getSizeScale() const noexcept { return sizeScale; }
    const std::array<float, 16>& getFdnLengths() const noexcept { return fdnLengths; }
    const std::array<float, 16>& getAttackDelays() const noexcept { return attackDelays; }
    float getEarlyGain() const noexcept { return earlyGain; }
    float getLateGain() const noexcept { return lateGain; }
    float getEarlyBlend() const noexcept { return earlyBlend; }
    float getPredelaySamples() const noexcept { return predelaySamples; }
    Rotation getFdnRotation() const noexcept { return fdnRotation; }
    const DiffuserBank& getLateBank() const noexcept { return lateBank; }
    const DiffuserBank& getEarlyBank() const noexcept { return earlyBank; }

private:
    float sizeScale = 1.0f;
};

} // namespace dsp_engines
