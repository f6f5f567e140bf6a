#pragma once

#include "FactoryPresets.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

/** "Varnel Audio/Varnel Reverb/Presets" in the user's application-data folder; not
    created here. The empty file when the system cannot report that folder. */
juce::File getUserPresetFolder();

/** The folder's own "*.varnelreverb" files (no sub-folders), in natural name order.
    An absent folder gives none. */
juce::Array<juce::File> findUserPresetFiles (const juce::File& folder);

/** True when a's file name comes before b's: natural order (2 before 10), ignoring case. */
bool compareFileNamesNatural (const juce::File& a, const juce::File& b);

/** Writes the current parameter tree as a new preset file in folder and returns its
    full path, or the empty text when nothing was written. An existing file is never
    replaced: the name gets the next free number in brackets. */
juce::String saveUserPreset (const juce::String& name, juce::AudioProcessorValueTreeState& state, const juce::File& folder);

/** The preset a user file holds, after the same validation and migration as a
    restored plug-in state; nothing for a file that cannot be read, is not plain XML
    or fails validation. */
std::optional<FactoryPreset> readUserPreset (const juce::File& file, juce::AudioProcessorValueTreeState& parameters);
