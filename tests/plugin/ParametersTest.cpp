/*
 * Checks the plugin's parameters from the outside: their order, names, defaults and displayed
 * text, the shape of their ranges, and how typed text is read. Tests that need a processor build
 * their own and look parameters up by id or by position. Values move between two scales, the
 * normalised 0 to 1 that JUCE hands to hosts and the plain value in the parameter's own unit, with
 * convertFrom0to1 and convertTo0to1 as the bridge.
 */
#include <ParameterIds.h>
#include <Parameters.h>
#include <PluginProcessor.h>

#include <gtest/gtest.h>

namespace
{
    juce::RangedAudioParameter& parameter (VarnelReverbAudioProcessor& p, const juce::String& id)
    {
        auto* param = p.getParameters().getParameter (id);
        EXPECT_NE (param, nullptr) << id;
        return *param;
    }

    // The text becomes a normalised value and is then mapped back to the plain unit. The parameter
    // itself isn't set, so one case can't affect the next.
    float plainFromText (VarnelReverbAudioProcessor& p, const juce::String& id, const juce::String& text)
    {
        auto& param = parameter (p, id);
        return param.convertFrom0to1 (param.getValueForText (text));
    }
}

TEST (Parameters, LayoutHasTheEighteenParametersInOrderWithTheirDefaults)
{
    VarnelReverbAudioProcessor processor;
    const auto& params = processor.getParameters().processor.getParameters();

    struct Row { const char* id; const char* name; float defaultValue; const char* text; const char* label; };
    // Rows are compared by position, so moving a parameter fails here even if nothing else about
    // it changed. The unit is expected twice, in the displayed text and, with a leading space, in
    // the label.
    const Row rows[] {
        { "category", "Category", 0.0f, "PLATE", "" },
        { "mode", "Mode", 0.0f, "Mode 1", "" },
        { "decay", "Decay", 3.99f, "3.99 s", " s" },
        { "predelay", "PreDelay", 20.0f, "20.0 ms", " ms" },
        { "mix", "Mix", 100.0f, "100.0 %", " %" },
        { "high_freq", "High Freq", 6000.0f, "6000 Hz", " Hz" },
        { "high_shelf", "High Shelf", -24.0f, "-24.0 dB", " dB" },
        { "bass_freq", "Bass Freq", 300.0f, "300 Hz", " Hz" },
        { "bass_mult", "Bass Mult", 1.5f, "1.50 X", " X" },
        { "size", "Size", 100.0f, "100.0 %", " %" },
        { "attack", "Attack", 50.0f, "50.0 %", " %" },
        { "early_diff", "Early Diff", 100.0f, "100.0 %", " %" },
        { "late_diff", "Late Diff", 100.0f, "100.0 %", " %" },
        { "mod_rate", "Mod Rate", 2.53f, "2.53 Hz", " Hz" },
        { "mod_depth", "Mod Depth", 38.0f, "38.0 %", " %" },
        { "low_cut", "Low Cut", 10.0f, "10 Hz", " Hz" },
        { "high_cut", "High Cut", 8000.0f, "8000 Hz", " Hz" },
        { "bypass", "Bypass", 0.0f, "Off", "" },
    };

    ASSERT_EQ (params.size(), 18);
    for (int i = 0; i < 18; ++i)
    {
        auto* param = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (param, nullptr);
        const auto& row = rows[i];
        EXPECT_EQ (param->getParameterID(), row.id);
        EXPECT_EQ (param->getName (100), row.name);
        EXPECT_FLOAT_EQ (param->convertFrom0to1 (param->getDefaultValue()), row.defaultValue) << row.id;
        EXPECT_EQ (param->getCurrentValueAsText(), row.text) << row.id;
        EXPECT_EQ (param->getLabel(), row.label) << row.id;
        EXPECT_TRUE (param->isAutomatable());
    }

    EXPECT_EQ (processor.getBypassParameter(), params[17]);
}

TEST (Parameters, SkewCentresSitAtHalfTheNormalisedRange)
{
    VarnelReverbAudioProcessor processor;
    struct Case { const char* id; float value; };
    // The high_shelf centre of -12 is the plain midpoint of -24 to 0, so that range needs no skew
    // to put it at half.
    for (const auto& c : { Case { "high_freq", 6000.0f }, Case { "high_cut", 6000.0f }, Case { "bass_freq", 2500.0f },
                           Case { "mod_rate", 2.5f }, Case { "low_cut", 450.0f }, Case { "decay", 4.0f },
                           Case { "predelay", 125.0f }, Case { "high_shelf", -12.0f } })
        EXPECT_NEAR (parameter (processor, c.id).convertTo0to1 (c.value), 0.5f, 1e-5f) << c.id;

    // With a range of 0.2 to 20 and a centre of 4, the skew is ln 0.5 / ln (3.8 / 19.8) = 0.4199.
    EXPECT_NEAR (parameter (processor, "decay").getNormalisableRange().skew, 0.4199f, 1e-4f);
    EXPECT_NEAR (parameter (processor, "low_cut").getNormalisableRange().skew, 0.5683f, 1e-4f);
}

TEST (Parameters, ContinuousIdsAndModeForVariant)
{
    EXPECT_EQ (getContinuousParameterIds().joinIntoString (","),
               "decay,predelay,mix,high_freq,high_shelf,bass_freq,bass_mult,size,attack,"
               "early_diff,late_diff,mod_rate,mod_depth,low_cut,high_cut");

    struct Case { int category, index, mode; };
    // The index counts a category's variants and isn't the mode itself: in category 2, index 1
    // gives mode 2. An index past either end is held to the nearest variant, so 5 gives 1 in
    // category 0 and -4 gives 0 in category 1. The out-of-range category 9 still yields a mode.
    for (const auto& c : { Case { 0, 1, 1 }, Case { 1, 1, 1 }, Case { 2, 1, 2 }, Case { 3, 1, 1 }, Case { 2, 0, 0 },
                           Case { 0, 5, 1 }, Case { 2, 7, 2 }, Case { 1, -4, 0 }, Case { 9, 2, 2 }, Case { 9, 5, 2 } })
        EXPECT_EQ (modeForVariant (c.category, c.index), c.mode) << c.category << "," << c.index;
}

TEST (PhysicalAudioParameter, TypedTextWithUnits)
{
    VarnelReverbAudioProcessor processor;
    const auto current = [&] (const char* id) { return parameter (processor, id).convertFrom0to1 (parameter (processor, id).getValue()); };

    struct Case { const char* id; const char* text; float expected; };
    // A bare number is read in the parameter's own unit; a typed unit is converted, and the result
    // is held to the range and rounded to the step. For predelay, "0.3 s" becomes 300 ms and ends
    // at 250, while "12.34" becomes 12.3.
    const Case cases[] {
        { "decay", "3.5", 3.5f },
        { "decay", "3500 ms", 3.5f },
        { "decay", "3500毫秒", 3.5f },
        { "decay", "3.5秒", 3.5f },
        { "decay", "20 ms", 0.2f },
        { "decay", "25 s", 20.0f },
        { "predelay", "0.1 s", 100.0f },
        { "predelay", "0.1秒", 100.0f },
        { "predelay", "0.3 s", 250.0f },
        { "predelay", "12.34", 12.3f },
        { "high_freq", "  2.5kHz  ", 2500.0f },
        { "high_freq", "2.5 KHZ", 2500.0f },
        { "high_freq", "2.5千赫", 2500.0f },
        { "high_freq", "7000赫兹", 7000.0f },
        { "high_freq", "6000.4", 6000.0f },
        { "high_freq", "0.5", 1000.0f },
        { "mod_rate", "2 kHz", 10.0f },
        { "bass_mult", "2x", 2.0f },
        { "bass_mult", "2 X", 2.0f },
        { "bass_mult", "2×", 2.0f },
        { "bass_mult", "2倍", 2.0f },
        { "high_shelf", "-6 dB", -6.0f },
        { "high_shelf", "-6分贝", -6.0f },
        { "high_shelf", "+6 dB", 0.0f },
        { "high_shelf", "-30", -24.0f },
        { "mix", "50%", 50.0f },
        { "mix", "50 %", 50.0f },
        { "predelay", ".5", 0.5f },
        { "predelay", "5.", 5.0f },
        { "predelay", "+5", 5.0f },
    };

    // The texts contain non-ASCII units, so they are decoded as UTF-8; the plain const char*
    // constructor of juce::String expects ASCII.
    for (const auto& c : cases)
        EXPECT_NEAR (plainFromText (processor, c.id, juce::String::fromUTF8 (c.text)), c.expected, 1e-4f)
            << c.id << " '" << c.text << "'";

    struct Rejected { const char* id; const char* text; };
    // Unreadable text yields the present value, here the default since nothing sets a parameter:
    // "- 5" gives 20 for predelay. "5 Hz" fails on decay because the unit doesn't fit a time, and
    // "1e3" because exponents aren't accepted.
    for (const auto& r : { Rejected { "decay", "5 Hz" }, Rejected { "decay", "5 sec" }, Rejected { "mix", "50 percent" },
                           Rejected { "predelay", "1e3" }, Rejected { "predelay", "" }, Rejected { "predelay", "abc" },
                           Rejected { "predelay", "- 5" } })
        EXPECT_NEAR (plainFromText (processor, r.id, r.text), current (r.id), 1e-4f) << r.id << " '" << r.text << "'";
}
