/*
 * Builds state bytes from rows of id and value text and moves bytes into and out of a processor. A
 * test starts from validRows, alters the list with with, without or plus, turns it into XML with
 * stateText and wraps that with binary. The helpers neither check nor escape anything, so faulty
 * states can be written just as easily as good ones. The remaining functions set and read
 * parameters in plain units.
 */
#pragma once

// Building saved states by hand, for the state tests and the state reader's fuzz run.

#include <ParameterIds.h>
#include <Parameters.h>
#include <PluginProcessor.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace state_test
{
    // Values are text, not numbers, so that spellings such as 3,5 or an empty value can be
    // expressed.
    struct Row
    {
        std::string id;
        std::string value;
    };

    /** Every parameter with a valid value text, in the order the parameter state writes them. */
    inline std::vector<Row> validRows()
    {
        return { { "attack", "12.5" },    { "bass_freq", "300.0" }, { "bass_mult", "1.5" },    { "bypass", "0.0" },
                 { "category", "0.0" },   { "decay", "5.5" },       { "early_diff", "80.0" },  { "high_cut", "8000.0" },
                 { "high_freq", "6000.0" }, { "high_shelf", "-6.0" }, { "late_diff", "90.0" }, { "low_cut", "10.0" },
                 { "mix", "35.0" },       { "mod_depth", "38.0" },  { "mod_rate", "2.5" },     { "mode", "1.0" },
                 { "predelay", "20.0" },  { "size", "70.0" } };
    }

    // Works on its own copy, so the caller's rows stay valid for the next case. An unknown id
    // changes nothing.
    inline std::vector<Row> with (std::vector<Row> rows, const std::string& id, const std::string& value)
    {
        for (auto& row : rows)
            if (row.id == id)
                row.value = value;
        return rows;
    }

    inline std::vector<Row> without (std::vector<Row> rows, const std::string& id)
    {
        std::erase_if (rows, [&] (const Row& row) { return row.id == id; });
        return rows;
    }

    // Appends without looking for an existing id, which is how duplicates are made.
    inline std::vector<Row> plus (std::vector<Row> rows, Row extra)
    {
        rows.push_back (std::move (extra));
        return rows;
    }

    /** The XML text of a state: rootAttributes go into the root tag as written,
        extraChildren after the PARAM elements. */
    inline std::string stateText (const std::vector<Row>& rows, const std::string& rootAttributes = " plateStyleVersion=\"1\"",
                                  const std::string& rootTag = "Parameters", const std::string& extraChildren = {})
    {
        std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<" + rootTag + rootAttributes + ">\r\n";
        for (const auto& row : rows)
            text += "  <PARAM id=\"" + row.id + "\" value=\"" + row.value + "\"/>\r\n";
        return text + extraChildren + "</" + rootTag + ">\r\n";
    }

    /** magic, then the length word (the text's length unless given), the text and a zero byte. */
    inline std::string binary (const std::string& text, const char* magic = "VC2!", int64_t lengthWord = -1)
    {
        // A negative argument means the real text size, without the closing zero byte. Given words
        // are cut to 32 bits, so 0xffffffff is written as it is.
        const auto length = (uint32_t) (lengthWord < 0 ? (int64_t) text.size() : lengthWord);
        std::string bytes (magic, 4);
        // Lowest byte first: a length of 300, or 0x12c, is written as 2c 01 00 00.
        for (int i = 0; i < 4; ++i)
            bytes += (char) ((length >> (8 * i)) & 0xffu);
        bytes += text;
        bytes += '\0';
        return bytes;
    }

    inline std::string saveState (VarnelReverbAudioProcessor& processor)
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        // Built from pointer and size, since the state contains zero bytes that would end a C
        // string early.
        return { (const char*) block.getData(), block.getSize() };
    }

    inline void restoreState (VarnelReverbAudioProcessor& processor, const std::string& bytes)
    {
        processor.setStateInformation (bytes.data(), (int) bytes.size());
    }

    inline void setPlain (VarnelReverbAudioProcessor& processor, const juce::String& id, float value)
    {
        auto* parameter = processor.getParameters().getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    // Reads the parameter's current value in its own units, not its 0 to 1 position.
    inline float rawValue (VarnelReverbAudioProcessor& processor, const juce::String& id)
    {
        return processor.getParameters().getRawParameterValue (id)->load();
    }

    inline juce::StringArray allParameterIds()
    {
        // The three switch-like parameters are added by hand; a new one that is not in the
        // continuous list must be added here too, or the tests that loop over the ids will miss
        // it.
        auto ids = getContinuousParameterIds();
        ids.addArray ({ ParameterIds::category, ParameterIds::mode, ParameterIds::bypass });
        return ids;
    }
} // namespace state_test
