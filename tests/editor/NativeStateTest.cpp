/*
 * Pins the conversions between the processor's parameters and the object the page reads: key
 * order, the folding of category and mode into one page number, and rounding to four decimals.
 * These are tested alone first and then together through buildNativeState() on a real processor.
 * That last test keeps changing the same processor, so its later expectations rest on values set
 * in earlier steps.
 */
#include <gtest/gtest.h>

#include <NativeState.h>
#include <ParameterIds.h>
#include <Parameters.h>
#include <PluginProcessor.h>

namespace
{
    // Takes a value on the parameter's own scale and converts it to the 0 to 1 form that
    // setValueNotifyingHost() expects. The id has to name an existing parameter, since the pointer
    // is used directly.
    void setPlain (VarnelReverbAudioProcessor& p, const juce::String& id, float value)
    {
        auto* parameter = p.getParameters().getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }
}

TEST (NativeState, KeyTableWalksTheContinuousParametersInOrder)
{
    // Spelled out here and not read from the table, so a renamed or swapped key fails the test.
    const char* pageKeys[] { "decay", "predelay", "mix", "highHz", "highDb", "bassHz", "bassMult", "size",
                             "attack", "early", "late", "rate", "depth", "lowCut", "highCut" };
    const auto ids = getContinuousParameterIds();
    ASSERT_EQ (ids.size(), (int) parameterKeyTable.size());

    for (size_t i = 0; i < parameterKeyTable.size(); ++i)
    {
        EXPECT_STREQ (parameterKeyTable[i].pageKey, pageKeys[i]);
        // The two lists are paired by position, as the preset tests also do, so a different order
        // would put values under the wrong keys.
        EXPECT_EQ (juce::String (parameterKeyTable[i].parameterId), ids[(int) i]);
    }
}

TEST (NativeState, PageModeForEveryFamilyAndModeValue)
{
    struct Case { int category, mode, pageMode; };
    // The clamp matters for the last pair: 9 becomes 2 and reads as page mode 1, while an
    // unclamped 9 in category 2 would not match mode 2 and would read as 0.
    const Case cases[] {
        { 2, 0, 0 }, { 2, 1, 0 }, { 2, 2, 1 }, // Hall: only mode 2 is the cathedral
        { 0, 0, 2 }, { 0, 2, 2 }, { 0, 1, 3 }, // Plate: mode 1 is the classic steel
        { 1, 0, 4 }, { 1, 1, 5 }, { 1, 2, 5 }, // Room: anything but 0 is the live room
        { 3, 0, 6 }, { 3, 2, 6 }, { 3, 1, 7 }, // Chamber: mode 1 is the stone chamber
        { 0, -3, 2 }, { 2, 9, 1 },             // mode values outside 0..2 clamp
    };
    for (const auto& c : cases)
        EXPECT_EQ (uiModeIndex (c.category, c.mode), c.pageMode) << c.category << "/" << c.mode;

    // Page mode to parameters, as "patch" and "apply" set them, and back again.
    struct Inverse { int category, mode; };
    // The position in this array is the page mode.
    const Inverse inverse[8] { { 2, 0 }, { 2, 2 }, { 0, 0 }, { 0, 1 }, { 1, 0 }, { 1, 1 }, { 3, 0 }, { 3, 1 } };
    for (int m = 0; m < 8; ++m)
    {
        // Two page modes share a category: m = 5 picks entry 2, which is category 1, with variant
        // 1.
        const int category = categoryForUiMode[(size_t) (m / 2)];
        // Variant and mode differ for category 2, where m = 1 has variant 1 but must give mode 2.
        const int mode = modeForVariant (category, m % 2);
        EXPECT_EQ (category, inverse[m].category) << m;
        EXPECT_EQ (mode, inverse[m].mode) << m;
        // The round trip holds starting from the page mode only. The pair (2, 1) also reads as 0,
        // but page mode 0 goes back to (2, 0).
        EXPECT_EQ (uiModeIndex (category, mode), m);
    }
}

TEST (NativeState, RoundsToFourDecimalsSymmetricallyAboutZero)
{
    struct Case { float value; double expected; };
    const Case cases[] {
        { 2.34567f, 2.3457 }, { -0.12345f, -0.1235 }, { 0.00005f, 0.0 }, // the float below 0.00005
        { 2.35f, 2.35 }, { 8010.0f, 8010.0 }, { -24.0f, -24.0 }, { 0.2f, 0.2 },
    };
    // Compared exactly: 2.35f widened to double is about 2.3499999, so the result has to be the
    // double nearest the decimal.
    for (const auto& c : cases)
        EXPECT_EQ (roundForPage (c.value), c.expected) << c.value;
}

TEST (NativeState, ReportsTheProcessorsValuesModeBypassAndAudioSetup)
{
    VarnelReverbAudioProcessor processor;

    // Before the host prepares the processor: defaults, Plate mode 0, 48 kHz, stereo.
    {
        const auto state = buildNativeState (processor);
        // Comparing the whole text also fixes the property order and the number types, since
        // doubles print with a decimal point and integers without.
        EXPECT_EQ (juce::JSON::toString (state, true),
                   "{\"values\": {\"decay\": 3.99, \"predelay\": 20.0, \"mix\": 100.0, \"highHz\": 6000.0, \"highDb\": -24.0, "
                   "\"bassHz\": 300.0, \"bassMult\": 1.5, \"size\": 100.0, \"attack\": 50.0, \"early\": 100.0, \"late\": 100.0, "
                   "\"rate\": 2.53, \"depth\": 38.0, \"lowCut\": 10.0, \"highCut\": 8000.0}, "
                   "\"mode\": 2, \"bypass\": false, \"sampleRate\": 48000.0, \"channels\": 2}");
        EXPECT_TRUE (state["mode"].isInt());
        EXPECT_TRUE (state["bypass"].isBool());
        EXPECT_TRUE (state["sampleRate"].isDouble());
        EXPECT_TRUE (state["channels"].isInt());
    }

    // Values at their ranges' ends and off the float grid read back as the page's decimals.
    struct Case { const juce::String& id; float plain; const char* key; double expected; };
    const Case cases[] {
        { ParameterIds::decay, 0.2f, "decay", 0.2 },
        { ParameterIds::mod_rate, 0.1f, "rate", 0.1 },
        { ParameterIds::bass_mult, 0.37f, "bassMult", 0.37 },
        { ParameterIds::high_shelf, -7.3f, "highDb", -7.3 },
        { ParameterIds::high_cut, 20000.0f, "highCut", 20000.0 },
        { ParameterIds::predelay, 0.0f, "predelay", 0.0 },
    };
    for (const auto& c : cases)
        setPlain (processor, c.id, c.plain);

    setPlain (processor, ParameterIds::category, 2.0f);
    setPlain (processor, ParameterIds::mode, 2.0f);
    setPlain (processor, ParameterIds::bypass, 1.0f);

    // One input and two outputs tell the two counts apart: the 2 expected below is the output
    // side's.
    juce::AudioProcessor::BusesLayout monoToStereo;
    monoToStereo.inputBuses.add (juce::AudioChannelSet::mono());
    monoToStereo.outputBuses.add (juce::AudioChannelSet::stereo());
    ASSERT_TRUE (processor.setBusesLayout (monoToStereo));
    // Sets the rate the processor reports without preparing it for playback.
    processor.setRateAndBufferSizeDetails (44100.0, 256);

    const auto state = buildNativeState (processor);
    for (const auto& c : cases)
        EXPECT_EQ ((double) state["values"][c.key], c.expected) << c.key;
    EXPECT_EQ (state["values"].getDynamicObject()->getProperties().size(), 15);
    EXPECT_EQ ((int) state["mode"], 1); // Cathedral
    EXPECT_TRUE ((bool) state["bypass"]);
    EXPECT_EQ ((double) state["sampleRate"], 44100.0);
    EXPECT_EQ ((int) state["channels"], 2);

    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses.add (juce::AudioChannelSet::mono());
    mono.outputBuses.add (juce::AudioChannelSet::mono());
    ASSERT_TRUE (processor.setBusesLayout (mono));
    // The category is still 2 from the step above, so only the mode changes here.
    setPlain (processor, ParameterIds::mode, 1.0f);
    setPlain (processor, ParameterIds::bypass, 0.0f);

    const auto monoState = buildNativeState (processor);
    EXPECT_EQ ((int) monoState["channels"], 1);
    EXPECT_EQ ((int) monoState["mode"], 0); // Hall mode 1 is still the concert hall
    EXPECT_FALSE ((bool) monoState["bypass"]);
}
