#pragma once

#include "DelayLineBank.h"
#include "RoomDampingFilter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

namespace dsp_engines
{

/** N damped Schroeder allpasses side by side, one lane each: they smear a
    transient into a dense burst while every trip round a loop loses what the
    room's decay filter says. Lanes are independent; running them together lets
    one step serve a whole network or one stage of several diffuser chains. */
template <size_t N>
struct RoomAllpassBank
{
    DelayLineBank<N> lines;
    RoomDampingBank<N> filters;
    std::array<float, N> length; // whole samples, at least 1
    std::array<float, N> allpassGain {};
    typename DelayLineBank<N>::Taps loop; // the reads at length - 1

    RoomAllpassBank() noexcept { length.fill (1.0f); }

    /** One step of every lane: x in, allpass output back in x. */
    void process (std::array<float, N>& x) noexcept
    {
        std::array<float, N> d, w;
        lines.readAll (loop, d); // the value written length samples ago
        filters.process (d);

        for (size_t i = 0; i < N; ++i)
        {
            w[i] = x[i] + allpassGain[i] * d[i];
            x[i] = d[i] - allpassGain[i] * w[i];
        }

        lines.write (w);
    }

    /** A lane's length from a delay in samples (rounded to whole samples, at least
        1), its gain, and its loop's decay filter for that whole-sample length. */
    void set (size_t lane, double sampleRate, float samples, float gain, const ReverbSettings& s, const RoomDecayRule& rule) noexcept
    {
        length[lane] = std::max (1.0f, std::round (samples));
        allpassGain[lane] = gain;
        lines.setTap (loop, lane, length[lane] - 1.0f);

        RoomDampingFilter filter;
        computeRoomDecayCoefficients (filter, length[lane] / (float) sampleRate, s, rule);
        filters.setCoefficients (lane, filter);
    }

    void clear() noexcept
    {
        lines.clear();
        filters.clearState();
    }
};

} // namespace dsp_engines
