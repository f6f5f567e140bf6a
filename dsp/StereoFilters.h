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

/** ToneFilter on both channels at once. The two sections that share an input
    (550 Hz and 1600 Hz on the lift's output, bass and treble on the dip's) run
    side by side in one vector, left and right of the first in lanes 0 and 1 and
    of the second in lanes 2 and 3; each lane still does its own section's
    arithmetic. The output's lanes 2 and 3 hold leftovers, not zeros. */
struct StereoToneFilter
{
    StereoOnePole lp240, lp550And1600, lpBassAndHigh;
    StereoVector lowShelf, highShelf;

    static StereoToneFilter load (const std::array<ToneFilter, 2>& t) noexcept
    {
        const auto pair = [&t] (OnePole ToneFilter::*first, OnePole ToneFilter::*second)
        {
            const auto &a0 = t[0].*first, &a1 = t[1].*first, &b0 = t[0].*second, &b1 = t[1].*second;
            return StereoOnePole { StereoVector { a0.coef, a1.coef, b0.coef, b1.coef },
                                   StereoVector { a0.state, a1.state, b0.state, b1.state } };
        };

        return { StereoOnePole::load ({ t[0].lp240, t[1].lp240 }),
                 pair (&ToneFilter::lp550, &ToneFilter::lp1600), pair (&ToneFilter::lpBass, &ToneFilter::lpHigh),
                 stereo (t[0].lowShelf, t[1].lowShelf), stereo (t[0].highShelf, t[1].highShelf) };
    }

    void store (std::array<ToneFilter, 2>& t) const noexcept
    {
        for (size_t ch = 0; ch < 2; ++ch)
        {
            t[ch].lp240.state = lp240.state[ch];
            t[ch].lp550.state = lp550And1600.state[ch];
            t[ch].lp1600.state = lp550And1600.state[ch + 2];
            t[ch].lpBass.state = lpBassAndHigh.state[ch];
            t[ch].lpHigh.state = lpBassAndHigh.state[ch + 2];
        }
    }

    /** toneFilterStep on both channels (lanes 0 and 1 of x). */
    StereoVector process (StereoVector x) noexcept { return shelves (dip (lift (x))); }

    // The three sections of process, one after another: the 240 Hz lift, the
    // 550–1600 Hz dip, then the bass and treble shelves. A loop may run them on
    // successive samples, each section still taking its own samples in order.
    StereoVector lift (StereoVector x) noexcept { return x + 0.25f * lp240.process (x); }

    StereoVector dip (StereoVector y) noexcept
    {
        const auto l = lp550And1600.process (__builtin_shufflevector (y, y, 0, 1, 0, 1));
        const auto l550 = l, l1600 = __builtin_shufflevector (l, l, 2, 3, 0, 1);
        return y - 0.2f * (l1600 - l550);
    }

    StereoVector shelves (StereoVector y2) noexcept
    {
        const auto b = lpBassAndHigh.process (__builtin_shufflevector (y2, y2, 0, 1, 0, 1));
        const auto bass = b, high = __builtin_shufflevector (b, b, 2, 3, 0, 1);
        return y2 + lowShelf * bass + highShelf * (y2 - high);
    }
};

} // namespace dsp_engines
