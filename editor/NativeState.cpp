/*
 * Translates parameter values into the form the page reads. buildNativeState loads them through
 * plainValue, rounds the continuous ones with roundForPage and folds category and mode into one
 * page mode with uiModeIndex. Each value is loaded on its own, so a snapshot taken during host
 * automation can mix older and newer values.
 */
#include "NativeState.h"

#include <ParameterIds.h>
#include <PluginProcessor.h>

#include <cmath>

namespace
{
    float plainValue (const juce::AudioProcessorValueTreeState& parameters, const juce::String& id)
    {
        const auto* value = parameters.getRawParameterValue (id);
        // An ID the parameter tree does not know reads as 0 instead of dereferencing null.
        return value != nullptr ? value->load() : 0.0f;
    }
}

int uiModeIndex (int category, int mode) noexcept
{
    // The inverse of categoryForUiMode, so the two tables have to change together. Category 1
    // (Room) is family 2, and with mode 2 the result is 2 * 2 + 1 = 5.
    static constexpr int familyOfCategory[] { 1, 2, 0, 3 };

    // Without this clamp a mode of -1 would pass the Room test below as the live room.
    const int m = juce::jlimit (0, 2, mode);
    const int c = juce::jlimit (0, 3, category);

    bool second = false;
    switch (c)
    {
        case 0:
        case 3: second = m == 1; break; // Plate, Chamber: mode 1 is the second character
        case 1: second = m != 0; break; // Room: anything but mode 0 is the live room
        default: second = m == 2; break; // Hall: only mode 2 is the cathedral
    }

    return 2 * familyOfCategory[c] + (second ? 1 : 0);
}

double roundForPage (float value) noexcept
{
    // 24.8f is stored as roughly 24.7999992; scaled and rounded it becomes 248000, so the page
    // gets 24.8.
    return std::round ((double) value * 10000.0) / 10000.0;
}

juce::var buildNativeState (VarnelReverbAudioProcessor& processor)
{
    auto& parameters = processor.getParameters();

    auto* values = new juce::DynamicObject();
    juce::var valuesVar (values);
    for (const auto& row : parameterKeyTable)
        values->setProperty (row.pageKey, roundForPage (plainValue (parameters, row.parameterId)));

    const int category = juce::roundToInt (plainValue (parameters, ParameterIds::category));
    const int mode = juce::roundToInt (plainValue (parameters, ParameterIds::mode));
    const double sampleRate = processor.getSampleRate();

    auto* state = new juce::DynamicObject();
    juce::var result (state);
    state->setProperty ("values", valuesVar);
    state->setProperty ("mode", uiModeIndex (category, mode));
    state->setProperty ("bypass", plainValue (parameters, ParameterIds::bypass) > 0.5f);
    state->setProperty ("sampleRate", sampleRate > 0.0 ? sampleRate : 48000.0);
    state->setProperty ("channels", processor.getTotalNumOutputChannels());
    return result;
}
