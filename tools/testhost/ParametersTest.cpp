/*
 * Loads the built plug-in and checks its parameters through the interface a host uses, mostly as
 * displayed text. One test holds a fresh instance against a table in host order; the other types
 * texts through setFromText and reads back what the parameter then shows. Each test creates its
 * own instance, so edits in one do not reach the other.
 */
#include "HostedPlugin.h"

#include <gtest/gtest.h>

namespace
{
    // Formats a normalised value without setting it, so a parameter can be read at its minimum,
    // default and maximum while its current value stays put.
    juce::String textAt (juce::AudioProcessorParameter& parameter, float normalised)
    {
        return parameter.getText (normalised, 1024);
    }
}

TEST (HostedParameters, EighteenInOrderWithNamesDefaultsTextsAndSteps)
{
    auto instance = hosted::createInstance();
    ASSERT_NE (instance, nullptr);

    // A steps value of 0 marks a continuous parameter, which is checked for not being discrete
    // instead of for a count.
    struct Row { const char* id; const char* name; const char* label; const char* defaultText; const char* minText; const char* maxText; int steps; };
    const Row rows[] {
        { "category", "Category", "", "PLATE", "PLATE", "CHAMBER", 4 },
        { "mode", "Mode", "", "Mode 1", "Mode 1", "Mode 3", 3 },
        { "decay", "Decay", "s", "3.99 s", "0.20 s", "20.00 s", 0 },
        { "predelay", "PreDelay", "ms", "20.0 ms", "0.0 ms", "250.0 ms", 0 },
        { "mix", "Mix", "%", "100.0 %", "0.0 %", "100.0 %", 0 },
        { "high_freq", "High Freq", "Hz", "6000 Hz", "1000 Hz", "20000 Hz", 0 },
        { "high_shelf", "High Shelf", "dB", "-24.0 dB", "-24.0 dB", "0.0 dB", 0 },
        { "bass_freq", "Bass Freq", "Hz", "300 Hz", "100 Hz", "10000 Hz", 0 },
        { "bass_mult", "Bass Mult", "X", "1.50 X", "0.25 X", "4.00 X", 0 },
        { "size", "Size", "%", "100.0 %", "0.0 %", "100.0 %", 0 },
        { "attack", "Attack", "%", "50.0 %", "0.0 %", "100.0 %", 0 },
        { "early_diff", "Early Diff", "%", "100.0 %", "0.0 %", "100.0 %", 0 },
        { "late_diff", "Late Diff", "%", "100.0 %", "0.0 %", "100.0 %", 0 },
        { "mod_rate", "Mod Rate", "Hz", "2.53 Hz", "0.10 Hz", "10.00 Hz", 0 },
        { "mod_depth", "Mod Depth", "%", "38.0 %", "0.0 %", "100.0 %", 0 },
        { "low_cut", "Low Cut", "Hz", "10 Hz", "10 Hz", "1500 Hz", 0 },
        { "high_cut", "High Cut", "Hz", "8000 Hz", "1000 Hz", "20000 Hz", 0 },
        { "bypass", "Bypass", "", "Off", "Off", "On", 2 },
    };

    const auto& parameters = instance->getParameters();
    // This has to stop the test on a mismatch: juce::Array returns null past its end, and the loop
    // dereferences each entry.
    ASSERT_EQ (parameters.size(), 18);

    for (int i = 0; i < 18; ++i)
    {
        auto& parameter = *parameters[i];
        const auto& row = rows[i];
        SCOPED_TRACE (row.id);

        EXPECT_EQ (hosted::parameterOrder()[i], row.id);
        EXPECT_EQ (parameter.getName (100), row.name);
        EXPECT_EQ (parameter.getLabel().trim(), row.label);
        EXPECT_TRUE (parameter.isAutomatable());
        EXPECT_EQ (textAt (parameter, parameter.getDefaultValue()), row.defaultText);
        EXPECT_EQ (parameter.getCurrentValueAsText(), row.defaultText);
        EXPECT_EQ (textAt (parameter, 0.0f), row.minText);
        EXPECT_EQ (textAt (parameter, 1.0f), row.maxText);

        if (row.steps > 0)
        {
            EXPECT_EQ (parameter.getNumSteps(), row.steps);
        }
        else
        {
            EXPECT_FALSE (parameter.isDiscrete());
        }
    }

    // Choices are evenly spaced: entry k of n, counted from 0, sits at k / (n - 1), so ROOM (1 of
    // 4) is at 1/3 and Mode 2 (1 of 3) at 0.5.
    EXPECT_EQ (textAt (*parameters[0], 1.0f / 3.0f), "ROOM");
    EXPECT_EQ (textAt (*parameters[0], 2.0f / 3.0f), "HALL");
    EXPECT_EQ (textAt (*parameters[1], 0.5f), "Mode 2");
    EXPECT_EQ (instance->getBypassParameter(), parameters[17]);
}

TEST (HostedParameters, TypedTextWithUnitsLandsOnTheRightValue)
{
    auto instance = hosted::createInstance();
    ASSERT_NE (instance, nullptr);

    struct Case { const char* id; const char* typed; const char* shown; };
    // Units convert first and the range applies afterwards: 20 ms is 0.02 s and ends at the 0.20 s
    // minimum, 2 kHz is 2000 Hz and ends at the 10 Hz maximum. A bare number counts in the
    // parameter's own unit, so 12.34 shows as 12.3 ms.
    const Case cases[] {
        { "decay", "3500 ms", "3.50 s" },
        { "decay", "3.5秒", "3.50 s" },
        { "decay", "20 ms", "0.20 s" },
        { "decay", "25 s", "20.00 s" },
        { "predelay", "0.1 s", "100.0 ms" },
        { "predelay", "12.34", "12.3 ms" },
        { "high_freq", " 2.5kHz ", "2500 Hz" },
        { "high_freq", "2.5千赫", "2500 Hz" },
        { "high_freq", "7000赫兹", "7000 Hz" },
        { "mod_rate", "2 kHz", "10.00 Hz" },
        { "bass_mult", "2倍", "2.00 X" },
        { "bass_mult", "2×", "2.00 X" },
        { "high_shelf", "-6分贝", "-6.0 dB" },
        { "high_shelf", "+6 dB", "0.0 dB" },
        { "mix", "50 %", "50.0 %" },
    };

    for (const auto& c : cases)
    {
        auto* parameter = hosted::findParameter (*instance, c.id);
        ASSERT_NE (parameter, nullptr) << c.id;
        hosted::setFromText (*parameter, juce::String::fromUTF8 (c.typed));
        EXPECT_EQ (parameter->getCurrentValueAsText(), juce::String::fromUTF8 (c.shown)) << c.id << " '" << c.typed << "'";
    }

    // a unit the parameter does not take leaves it where it was
    auto* decay = hosted::findParameter (*instance, "decay");
    // 4 s differs from the 3.99 s default, so a reset would show too. Taking just the number from
    // "5 Hz" would give 5.00 s.
    hosted::setFromText (*decay, "4 s");
    for (const char* rejected : { "5 Hz", "abc", "1e3", "" })
    {
        hosted::setFromText (*decay, rejected);
        EXPECT_EQ (decay->getCurrentValueAsText(), "4.00 s") << rejected;
    }
}
