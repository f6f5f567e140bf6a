#pragma once

#include "OnePole.h"
#include "ToneFilter.h"

#include <array>

namespace dsp_engines
{

/** Both channels' filters of one kind side by side in one vector (left in lane 0,
    right in lane 1, the other lanes idle at zero): each lane does exactly what its
    channel's own filter does, both at once. Loaded from the channels' filters at
    the start of a run of samples and stored back at its end. */
using StereoVector = float __attribute__ ((vector_size (16)));

inline StereoVector stereo (float left, float right) noexcept { return StereoVector { left, right, 0.0f, 0.0f }; }

struct StereoOnePole
{
    StereoVector coef, state;

    static StereoOnePole load (const std::array<OnePole, 2>& f) noexcept
    {
        return { stereo (f[0].coef, f[1].coef), stereo (f[0].state, f[1].state) };
    }

    void store (std::array<OnePole, 2>& f) const noexcept
    {
        f[0].state = state[0];
        f[1].state = state[1];
    }

    StereoVector process (StereoVector x) noexcept
    {
        const auto v = (x - state) * coef;
        const auto y = v + state;
        state = y + v;
        return y;
    }
};

/** ToneFilter on both channels at once. */
struct StereoToneFilter
{
    StereoOnePole lp240, lp550, lp1600, lpBass, lpHigh;
    StereoVector lowShelf, highShelf;

    static StereoToneFilter load (const std::array<ToneFilter, 2>& t) noexcept
    {
        const auto pole = [&t] (OnePole ToneFilter::*f)
        {
            return StereoOnePole::load ({ t[0].*f, t[1].*f });
        };

        return { pole (&ToneFilter::lp240), pole (&ToneFilter::lp550), pole (&ToneFilter::lp1600),
                 pole (&ToneFilter::lpBass), pole (&ToneFilter::lpHigh),
                 stereo (t[0].lowShelf, t[1].lowShelf), stereo (t[0].highShelf, t[1].highShelf) };
    }

    void store (std::array<ToneFilter, 2>& t) const noexcept
    {
        for (size_t ch = 0; ch < 2; ++ch)
        {
            t[ch].lp240.state = lp240.state[ch];
            t[ch].lp550.state = lp550.state[ch];
            t[ch].lp1600.state = lp1600.state[ch];
            t[ch].lpBass.state = lpBass.state[ch];
            t[ch].lpHigh.state = lpHigh.state[ch];
        }
    }

    StereoVector process (StereoVector x) noexcept
    {
        return toneFilterStep (*this, x);
    }
};

} // namespace dsp_engines
