/*
 * Converts between a parameter's physical value and the text a user sees or types. Typed text is
 * split into a number and an optional unit, scaled to the parameter's own unit, clamped to the
 * range, snapped to its step and returned in the host's 0 to 1 form. Text that cannot be
 * understood gives back the current value, so a typing slip does not move the control.
 */
#include "PhysicalAudioParameter.h"

#include <cmath>
#include <regex>
#include <string>

namespace
{
    struct UnitAlias
    {
        // Both units must be written in lower case, since the lookup compares them with
        // lower-cased text.
        const char* parameterUnit;
        const char* typedUnit;
        double factor;
    };

    // Units a user may type besides the parameter's own, with their scale.
    constexpr UnitAlias unitAliases[] {
        { "hz", "khz", 1000.0 },
        { "hz", "千赫兹", 1000.0 },
        { "hz", "千赫", 1000.0 },
        { "hz", "赫兹", 1.0 },
        { "s", "ms", 0.001 },
        { "s", "毫秒", 0.001 },
        { "s", "秒", 1.0 },
        { "ms", "s", 1000.0 },
        { "ms", "秒", 1000.0 },
        { "ms", "毫秒", 1.0 },
        { "db", "分贝", 1.0 },
        { "x", "倍", 1.0 },
        { "x", "×", 1.0 },
    };

    /** The factor for a typed unit, or 0 when the parameter does not accept it. */
    double unitFactor (const juce::String& parameterUnit, const juce::String& typedUnit)
    {
        // A bare number counts as being in the parameter's own unit.
        if (typedUnit.isEmpty() || typedUnit == parameterUnit)
            return 1.0;

        for (const auto& alias : unitAliases)
            if (parameterUnit == juce::String::fromUTF8 (alias.parameterUnit)
                && typedUnit == juce::String::fromUTF8 (alias.typedUnit))
                return alias.factor;

        return 0.0;
    }

    const std::regex& numberWithUnitPattern()
    {
        // Group 1 is the number and group 2 the rest, so "1.5 kHz" splits into 1.5 and kHz.
        // Exponents are not read: 1e3 becomes 1 with the unit e3, which unitFactor() rejects.
        static const std::regex pattern { R"(^([+-]?(?:[0-9]+(?:\.[0-9]*)?|\.[0-9]+))\s*(.*)$)", std::regex::ECMAScript };
        return pattern;
    }
}

// The lambda copies unit and decimals, so it does not depend on the constructor's arguments
// staying alive.
PhysicalAudioParameter::PhysicalAudioParameter (const juce::String& parameterId, const juce::String& displayName,
                                                juce::NormalisableRange<float> range, float defaultValue,
                                                const juce::String& unit, int decimals)
    : juce::AudioParameterFloat (juce::ParameterID { parameterId, 1 }, displayName, range, defaultValue,
                                 juce::AudioParameterFloatAttributes()
                                     .withLabel (" " + unit)
                                     .withStringFromValueFunction ([unit, decimals] (float value, int)
                                                                   { return valueToText (value, unit, decimals); })),
      lowerCaseUnit (unit.toLowerCase())
{
}

PhysicalAudioParameter::~PhysicalAudioParameter() = default;

juce::String PhysicalAudioParameter::valueToText (float value, const juce::String& unit, int decimals)
{
    return juce::String ((double) value, decimals, false) + " " + unit;
}

float PhysicalAudioParameter::getValueForText (const juce::String& text) const
{
    const auto& r = getNormalisableRange();
    const auto unchanged = r.convertTo0to1 (r.snapToLegalValue (get()));

    const auto bytes = text.trim().toStdString();
    std::smatch match;

    if (! std::regex_match (bytes, match, numberWithUnitPattern()))
        return unchanged;

    const auto typedUnit = juce::String::fromUTF8 (match[2].str().c_str()).trim().toLowerCase();
    const auto factor = unitFactor (lowerCaseUnit, typedUnit);

    if (factor == 0.0)
        return unchanged;

    const auto number = juce::String (match[1].str()).getDoubleValue() * factor;

    if (! std::isfinite (number))
        return unchanged;

    // 30 kHz typed into High Cut becomes 30000, is held at 20000 and returns 1.0. Clamping as a
    // double comes before the cast, so the float never has to hold an out-of-range number.
    const auto clamped = juce::jlimit ((double) r.start, (double) r.end, number);
    return r.convertTo0to1 (r.snapToLegalValue ((float) clamped));
}
