#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** A float parameter in physical units: its value text is the number with a fixed
    count of decimals and the unit ("3.99 s", "6000 Hz"), and typed text may carry
    a unit, including kHz/Hz and s/ms scaling and a few Chinese unit names. */
class PhysicalAudioParameter : public juce::AudioParameterFloat
{
public:
    PhysicalAudioParameter (const juce::String& parameterId, const juce::String& displayName,
                            juce::NormalisableRange<float> range, float defaultValue,
                            const juce::String& unit, int decimals);

    ~PhysicalAudioParameter() override;

    float getValueForText (const juce::String& text) const override;

    static juce::String valueToText (float value, const juce::String& unit, int decimals);

private:
    juce::String lowerCaseUnit;
};
