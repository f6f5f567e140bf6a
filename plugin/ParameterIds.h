#pragma once

#include <juce_core/juce_core.h>

/** The parameter IDs; every other part of the plug-in names a parameter only
    through these. */
namespace ParameterIds
{
extern const juce::String category;
extern const juce::String mode;
extern const juce::String decay;
extern const juce::String predelay;
extern const juce::String mix;
extern const juce::String high_freq;
extern const juce::String high_shelf;
extern const juce::String bass_freq;
extern const juce::String bass_mult;
extern const juce::String size;
extern const juce::String attack;
extern const juce::String early_diff;
extern const juce::String late_diff;
extern const juce::String mod_rate;
extern const juce::String mod_depth;
extern const juce::String low_cut;
extern const juce::String high_cut;
extern const juce::String bypass;
} // namespace ParameterIds
