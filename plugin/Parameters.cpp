/*
 * Builds the list of host parameters, most of it from one table, and supplies the order of the
 * continuous IDs and the mode value behind a family's character. createParameterLayout() puts
 * category and mode first, the table rows next and bypass last, with each row passing through
 * makePhysicalParameter(). The processor fetches the IDs through getContinuousParameterIds() and
 * copies the values by position, so the row order is a contract and not just a display order.
 */
#include "Parameters.h"

#include "ParameterIds.h"

#include <vector>

namespace
{
    struct ContinuousRow
    {
        // Only a reference to the global in ParameterIds, which must be constructed before the
        // table is read.
        const juce::String& id;
        const char* name;
        float start, end, interval, centre, defaultValue;
        const char* unit;
        int decimals;
    };

    // Ranges, skews and defaults of the continuous parameters; a centre of 0 keeps
    // the range linear.
    const std::vector<ContinuousRow>& continuousRows()
    {
        // Built on the first call and shared afterwards. Moving a row also shifts which engine
        // field its value lands in.
        static const std::vector<ContinuousRow> rows {
            { ParameterIds::decay, "Decay", 0.2f, 20.0f, 0.01f, 4.0f, 3.99f, "s", 2 },
            { ParameterIds::predelay, "PreDelay", 0.0f, 250.0f, 0.1f, 0.0f, 20.0f, "ms", 1 },
            { ParameterIds::mix, "Mix", 0.0f, 100.0f, 0.1f, 0.0f, 100.0f, "%", 1 },
            { ParameterIds::high_freq, "High Freq", 1000.0f, 20000.0f, 1.0f, 6000.0f, 6000.0f, "Hz", 0 },
            { ParameterIds::high_shelf, "High Shelf", -24.0f, 0.0f, 0.1f, 0.0f, -24.0f, "dB", 1 },
            { ParameterIds::bass_freq, "Bass Freq", 100.0f, 10000.0f, 1.0f, 2500.0f, 300.0f, "Hz", 0 },
            { ParameterIds::bass_mult, "Bass Mult", 0.25f, 4.0f, 0.01f, 0.0f, 1.5f, "X", 2 },
            { ParameterIds::size, "Size", 0.0f, 100.0f, 0.1f, 0.0f, 100.0f, "%", 1 },
            { ParameterIds::attack, "Attack", 0.0f, 100.0f, 0.1f, 0.0f, 50.0f, "%", 1 },
            { ParameterIds::early_diff, "Early Diff", 0.0f, 100.0f, 0.1f, 0.0f, 100.0f, "%", 1 },
            { ParameterIds::late_diff, "Late Diff", 0.0f, 100.0f, 0.1f, 0.0f, 100.0f, "%", 1 },
            { ParameterIds::mod_rate, "Mod Rate", 0.1f, 10.0f, 0.01f, 2.5f, 2.53f, "Hz", 2 },
            { ParameterIds::mod_depth, "Mod Depth", 0.0f, 100.0f, 0.1f, 0.0f, 38.0f, "%", 1 },
            { ParameterIds::low_cut, "Low Cut", 10.0f, 1500.0f, 1.0f, 450.0f, 10.0f, "Hz", 0 },
            { ParameterIds::high_cut, "High Cut", 1000.0f, 20000.0f, 1.0f, 6000.0f, 8000.0f, "Hz", 0 },
        };
        return rows;
    }

    // Character counts of the families, in category order; any other category has
    // the three generic modes.
    constexpr int charactersPerFamily = 2;
    constexpr int genericModes = 3;
}

std::unique_ptr<PhysicalAudioParameter> makePhysicalParameter (const juce::String& id, const juce::String& displayName,
                                                               float start, float end, float defaultValue,
                                                               float interval, float skewCentre,
                                                               const juce::String& unit, int decimals)
{
    juce::NormalisableRange<float> range { start, end, interval };

    // The skew puts the centre value at the middle of the control: Decay's 4 s sits at 0.5
    // although the range runs from 0.2 to 20. The centre must lie strictly inside the range, as
    // the skew comes from a logarithm that breaks down at either end.
    if (skewCentre > 0.0f && start < skewCentre && skewCentre < end)
        range.setSkewForCentre (skewCentre);

    return std::make_unique<PhysicalAudioParameter> (id, displayName, range, defaultValue, unit, decimals);
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    std::vector<std::unique_ptr<juce::RangedAudioParameter>> parameters;

    // The parameter's value is the index in this list, and the processor passes it on as the
    // engine category, so the order must stay.
    parameters.push_back (std::make_unique<juce::AudioParameterChoice> (
        juce::ParameterID { ParameterIds::category, 1 }, "Category",
        juce::StringArray { "PLATE", "ROOM", "HALL", "CHAMBER" }, 0));

    parameters.push_back (std::make_unique<juce::AudioParameterChoice> (
        juce::ParameterID { ParameterIds::mode, 1 }, "Mode",
        juce::StringArray { "Mode 1", "Mode 2", "Mode 3" }, 0));

    for (const auto& row : continuousRows())
        parameters.push_back (makePhysicalParameter (row.id, row.name, row.start, row.end, row.defaultValue,
                                                     row.interval, row.centre, row.unit, row.decimals));

    parameters.push_back (std::make_unique<juce::AudioParameterBool> (
        juce::ParameterID { ParameterIds::bypass, 1 }, "Bypass", false));

    return { parameters.begin(), parameters.end() };
}

juce::StringArray getContinuousParameterIds()
{
    juce::StringArray ids;
    for (const auto& row : continuousRows())
        ids.add (row.id);
    return ids;
}

int modeForVariant (int category, int characterIndex) noexcept
{
    const auto count = (category >= 0 && category <= 3) ? charactersPerFamily : genericModes;
    // Clamping comes first, so index 5 in category 0 gives 1 and index -3 gives 0.
    const auto m = juce::jlimit (0, count - 1, characterIndex);
    // Category 2 has its second character at mode 2: index 1 gives 2, and mode 1 is never returned
    // for it.
    return (category == 2 && m == 1) ? 2 : m;
}
