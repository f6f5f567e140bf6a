#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <vector>

/** One preset: a display name and the 17 sound parameters (category, mode and the
    15 continuous ones, in their own units) by parameter ID. The factory table fills
    every field; a listed user preset carries only its name and values. */
struct FactoryPreset
{
    juce::String name;
    juce::String categoryName;
    juce::String description;
    std::map<juce::String, float> values;
};

/** The 28 factory presets in index order, built once on first use. */
const std::vector<FactoryPreset>& getFactoryPresets();

/** The preset at index, clamped to the table: below 0 gives the first, past the end the last. */
const FactoryPreset& getFactoryPreset (int index);

int getNumFactoryPresets();

/** Appends the 28 rows in index order. */
void buildFactoryPresets (std::vector<FactoryPreset>& presets);

/** A filled record; continuous holds the 15 continuous values in the parameters' fixed order. */
FactoryPreset makeFactoryPreset (const juce::String& name, const juce::String& description,
                                 const juce::String& categoryName, int category, int mode,
                                 const float (&continuous)[15]);
