#pragma once

#include <juce_core/juce_core.h>

namespace hosted
{

/** The plug-in's parameter IDs in the order the host sees them. VST3 hosts see
    numeric parameter IDs; the plug-in's own IDs map onto this fixed order. */
inline const juce::StringArray& parameterOrder()
{
    static const juce::StringArray ids { "category", "mode", "decay", "predelay", "mix", "high_freq", "high_shelf",
                                         "bass_freq", "bass_mult", "size", "attack", "early_diff", "late_diff",
                                         "mod_rate", "mod_depth", "low_cut", "high_cut", "bypass" };
    return ids;
}

} // namespace hosted
