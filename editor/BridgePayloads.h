#pragma once

#include "NativeState.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <optional>
#include <variant>

/** The checks of what the page sends with its requests, apart from the editor: each
    reader looks at the whole payload and either refuses it with the text the page
    shows, or hands back what the request may change. Nothing here touches a parameter. */
namespace BridgePayloads
{
    /** The fixed texts of failed requests, shown by the page as they are. */
    namespace Errors
    {
        extern const juce::String invalidCall;        // the argument list is not [name, payload]
        extern const juce::String unknownRequest;
        extern const juce::String invalidScale;
        extern const juce::String incompleteRequest;
        extern const juce::String unknownParameter;
        extern const juce::String outOfRange;
        extern const juce::String invalidMode;
        extern const juce::String invalidBypass;
        extern const juce::String invalidPresetName;
        extern const juce::String presetNotSaved;
        extern const juce::String invalidUiState;
        extern const juce::String uiStateTooLarge;
        extern const juce::String preferencesNotSaved;
    }

    /** Values a little outside a range still count as in it, and land on its end. */
    constexpr double rangeTolerance = 0.0001;

    constexpr double smallestScale = 0.85;
    constexpr double largestScale = 1.5;

    /** The interface state kept with the project, as one-line JSON, at most this many characters. */
    constexpr int longestUiStateText = 524288;

    /** An int, a 64-bit int or a double (booleans and texts are not numbers). */
    bool isNumeric (const juce::var& value) noexcept;

    /** Numeric, and its double form is neither infinite nor NaN. */
    bool isFiniteNumber (const juce::var& value) noexcept;

    /** The value as a parameter's plain value when it is a finite number within the
        parameter's range, widened by the tolerance on both sides. */
    std::optional<float> readPlainValue (const juce::var& value, const juce::NormalisableRange<float>& range);

    /** A scale the window can take: a finite number in 0.85..1.5. */
    std::optional<double> readScale (const juce::var& value);

    /** What a "patch" or "apply" sets: a page mode, values by row of parameterKeyTable,
        and the bypass, each only when given. */
    struct SoundChange
    {
        std::optional<int> pageMode;
        std::array<std::optional<float>, parameterKeyTable.size()> values;
        std::optional<bool> bypass;
    };

    using Checked = std::variant<SoundChange, juce::String>;

    /** A partial update: any page keys, optionally "mode" (an int 0..7) and "bypass"
        (a boolean). The properties of "values" are checked in the page's order, each
        name before its value, so the first fault decides the text. */
    Checked readPatch (const juce::var& payload, const juce::AudioProcessorValueTreeState& parameters);

    /** A whole snapshot: all 15 page keys, "mode" and "bypass". */
    Checked readApply (const juce::var& payload, const juce::AudioProcessorValueTreeState& parameters);
}
