/*
 * Saves one instance's state, loads it into a second and compares the two, checking the layout of
 * the saved bytes on the way. Every edit differs from its parameter's default, so a value lost in
 * the round trip cannot match by accident.
 */
#include "HostedPlugin.h"

#include <gtest/gtest.h>

namespace
{
    /** The plug-in's own state inside the host's saved state: what the module handed
        over as its component state. */
    juce::MemoryBlock componentState (const juce::MemoryBlock& hostState)
    {
        // Stays empty when the XML does not parse or has no IComponent element; the test's size
        // check then fails.
        juce::MemoryBlock component;
        if (const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
            if (auto* element = xml->getChildByName ("IComponent"))
                component.fromBase64Encoding (element->getAllSubText());
        return component;
    }

    juce::uint32 lengthWord (const juce::MemoryBlock& bytes)
    {
        // Little-endian, from bytes 4 to 7: 10 02 00 00 in hex gives 0x210, or 528. The cast to
        // uint8 keeps a byte of 0x80 or more from sign-extending into the higher bits. The block
        // must hold at least 8 bytes.
        juce::uint32 n = 0;
        for (int i = 0; i < 4; ++i)
            n |= (juce::uint32) (juce::uint8) bytes[(size_t) (4 + i)] << (8 * i);
        return n;
    }
}

TEST (HostedState, SavedAndLoadedIntoAFreshInstanceEveryValueReadsBackExactly)
{
    auto source = hosted::createInstance();
    ASSERT_NE (source, nullptr);

    // Typed as a user would, so that each value sits on its parameter's grid.
    const std::pair<const char*, const char*> edits[] {
        { "category", "HALL" },      { "mode", "Mode 3" },        { "decay", "7.37 s" },     { "predelay", "12.3 ms" },
        { "mix", "42.1 %" },         { "high_freq", "4321 Hz" },  { "high_shelf", "-7.7 dB" }, { "bass_freq", "777 Hz" },
        { "bass_mult", "0.33 X" },   { "size", "61.9 %" },        { "attack", "3.3 %" },     { "early_diff", "0.1 %" },
        { "late_diff", "99.9 %" },   { "mod_rate", "0.10 Hz" },   { "mod_depth", "71.4 %" }, { "low_cut", "1500 Hz" },
        { "high_cut", "1001 Hz" },   { "bypass", "On" },
    };

    for (const auto& [id, text] : edits)
    {
        auto* parameter = hosted::findParameter (*source, id);
        ASSERT_NE (parameter, nullptr) << id;
        hosted::setFromText (*parameter, text);
    }
    hosted::process (*source, hosted::Audio (512)); // the host hands the changes to the audio side with a block

    juce::MemoryBlock saved;
    source->getStateInformation (saved);

    // The module's own bytes: "VC2!", the length word, the XML text and a zero byte.
    const auto component = componentState (saved);
    // Tag, length and closing zero take 9 bytes, so anything larger has room for text, and the
    // fixed-position reads below stay inside the block.
    ASSERT_GT (component.getSize(), 9u);
    EXPECT_EQ (juce::String::fromUTF8 ((const char*) component.getData(), 4), "VC2!");
    const auto n = lengthWord (component);
    // With n = 528 the text fills bytes 8 to 535 and the zero sits at 536. Widening n before the
    // addition keeps a huge length from wrapping in 32 bits.
    ASSERT_LT ((size_t) n + 8, component.getSize());
    EXPECT_EQ (component[(size_t) n + 8], 0);
    const auto xml = juce::parseXML (juce::String::fromUTF8 ((const char*) component.getData() + 8, (int) n));
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("Parameters"));
    EXPECT_EQ (xml->getNumChildElements(), 18);
    EXPECT_EQ (xml->getStringAttribute ("plateStyleVersion"), "1");

    auto copy = hosted::createInstance();
    ASSERT_NE (copy, nullptr);
    copy->setStateInformation (saved.getData(), (int) saved.getSize());

    for (const auto& [id, text] : edits)
    {
        auto* restored = hosted::findParameter (*copy, id);
        auto* original = hosted::findParameter (*source, id);
        ASSERT_NE (restored, nullptr) << id;
        // Compared exactly, because the displayed text is rounded and would hide a small drift.
        EXPECT_EQ (restored->getValue(), original->getValue()) << id;
        EXPECT_EQ (restored->getCurrentValueAsText(), original->getCurrentValueAsText()) << id;
        EXPECT_EQ (restored->getCurrentValueAsText(), juce::String (text)) << id;
    }
}
