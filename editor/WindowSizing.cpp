/*
 * Works out how large the editor window opens from the state saved with it. initialSize prefers a
 * stored scale, which fixes both sides through sizeForScale, falls back on a stored width and
 * height, and ends by limiting both. Stored values may be of another kind than expected, so they
 * are tested or converted before use. Nothing here keeps state between calls.
 */
#include "WindowSizing.h"

#include <cmath>
#include <limits>

namespace WindowSizing
{
    int baseHeight (bool visualsEnabled) noexcept
    {
        return visualsEnabled ? 700 : 422;
    }

    int minimumHeight (bool visualsEnabled) noexcept
    {
        // The base height at the smallest scale, rounded: 700 gives 595 and 422 gives 359.
        return juce::roundToInt ((float) baseHeight (visualsEnabled) * 0.85f);
    }

    Size sizeForScale (double scale, bool visualsEnabled) noexcept
    {
        return { juce::roundToInt (referenceWidth * scale), juce::roundToInt (baseHeight (visualsEnabled) * scale) };
    }

    int toIntTruncating (const juce::var& value)
    {
        if (! value.isDouble())
            return (int) value;

        const auto d = (double) value;
        // NaN fails both comparisons in the limiter and would reach the cast, which is undefined
        // for it.
        if (std::isnan (d))
            return 0;
        return (int) juce::jlimit ((double) std::numeric_limits<int>::min(), (double) std::numeric_limits<int>::max(), d);
    }

    Size initialSize (const juce::var& state, bool visualsEnabled)
    {
        const auto base = baseHeight (visualsEnabled);
        const auto& scale = state["uiScale"];
        Size size;

        // Testing the kind keeps out strings and booleans, which a var would also convert to a
        // number. A scale of 2.0 is ignored, not limited to 1.5.
        if ((scale.isInt() || scale.isInt64() || scale.isDouble()) && std::isfinite ((double) scale)
            && (double) scale >= smallestScale && (double) scale <= largestScale)
        {
            size = sizeForScale ((double) scale, visualsEnabled);
        }
        else
        {
            size.width = state.hasProperty ("width") ? toIntTruncating (state["width"]) : referenceWidth;
            size.height = state.hasProperty ("height") ? toIntTruncating (state["height"]) : base;
        }

        // Windows saved before the layout with the smaller base height opened at 850.
        if (! state.hasProperty ("layoutVersion") && size.width == referenceWidth && size.height == 850)
            size.height = base;

        // A stored 300 by 5000 opens as 720 by 1440.
        return { juce::jlimit (minimumWidth, maximumWidth, size.width),
                 juce::jlimit (minimumHeight (visualsEnabled), largestStoredHeight, size.height) };
    }

    bool visualsFromState (const juce::var& state)
    {
        const auto& visuals = state["visualsEnabled"];
        return visuals.isBool() ? (bool) visuals : true;
    }

    bool darkThemeFromState (const juce::var& state)
    {
        return state["theme"].toString() == "dark";
    }
}
