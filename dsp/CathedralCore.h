#pragma once

#include "HallNetwork.h"

namespace dsp_engines
{

/** "Cathedral": lines twice as long as the concert hall's and stretching further
    with size, longer diffusers, slower and deeper modulation, and a feedback path
    that runs a sound through all sixteen lines before it returns. */
class CathedralCore : public HallNetwork
{
public:
    CathedralCore() noexcept;

    void prepare (double newSampleRate);
    void updateCoefficients (const ReverbSettings& s) noexcept;
};

/** The non-negative remainder of value / divisor, for slot tables that count
    backwards. */
constexpr int positiveModulo (int value, int divisor) noexcept
{
    const auto r = value % divisor;
    return r < 0 ? r + divisor : r;
}

} // namespace dsp_engines
