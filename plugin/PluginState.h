#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** True only for a tree holding exactly the expected parameters with sound values:
    the 15 continuous ones, category, mode and, when present, bypass. */
bool isValidStateTree (const juce::ValueTree& tree, juce::AudioProcessorValueTreeState& parameters);

/** Brings a valid tree of an earlier format up to date (adds bypass; an unversioned
    plate state returns to the first plate character) and stamps it. */
void migrateStateTree (juce::ValueTree tree);

/** Marks a tree as being of the current plate format. */
void stampPlateStyleVersion (juce::ValueTree tree);

/** Replaces the block's content with the saved-state format: "VC2!", the text's
    length as a little-endian 32-bit word, the XML in the default text format (the
    declaration, CR LF line ends, attributes wrapped at 60 characters) and a zero
    byte that the length does not count. */
void writeStateBinary (const juce::XmlElement& xml, juce::MemoryBlock& destination);

/** The XML of the saved-state format, or null: read as the framework's
    getXmlFromBinary reads it (magic, a positive length word, the text cut to the
    data), except that a text whose elements nest far deeper than a state ever does
    is refused before it reaches the parser. */
std::unique_ptr<juce::XmlElement> readStateBinary (const void* data, int sizeInBytes);

/** True when the XML text's elements nest deeper than the limit. The framework's
    XML parser recurses once per level, so outside text is checked before parsing. */
bool nestsDeeperThan (const juce::String& xmlText, int limit);

/** Far deeper than a state or preset ever nests (they have two levels). */
inline constexpr int maxStateNesting = 32;

namespace StateKeys
{
inline const juce::Identifier editorState { "editorState" };
inline const juce::Identifier plateStyleVersion { "plateStyleVersion" };
inline const juce::Identifier param { "PARAM" };
inline const juce::Identifier id { "id" };
inline const juce::Identifier value { "value" };
} // namespace StateKeys
