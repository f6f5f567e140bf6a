// Random and mutated saved states fed to the state reader, a program of its own so
// that the sanitizer build runs it alone. The seed is fixed: every run feeds the
// same cases.
#include "../StateTestSupport.h"

#include <PluginState.h>

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string_view>

using namespace state_test;

namespace
{
    constexpr int caseCount = 6000;

    // The zero byte needs its explicit length of 1; built from the literal alone, the view would
    // stop at the terminator and be empty.
    const std::string_view tokens[] {
        "nan", "inf", "-inf", "1e999", "-0", "0x1p3", "1e-400", ".", ",", " ", "\t", "\"", "'", "<", ">", "/>", "=",
        "&amp;", "&#0;", "&#1114112;", "&#xD800;", "&bogus;", "<!--", "-->", "<![CDATA[", "]]>", "<?", "?>", "<!DOCTYPE x>",
        "<PARAM id=\"decay\" value=\"1\"/>", "<PARAM/>", "</Parameters>", "<Parameters>", "\xff", "\xc3", "\xf0\x9f\x98",
        "\xe4\xb8\xad", std::string_view ("\0", 1), "bypass", "category", "mode", "id", "value", "PARAM",
        "plateStyleVersion=\"1\"", "editorState=\"{}\"", "99999999999999999999", "0.2", "20", "-24", "1.5",
    };

    struct Fuzzer
    {
        juce::AudioProcessorValueTreeState& parameters;
        // Every choice comes from this one generator, so an added, removed or reordered draw
        // changes all the cases after it.
        std::mt19937 random { 20260910u };

        // Gives 0 to n - 1. The clamp keeps the distribution's bounds in order, so an n of 0 or
        // less gives 0, which is no valid index into an empty container.
        int below (int n) { return std::uniform_int_distribution<int> (0, std::max (0, n - 1)) (random); }
        bool chance (int percent) { return below (100) < percent; }
        std::string token() { return std::string (tokens[below ((int) std::size (tokens))]); }

        std::string randomNumberText()
        {
            switch (below (5))
            {
                case 0: return std::to_string (below (3)) + "." + std::to_string (below (10));
                case 1: return std::to_string (below (30000) - 5000);
                case 2: return std::to_string (std::uniform_real_distribution<double> (-30.0, 25000.0) (random));
                case 3: return std::to_string (below (5)) + (chance (50) ? ".0" : ".5");
                default: return token();
            }
        }

        /** A number somewhere in the parameter's range, whole where the parameter is a choice. */
        std::string inRangeText (const std::string& id)
        {
            // An earlier edit may have renamed the row, say "decay" to "decayx", so an id without
            // a parameter gets any number text instead.
            auto* parameter = parameters.getParameter (id);
            if (parameter == nullptr)
                return randomNumberText();

            const auto range = parameter->getNormalisableRange();
            const auto value = std::uniform_real_distribution<double> (range.start, range.end) (random);
            // A step of 1 or more counts as a choice: 2.6 becomes "3", while a continuous 0.2
            // becomes "0.200000".
            return range.interval >= 1.0f ? std::to_string (std::lround (value)) : std::to_string (value);
        }

        std::string randomBytes()
        {
            // Four in five cases have 0 to 63 bytes, the rest 0 to 3999, so empty input occurs
            // too.
            std::string bytes ((size_t) below (chance (80) ? 64 : 4000), '\0');
            for (auto& b : bytes)
                b = (char) below (256);
            // Plain noise would rarely get past the four characters that open JUCE's binary XML,
            // so half the cases are wrapped. Half of those pass a number from 0 to 4999 drawn
            // without regard to the real size.
            if (chance (50))
                bytes = binary (bytes, "VC2!", chance (50) ? -1 : (int64_t) below (5000));
            return bytes;
        }

        /** A state built from rows with a few of them changed, dropped, repeated or added. */
        std::string structuralState()
        {
            auto rows = validRows();
            for (int edits = 1 + below (3); edits > 0; --edits)
            {
                // Taken afresh on each pass, because erasing or adding a row can invalidate the
                // reference.
                auto& row = rows[(size_t) below ((int) rows.size())];
                // Of eight equal draws, three keep the value in range, so many states differ from
                // a valid one only in their values; 5 and 7 both change the id.
                switch (below (8))
                {
                    case 0: case 1: case 2: row.value = inRangeText (row.id); break;
                    case 6: row.value = randomNumberText(); break;
                    case 3: rows.erase (rows.begin() + below ((int) rows.size())); break;
                    case 4: rows.push_back (Row (row)); break;
                    default: row.id = chance (50) ? token() : row.id + "x"; break;
                }
                // Another pass would index into an empty list.
                if (rows.empty())
                    break;
            }

            const std::string roots[] { " plateStyleVersion=\"1\"", "", " plateStyleVersion=\"2\" editorState=\"{&quot;a&quot;:1}\"" };
            return binary (stateText (rows, roots[below (3)]));
        }

        /** A valid state with bytes flipped, replaced, inserted, removed, repeated or cut. */
        std::string mutatedState (std::string bytes)
        {
            // A cut or erase can empty the string, and the indexing below needs at least one byte.
            for (int mutations = 1 + below (6); mutations > 0 && ! bytes.empty(); --mutations)
            {
                const auto at = (size_t) below ((int) bytes.size());
                switch (below (7))
                {
                    case 0: bytes[at] = (char) (bytes[at] ^ (1 << below (8))); break;
                    case 1: bytes[at] = (char) below (256); break;
                    case 2: bytes.insert (at, token()); break;
                    case 3: bytes.erase (at, (size_t) below (40)); break;
                    // substr makes its own copy first, so the string is not read while it is being
                    // shifted.
                    case 4: bytes.insert (at, bytes.substr (at, (size_t) below (200))); break;
                    case 5: bytes.resize (at); break;
                    default:
                    {
                        // JUCE puts 8 header bytes before the text and a zero after it, so size -
                        // 9 is the true text length. The near misses run from 10 below to 9 above:
                        // 81 to 100 for 100 bytes, where 91 is right. In very short strings the
                        // subtraction wraps to a huge length.
                        const auto length = (uint32_t) (chance (50) ? random() : bytes.size() - 9 + (size_t) below (20) - 10);
                        // Writes the length low byte first into bytes 4 to 7, stopping early if
                        // the string is shorter.
                        for (size_t i = 0; i < 4 && 4 + i < bytes.size(); ++i)
                            bytes[4 + i] = (char) ((length >> (8 * i)) & 0xffu);
                    }
                }
            }
            return bytes;
        }
    };

    /** Whatever was accepted must restore to sound, in-range values. */
    void expectSound (VarnelReverbAudioProcessor& processor, int caseNumber)
    {
        for (const auto& id : allParameterIds())
        {
            const auto value = rawValue (processor, id);
            const auto range = processor.getParameters().getParameter (id)->getNormalisableRange();
            EXPECT_TRUE (std::isfinite (value) && value >= range.start && value <= range.end)
                << "case " << caseNumber << ": " << id << " = " << value;
        }

        // The accepted state must also survive being saved again: the new bytes have to parse and
        // pass the validity check.
        const auto bytes = saveState (processor);
        const auto xml = juce::AudioProcessor::getXmlFromBinary (bytes.data(), (int) bytes.size());
        // Leaves only this function, before the null pointer would be dereferenced; the caller's
        // failure check ends the loop.
        ASSERT_NE (xml, nullptr) << "case " << caseNumber;
        EXPECT_TRUE (isValidStateTree (juce::ValueTree::fromXml (*xml), processor.getParameters())) << "case " << caseNumber;
    }
}

TEST (StateFuzz, RandomAndMutatedStatesNeverCorruptTheLiveState)
{
    VarnelReverbAudioProcessor processor;
    Fuzzer fuzzer { processor.getParameters() };
    // Set before the seeds are built, since the third one is a save of this processor.
    processor.setEditorState ("{\"fuzz\":true}");
    setPlain (processor, ParameterIds::decay, 0.2f);

    const auto rows = validRows();
    const std::string seeds[] {
        binary (stateText (rows)),
        binary (stateText (without (rows, "bypass"), "")),
        saveState (processor),
    };

    int accepted = 0, rejected = 0;
    // The processor is not reset between cases, so each restore starts from whatever the last
    // accepted state left behind.
    for (int n = 0; n < caseCount; ++n)
    {
        std::string bytes;
        // Half the cases are mutations; noise and structural edits get about a quarter each.
        switch (fuzzer.below (4))
        {
            case 0: bytes = fuzzer.randomBytes(); break;
            case 1: bytes = fuzzer.structuralState(); break;
            default: bytes = fuzzer.mutatedState (seeds[(size_t) fuzzer.below ((int) std::size (seeds))]); break;
        }

        // A distinct editor text per case: a restored state always replaces it, so a
        // changed state with the old text would be one restored only in part.
        const auto caseText = "{\"case\":" + juce::String (n) + "}";
        processor.setEditorState (caseText);
        // Saved after the editor text is set, so any difference afterwards comes from the restore
        // alone.
        const auto before = saveState (processor);
        restoreState (processor, bytes);

        if (saveState (processor) == before)
        {
            ++rejected;
            continue;
        }

        ASSERT_NE (processor.getEditorState(), caseText) << "case " << n << " changed the state without restoring it";
        ++accepted;
        expectSound (processor, n);
        // Stops at the first bad case, as later ones would start from its damaged state.
        if (::testing::Test::HasFailure())
            break;
    }

    std::printf ("%d cases: %d changed the state, %d left it alone\n", caseCount, accepted, rejected);
    // Guards against an empty pass: a reader that refused everything, or cases that were nearly
    // all accepted, would prove little. With 6000 cases, more than 300 must be accepted and more
    // than 1500 refused.
    EXPECT_GT (accepted, caseCount / 20);
    EXPECT_GT (rejected, caseCount / 4);
}
