#pragma once

#include <juce_core/juce_core.h>

/** The editor window's sizes: the page is laid out 1100 pixels wide at scale 1, and
    700 high with its three-dimensional view or 422 without it. */
namespace WindowSizing
{
    constexpr int referenceWidth = 1100;
    constexpr int minimumWidth = 720;
    constexpr int maximumWidth = 1920;
    constexpr int maximumHeight = 1468;

    /** The largest height taken from a stored state: the limit less the 28 pixels
        that the page's own size reports leave out. */
    constexpr int largestStoredHeight = 1440;

    constexpr double smallestScale = 0.85;
    constexpr double largestScale = 1.5;

    struct Size
    {
        int width = 0;
        int height = 0;
        bool operator== (const Size&) const = default;
    };

    int baseHeight (bool visualsEnabled) noexcept;
    int minimumHeight (bool visualsEnabled) noexcept;

    /** The window for an interface scale. */
    Size sizeForScale (double scale, bool visualsEnabled) noexcept;

    /** The window that opens for a stored interface state: its scale when that is a
        finite number in range, else its stored width and height, within the limits. */
    Size initialSize (const juce::var& state, bool visualsEnabled);

    /** Whether a stored state shows the three-dimensional view (true unless it holds
        the boolean false) and the dark theme (its "theme" is exactly "dark"). */
    bool visualsFromState (const juce::var& state);
    bool darkThemeFromState (const juce::var& state);

    /** The framework's conversion of a value to int, except that a double beyond the
        int range is limited to it instead of being undefined. */
    int toIntTruncating (const juce::var& value);
}
