#pragma once

#include "FactoryPresets.h"
#include "UserPresets.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** A preset as the page lists it: values under the page keys (four decimals), name,
    page mode, id and whether it is the user's. */
juce::var makePresetEntry (const FactoryPreset& record, const juce::String& id, bool user);

/** The 28 factory presets, then the valid user presets of folder in name order.
    Files are read afresh on every call. */
juce::var buildPresetList (juce::AudioProcessorValueTreeState& parameters, const juce::File& userFolder = getUserPresetFolder());

/** The page's "savePreset" request: saves the current sound under the payload's
    "name" into folder and answers { presets, id, name } with the new list, or
    { error } with the text the page shows in its save dialog. */
juce::var replyToSavePreset (const juce::var& payload, juce::AudioProcessorValueTreeState& parameters,
                             const juce::File& userFolder = getUserPresetFolder());
