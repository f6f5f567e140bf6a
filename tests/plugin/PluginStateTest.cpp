/*
 * Drives the processor's state functions from outside: it saves, restores and saves again, then
 * compares parameter values, bytes and rendered audio. Hand-built states come from the state_test
 * helpers, which let a test break one detail at a time. Where a restore must leave the engines
 * alone, or must restart them, two instances are fed the same numbered blocks and their output is
 * compared sample for sample. Such a comparison holds only if both instances went through the same
 * calls in the same order.
 */
#include "StateTestSupport.h"

#include <PluginState.h>

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>

using namespace state_test;

namespace
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;

    /** A prepared instance that renders numbered blocks of one fixed input. */
    struct Instance
    {
        VarnelReverbAudioProcessor processor;

        // The channel layout and rate are set before prepareToPlay, so the engines are prepared
        // for two channels in and out.
        Instance()
        {
            processor.setPlayConfigDetails (2, 2, rate, blockSize);
            processor.prepareToPlay (rate, blockSize);
        }

        // Equal indices give equal input, whatever was rendered before. The sine phase runs on
        // from block to block: index 1 starts at t = 512. The result holds the left output only.
        std::vector<float> render (int index)
        {
            juce::AudioBuffer<float> buffer (2, blockSize);
            for (int i = 0; i < blockSize; ++i)
            {
                const auto t = (double) (index * blockSize + i);
                // The extra 0.8 on the first sample puts a click into each block, and the two
                // channels carry different sines, so the input is neither steady nor mono.
                buffer.setSample (0, i, (float) (0.5 * std::sin (t * 0.031) + (i == 0 ? 0.8 : 0.0)));
                buffer.setSample (1, i, (float) (0.4 * std::sin (t * 0.017 + 1.0)));
            }

            juce::MidiBuffer midi;
            processor.processBlock (buffer, midi);
            return { buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize };
        }
    };

    /** The live instance that states arrive at: edited values, an editor text, and
        both a crossfade from the first plate character to the second and a mix glide
        still running, so that a reset of the engine host shows in the next block. */
    void goLive (Instance& instance)
    {
        // These values are set before the first block, so block 0 already runs with them. The
        // later changes to mode and mix fall between two blocks and therefore have something to
        // move away from: mix goes from 100 to 60.
        setPlain (instance.processor, ParameterIds::decay, 8.0f);
        setPlain (instance.processor, ParameterIds::mix, 100.0f);
        setPlain (instance.processor, ParameterIds::size, 40.0f);
        // A text that is not empty makes both outcomes visible: a refused state must leave it, an
        // accepted one without an editor text must clear it.
        instance.processor.setEditorState ("{\"before\":true}");
        instance.render (0);
        setPlain (instance.processor, ParameterIds::mode, 1.0f);
        setPlain (instance.processor, ParameterIds::mix, 60.0f);
        // This block starts the transitions. Callers go on with render (2), which is where an
        // interrupted transition would be heard.
        instance.render (1);
    }

    // Reads the tree back from the saved bytes, not from the live processor, so the tests see what
    // a host would store. If the bytes hold no XML the result is an invalid tree with no children
    // and empty properties, which fails the expectations without a crash.
    juce::ValueTree savedTree (VarnelReverbAudioProcessor& processor)
    {
        const auto bytes = saveState (processor);
        const auto xml = juce::AudioProcessor::getXmlFromBinary (bytes.data(), (int) bytes.size());
        return xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree();
    }

    // Changes the first occurrence only and returns the text as it was if nothing matches. In the
    // list of bad states an unchanged text would be a valid state, so a pattern that no longer
    // matches makes that case fail.
    std::string replaced (std::string text, const std::string& from, const std::string& to)
    {
        const auto at = text.find (from);
        return at == std::string::npos ? text : text.replace (at, from.size(), to);
    }

    // Takes one position between 0 and 1 for all parameters, so 0 and 1 reach both ends of each
    // range without naming them.
    void setNormalised (VarnelReverbAudioProcessor& processor, float normalised)
    {
        for (const auto& id : allParameterIds())
            processor.getParameters().getParameter (id)->setValueNotifyingHost (normalised);
    }
}

// Sends each set of values through bytes into a second processor and expects exact equality. No
// processor here is prepared, so saving and restoring must work before prepareToPlay.
TEST (PluginState, RoundTripKeepsEveryValueAndTheEditorText)
{
    struct Case
    {
        const char* name;
        std::function<void (VarnelReverbAudioProcessor&)> edit;
        // UTF-8 bytes, which is why they pass through String::fromUTF8 before use; the text of the
        // edited case has characters outside ASCII.
        const char* editorText;
    };

    // The editor text of the edited case also has line breaks, quotes, an ampersand and a
    // less-than sign, which must be escaped inside an XML attribute and come back unchanged.
    const Case cases[] {
        { "fresh", [] (auto&) {}, "" },
        { "edited",
          [] (auto& p) {
              // All 18 parameters are edited. Values such as 7.37 and 0.33 have no exact binary
              // form, so digits lost on the way through text would show in the exact comparison
              // below.
              const std::pair<juce::String, float> edits[] {
                  { ParameterIds::category, 2.0f }, { ParameterIds::mode, 2.0f },       { ParameterIds::decay, 7.37f },
                  { ParameterIds::predelay, 12.3f }, { ParameterIds::mix, 42.1f },      { ParameterIds::high_freq, 4321.0f },
                  { ParameterIds::high_shelf, -7.7f }, { ParameterIds::bass_freq, 777.0f }, { ParameterIds::bass_mult, 0.33f },
                  { ParameterIds::size, 61.9f },     { ParameterIds::attack, 3.3f },    { ParameterIds::early_diff, 0.1f },
                  { ParameterIds::late_diff, 99.9f }, { ParameterIds::mod_rate, 0.11f }, { ParameterIds::mod_depth, 71.4f },
                  { ParameterIds::low_cut, 1499.0f }, { ParameterIds::high_cut, 1001.0f }, { ParameterIds::bypass, 1.0f },
              };
              for (const auto& [id, value] : edits)
                  setPlain (p, id, value);
          },
          "{\r\n  \"language\": \"\xe4\xb8\xad\xe6\x96\x87\",\r\n  \"note\": \"a & b < \\\"c\\\"\"\r\n}" },
        { "every parameter at its lowest value", [] (auto& p) { setNormalised (p, 0.0f); }, "{\"theme\":\"dark\"}" },
        { "every parameter at its highest value", [] (auto& p) { setNormalised (p, 1.0f); }, "{}" },
    };

    for (const auto& c : cases)
    {
        VarnelReverbAudioProcessor source;
        c.edit (source);
        source.setEditorState (juce::String::fromUTF8 (c.editorText));
        const auto bytes = saveState (source);

        // A new processor starts from its defaults, so edited values found in it can only have
        // come from the bytes.
        VarnelReverbAudioProcessor copy;
        restoreState (copy, bytes);

        for (const auto& id : allParameterIds())
            EXPECT_EQ (rawValue (copy, id), rawValue (source, id)) << c.name << ": " << id;

        EXPECT_EQ (copy.getEditorState(), juce::String::fromUTF8 (c.editorText)) << c.name;

        // Saves the copy once more: the tree must carry the version mark and one child per
        // parameter, 18 in all.
        const auto tree = savedTree (copy);
        EXPECT_EQ (tree.getProperty (StateKeys::plateStyleVersion).toString(), "1") << c.name;
        EXPECT_EQ (tree.getNumChildren(), 18) << c.name;
        EXPECT_EQ (saveState (copy), bytes) << c.name << ": a restored state saves again as it came";
    }
}

// Compares the bytes of a fresh processor with a stored file. A changed default, parameter id,
// child order or text layout makes it fail, even if the program could still read its own states.
TEST (PluginState, SavedBytesAreTheStateFormat)
{
    VarnelReverbAudioProcessor processor;
    processor.setEditorState (juce::String::fromUTF8 ("{\r\n  \"language\": \"\xe4\xb8\xad\xe6\x96\x87\"\r\n}"));

    juce::MemoryBlock fixture;
    // The fixture is looked up beside this source file, so the source tree must be present when
    // the test runs. Without the file there is nothing to compare, hence the ASSERT.
    ASSERT_TRUE (juce::File (__FILE__).getSiblingFile ("fixtures").getChildFile ("fresh-state.vc2").loadFileAsData (fixture));
    const std::string expected ((const char*) fixture.getData(), fixture.getSize());
    const auto saved = saveState (processor);

    // std::mismatch with four iterators stops at the end of the shorter range. Both iterators must
    // therefore have reached their ends; otherwise a saved state that is only a prefix of the
    // fixture would pass.
    const auto mismatch = std::mismatch (saved.begin(), saved.end(), expected.begin(), expected.end());
    EXPECT_TRUE (mismatch.first == saved.end() && mismatch.second == expected.end())
        << "first difference at byte " << (mismatch.first - saved.begin()) << " of " << saved.size()
        << " (fixture: " << expected.size() << " bytes)";
}

// Each case must be refused as a whole: neither parameters nor editor text may change, and the
// running engines must go on as if nothing had arrived.
TEST (PluginState, BadStatesAreIgnoredWhole)
{
    const auto rows = validRows();
    const auto text = stateText (rows);
    const auto valid = binary (text);
    // Replaces one value in an otherwise valid state, so only that value can be the cause of the
    // refusal.
    const auto badValue = [&] (const char* id, const char* value) { return binary (stateText (with (rows, id, value))); };

    std::string hugeGarbage (16 << 20, '<');
    // Puts a real header in front of the 16 MiB of garbage: the magic and a length word of
    // 16777216 - 8 = 16777208, which matches the bytes that follow. The reader thus gets past the
    // header and has to deal with the content.
    hugeGarbage.replace (0, 8, binary ({}, "VC2!", (int64_t) hugeGarbage.size() - 8).substr (0, 8));
    std::string manyChildren;
    // Each child has an id of its own, x0 to x99999, so the tree is not merely one duplicate
    // repeated.
    for (int i = 0; i < 100000; ++i)
        manyChildren += "<PARAM id=\"x" + std::to_string (i) + "\" value=\"1\"/>";

    // Builds a root with depth elements inside one another. With the default empty close they stay
    // open, and the second loop adds nothing. Depths of 100000 and more would exhaust the stack of
    // a reader that recurses once per level.
    const auto nested = [] (int depth, const std::string& open, const std::string& close = {}) {
        std::string text = "<Parameters>";
        for (int i = 0; i < depth; ++i)
            text += open;
        for (int i = 0; i < depth; ++i)
            text += close;
        return binary (text + "</Parameters>");
    };

    struct Case { const char* name; std::string bytes; };
    // Several cases keep another check satisfied on purpose. A duplicate or unknown row in place
    // of size still leaves 18 children, as does the Extra element in place of bypass, so counting
    // is not enough. The cut inside a value ends after the first digit of decay's 5.5 while its
    // length word fits the shortened text. In the nested cases, tag ends inside a quoted value, a
    // comment or CDATA must not be counted as real ones.
    const Case cases[] {
        { "empty", {} },
        { "only the header", valid.substr (0, 8) },
        { "wrong magic", binary (text, "VC3!") },
        { "magic in the other byte order", binary (text, "!2CV") },
        { "length word larger than the data, which was cut short", valid.substr (0, valid.size() / 2) },
        { "length word 0", binary (text, "VC2!", 0) },
        { "length word with its top bit set", binary (text, "VC2!", 0x80000000u) },
        { "length word 0xffffffff", binary (text, "VC2!", 0xffffffffu) },
        { "length word that cuts the text short", binary (text, "VC2!", (int64_t) text.size() - 20) },
        { "not XML", binary ("the quick brown fox") },
        { "cut inside a value", binary (text.substr (0, text.find ("5.5") + 1)) },
        { "wrong root type", binary (stateText (rows, " plateStyleVersion=\"1\"", "Params")) },
        { "root in lower case", binary (stateText (rows, " plateStyleVersion=\"1\"", "parameters")) },
        { "root in upper case", binary (stateText (rows, " plateStyleVersion=\"1\"", "PARAMETERS")) },
        { "missing parameter", binary (stateText (without (rows, "size"))) },
        { "missing category", binary (stateText (without (rows, "category"))) },
        { "missing mode", binary (stateText (without (rows, "mode"))) },
        { "duplicated parameter", binary (stateText (plus (rows, { "decay", "2.0" }))) },
        { "duplicate in place of another", binary (stateText (plus (without (rows, "size"), { "decay", "2.0" }))) },
        { "unknown parameter", binary (stateText (plus (rows, { "shimmer", "1.0" }))) },
        { "unknown in place of another", binary (stateText (plus (without (rows, "size"), { "shimmer", "1.0" }))) },
        { "one extra child of another type", binary (stateText (rows, " plateStyleVersion=\"1\"", "Parameters", "<Extra/>")) },
        { "extra child without bypass", binary (stateText (without (rows, "bypass"), " plateStyleVersion=\"1\"", "Parameters", "<Extra/>")) },
        { "child type in lower case", binary (replaced (text, "<PARAM id=\"mix\"", "<param id=\"mix\"")) },
        { "value missing", binary (stateText (without (rows, "mix"), " plateStyleVersion=\"1\"", "Parameters", "<PARAM id=\"mix\"/>")) },
        { "id in another letter case", binary (stateText (plus (without (rows, "mix"), { "Mix", "35.0" }))) },
        { "decay below its range", badValue ("decay", "0.19") },
        { "decay just below its range", badValue ("decay", "0.1999") },
        { "decay above its range", badValue ("decay", "20.01") },
        { "decay just above its range", badValue ("decay", "20.0001") },
        { "mod_rate below its range", badValue ("mod_rate", "0.09") },
        { "predelay below 0", badValue ("predelay", "-0.1") },
        { "high_shelf above 0", badValue ("high_shelf", "0.5") },
        { "category 4", badValue ("category", "4") },
        { "category -1", badValue ("category", "-1") },
        { "mode 3", badValue ("mode", "3") },
        { "decay inf", badValue ("decay", "inf") },
        { "decay -inf", badValue ("decay", "-inf") },
        { "decay nan", badValue ("decay", "nan") },
        { "decay beyond double", badValue ("decay", "1e999") },
        { "trailing blank", badValue ("decay", "3.5 ") },
        { "trailing unit", badValue ("decay", "3.5s") },
        { "decimal comma", badValue ("decay", "3,5") },
        { "empty value", badValue ("decay", "") },
        { "letters", badValue ("decay", "abc") },
        { "mode 1.5", badValue ("mode", "1.5") },
        { "bypass 0.5", badValue ("bypass", "0.5") },
        { "category 0.000001", badValue ("category", "0.000001") },
        { "huge garbage", hugeGarbage },
        { "nested a million deep", nested (1000000, "<a>") },
        { "nested deep and closed", nested (100000, "<a x=\"/>\">", "</a>") },
        { "nested deep behind comments and CDATA", nested (100000, "<!-- </a> --><![CDATA[</a>]]><a>") },
        { "huge tree", binary (stateText (rows, " plateStyleVersion=\"1\"", "Parameters", manyChildren)) },
    };

    // The reference makes the same calls as each live instance below but receives no state. Its
    // saved bytes and its block 2 are therefore what an untouched processor yields.
    Instance reference;
    goLive (reference);
    const auto expectedState = saveState (reference.processor);
    const auto expectedBlock = reference.render (2);

    for (const auto& c : cases)
    {
        // A new instance per case keeps the engines at the same point; one that had already
        // rendered block 2 could no longer match the reference.
        Instance live;
        goLive (live);
        restoreState (live.processor, c.bytes);
        EXPECT_TRUE (saveState (live.processor) == expectedState) << c.name << ": the live state changed";
        // Equal samples mean that the crossfade and the mix glide went on undisturbed, which the
        // saved parameters alone could not show.
        EXPECT_TRUE (live.render (2) == expectedBlock) << c.name << ": the engines were reset";
    }

    Instance live;
    goLive (live);
    // A null pointer with a positive size, then valid data with a size of zero and of -5. All
    // three go to one instance, as none of them may change anything.
    live.processor.setStateInformation (nullptr, 100);
    live.processor.setStateInformation (valid.data(), 0);
    live.processor.setStateInformation (valid.data(), -5);
    EXPECT_TRUE (saveState (live.processor) == expectedState);
    EXPECT_TRUE (live.render (2) == expectedBlock);
}

// The counterpart of the refused states: unusual but acceptable spellings must restore, and the
// sound must start from the new values without a trace of the old ones.
TEST (PluginState, AcceptedStatesRestoreAndStartWithoutACrossfade)
{
    const auto rows = validRows();
    const auto text = stateText (rows);

    struct Case { const char* name; std::string bytes; const char* id; float expected; };
    // Number texts may have a leading blank, an exponent or hexadecimal form: 0x1.4p+1 is 1.25 * 2
    // = 2.5. A length word 1000 bytes too large is accepted here because the text itself is
    // complete; the refused case with a too large word has half its data missing.
    const Case cases[] {
        { "as written", binary (text), "decay", 5.5f },
        { "leading blank", binary (stateText (with (rows, "decay", " 3.5"))), "decay", 3.5f },
        { "exponent", binary (stateText (with (rows, "decay", "1e1"))), "decay", 10.0f },
        { "hexadecimal", binary (stateText (with (rows, "decay", "0x1.4p+1"))), "decay", 2.5f },
        { "mode 2.0", binary (stateText (with (rows, "mode", "2.0"))), "mode", 2.0f },
        { "bypass 1", binary (stateText (with (rows, "bypass", "1"))), "bypass", 1.0f },
        { "length word larger than the complete data", binary (text, "VC2!", (int64_t) text.size() + 1000), "decay", 5.5f },
        { "single line without a declaration", binary ([&] {
              // Written without the declaration and line breaks that stateText adds, so the reader
              // may not depend on either.
              std::string line = "<Parameters plateStyleVersion=\"1\">";
              for (const auto& row : rows)
                  line += "<PARAM id=\"" + row.id + "\" value=\"" + row.value + "\"/>";
              return line + "</Parameters>";
          }()), "mix", 35.0f },
        { "children in another order", binary (stateText ({ rows.rbegin(), rows.rend() })), "size", 70.0f },
    };

    for (const auto& c : cases)
    {
        Instance live;
        goLive (live);
        restoreState (live.processor, c.bytes);
        auto* parameter = live.processor.getParameters().getParameter (c.id);
        // The expected value makes the trip to the 0 to 1 range and back as well, so that any
        // rounding or snapping is the same on both sides and the comparison can be exact.
        EXPECT_EQ (rawValue (live.processor, c.id), parameter->convertFrom0to1 (parameter->convertTo0to1 (c.expected))) << c.name;
        EXPECT_EQ (live.processor.getEditorState(), "") << c.name << ": a state without editorState empties the text";

        // This instance has rendered nothing before the restore, while the live one has a reverb
        // tail, a crossfade and a glide behind it. Block 2 is equal only if the restore dropped
        // all of them.
        Instance fresh;
        restoreState (fresh.processor, c.bytes);
        EXPECT_TRUE (live.render (2) == fresh.render (2)) << c.name << ": the restored family must start afresh";
    }
}

// The unknown origin property must survive both the restore and a later change of the editor text,
// and that change must replace the restored editorState.
TEST (PluginState, RootPropertiesOfARestoredStateAreKept)
{
    VarnelReverbAudioProcessor processor;
    restoreState (processor, binary (stateText (validRows(), " plateStyleVersion=\"1\" editorState=\"{}\" origin=\"host\"")));
    processor.setEditorState ("{\"after\":1}");

    const auto tree = savedTree (processor);
    EXPECT_EQ (tree.getProperty ("origin").toString(), "host");
    EXPECT_EQ (tree.getProperty (StateKeys::editorState).toString(), "{\"after\":1}");
}

// States without the bypass child or without a version mark are completed and adapted on restore,
// then saved in the current form.
TEST (PluginState, OlderStatesAreMigrated)
{
    const auto rows = validRows();
    // Sets category and mode together, since the outcome for an unversioned state depends on both.
    const auto mode = [&] (const char* category, const char* value) { return with (with (rows, "category", category), "mode", value); };

    struct Case { const char* name; std::string text; float mode; };
    // Without a version mark, category 0 ends at mode 0 whether 1 or 2 was stored, while
    // categories 1 and 2 keep their mode. Any version mark, even 7, leaves the mode of category 0
    // alone. The first case carries version 1 and keeps the mode 1 of validRows.
    const Case cases[] {
        { "17 children without bypass", stateText (without (rows, "bypass")), 1.0f },
        { "unversioned plate, mode 1", stateText (mode ("0", "1"), ""), 0.0f },
        { "unversioned plate, mode 2", stateText (mode ("0", "2"), ""), 0.0f },
        { "unversioned plate without bypass", stateText (without (mode ("0", "1"), "bypass"), ""), 0.0f },
        { "unversioned room keeps its mode", stateText (mode ("1", "2"), ""), 2.0f },
        { "unversioned hall keeps its mode", stateText (mode ("2", "2"), ""), 2.0f },
        { "plate of another version keeps its mode", stateText (mode ("0", "2"), " plateStyleVersion=\"7\""), 2.0f },
    };

    for (const auto& c : cases)
    {
        VarnelReverbAudioProcessor processor;
        // Bypass is switched on first, so the 0 expected below must come from the restore, also
        // where the state has no bypass row.
        setPlain (processor, ParameterIds::bypass, 1.0f);
        restoreState (processor, binary (c.text));

        EXPECT_EQ (rawValue (processor, ParameterIds::mode), c.mode) << c.name;
        EXPECT_EQ (rawValue (processor, ParameterIds::bypass), 0.0f) << c.name;

        // Saving again must yield 18 children and version 1, whatever the incoming state had.
        const auto tree = savedTree (processor);
        EXPECT_EQ (tree.getNumChildren(), 18) << c.name;
        EXPECT_EQ (tree.getProperty (StateKeys::plateStyleVersion).toString(), "1") << c.name;
    }
}

namespace
{
    // Tries the names in turn and checks the decimal point actually in force, not just that the
    // locale loaded. LC_NUMERIC applies to the whole process and stays changed on success, so the
    // caller has to put it back.
    bool useCommaLocale()
    {
        for (const char* name : { "de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8" })
            if (std::setlocale (LC_NUMERIC, name) != nullptr && std::string (std::localeconv()->decimal_point) == ",")
                return true;
        return false;
    }

    /** A German locale compiled into a temporary folder, for machines that have the
        locale sources but no German locale installed. */
    bool buildCommaLocale (const juce::File& folder)
    {
        juce::ChildProcess localedef;
        if (! folder.createDirectory()
            || ! localedef.start (juce::StringArray { "localedef", "-i", "de_DE", "-f", "UTF-8",
                                                      folder.getChildFile ("de_DE.UTF-8").getFullPathName() }))
            return false;

        // Waits up to 60 seconds. The exit code is not looked at: a true result means only that
        // localedef was started, and the caller finds out by trying the locale again.
        localedef.waitForProcessToFinish (60000);
        // LOCPATH makes the C library look for locales in this folder, where the new one has the
        // first name that useCommaLocale tries.
        setenv ("LOCPATH", folder.getFullPathName().toRawUTF8(), 1);
        return true;
    }
}

// Saves and restores while the C library expects a decimal comma. Number code that follows the
// locale would stop reading 7.37 at the point and yield 7.
TEST (PluginState, RestoresInAHostThatRunsWithADecimalComma)
{
    const char* previous = std::setlocale (LC_NUMERIC, nullptr);
    // Copied into a string, because later setlocale calls may overwrite the text behind the
    // pointer.
    const std::string restoreTo = previous != nullptr ? previous : "C";
    const juce::TemporaryFile localeFolder;

    // The order matters: a locale is built only if none is installed, and the second
    // useCommaLocale call decides whether the build was of use.
    const bool found = useCommaLocale() || (buildCommaLocale (localeFolder.getFile()) && useCommaLocale());
    unsetenv ("LOCPATH");
    localeFolder.getFile().deleteRecursively(); // a loaded locale no longer needs its files

    if (! found)
    {
        // A failed search can still have left another numeric locale in force, so the old one is
        // set before the test is skipped.
        std::setlocale (LC_NUMERIC, restoreTo.c_str());
        GTEST_SKIP() << "no locale with a decimal comma is installed, and none could be built";
    }

    VarnelReverbAudioProcessor source;
    setPlain (source, ParameterIds::decay, 7.37f);
    setPlain (source, ParameterIds::mix, 42.1f);

    VarnelReverbAudioProcessor copy;
    restoreState (copy, saveState (source));
    // Switched back before the expectations, so that reporting and later tests run in the former
    // locale.
    std::setlocale (LC_NUMERIC, restoreTo.c_str());

    EXPECT_EQ (rawValue (copy, ParameterIds::decay), rawValue (source, ParameterIds::decay));
    EXPECT_EQ (rawValue (copy, ParameterIds::mix), rawValue (source, ParameterIds::mix));
}
