#pragma once

#include "PhysicalAudioParameter.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

/** The 18 host parameters, in the order the host sees them. */
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

std::unique_ptr<PhysicalAudioParameter> makePhysicalParameter (const juce::String& id, const juce::String& displayName,
                                                               float start, float end, float defaultValue,
                                                               float interval, float skewCentre,
                                                               const juce::String& unit, int decimals);

/** The 15 continuous IDs in their fixed order, decay first and high_cut last. */
juce::StringArray getContinuousParameterIds();

/** The mode value that selects a family's character (0 = first character). */
int modeForVariant (int category, int characterIndex) noexcept;
