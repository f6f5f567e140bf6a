/*
 * Gives each parameter ID its single definition. Saved states and parameter lookups both go by
 * these texts, so changing one cuts the link to earlier sessions. The strings are constructed at
 * load time, so another file's static initialisers must not rely on them.
 */
#include "ParameterIds.h"

namespace ParameterIds
{
const juce::String category { "category" };
const juce::String mode { "mode" };
const juce::String decay { "decay" };
const juce::String predelay { "predelay" };
const juce::String mix { "mix" };
const juce::String high_freq { "high_freq" };
const juce::String high_shelf { "high_shelf" };
const juce::String bass_freq { "bass_freq" };
const juce::String bass_mult { "bass_mult" };
const juce::String size { "size" };
const juce::String attack { "attack" };
const juce::String early_diff { "early_diff" };
const juce::String late_diff { "late_diff" };
const juce::String mod_rate { "mod_rate" };
const juce::String mod_depth { "mod_depth" };
const juce::String low_cut { "low_cut" };
const juce::String high_cut { "high_cut" };
const juce::String bypass { "bypass" };
} // namespace ParameterIds
