#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace webview
{
    /** How much a message from the page may hold before it is refused unread. */
    struct JsonLimits
    {
        std::size_t maxBytes = 8u << 20;
        int maxDepth = 64;
    };

    /** Strict JSON reader for text that arrives from the page.

        Unlike a lenient reader it refuses anything that is not exactly one JSON value
        (trailing text, leading zeros, bare control characters, invalid UTF-8), it bounds
        the size and the nesting so that hostile input cannot exhaust the stack, and it
        keeps the kinds of numbers apart: an integer literal becomes an int, or a 64-bit
        int when it does not fit, or a double when it does not fit either; a literal with
        a fraction or an exponent is always a double. Objects keep their property order
        (the first occurrence of a repeated key keeps its place, the last value wins);
        a property with an empty name cannot be held by a var and is skipped. */
    std::optional<juce::var> parseJson (std::string_view text, const JsonLimits& limits = {});

    /** JSON text with numbers written to at most 15 decimal places (a double keeps a
        decimal point; one that is not finite becomes null). One line for the page, or
        indented lines for stored text. */
    juce::String toJson (const juce::var& value, bool allOnOneLine);

    /** The same as UTF-8 bytes appended to out, for text that goes straight to the page. */
    void appendJson (std::string& out, const juce::var& value, bool allOnOneLine);

    /** UTF-8 text appended to out as a JSON string literal. */
    void appendJsonString (std::string& out, std::string_view utf8);

    /** The one-line form sent to the page. */
    inline juce::String toJsonLine (const juce::var& value) { return toJson (value, true); }
}
