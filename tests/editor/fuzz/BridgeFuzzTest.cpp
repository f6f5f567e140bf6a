// Random and mutated page messages through the editor's whole transport, as they
// arrive from the page: the envelope checks, the bounded JSON reader, the native
// function and the dispatcher of a real editor on a real processor. A program of its
// own, so that the sanitizer build runs it alone. The seed is fixed: every run sends
// the same messages.

#include "../FileTestSupport.h"

#include <PluginEditor.h>
#include <PluginProcessor.h>
#include <webview/BoundedJson.h>
#include <webview/PageTransport.h>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <set>

using namespace editor_test;

namespace
{
    // The minimum number of drops below is a share of this count, so it scales along; the minimum
    // of 100 gestures does not.
    constexpr int messageCount = 4000;

    // The valid requests stand beside near misses in case, spacing and spelling, plus an empty
    // name, which have to end in an error and not in a neighbouring request.
    const char* const requests[] { "initialize", "resize", "begin", "end", "patch", "apply", "savePreset", "ui",
                                   "Patch", "patch ", "", "initialise" };

    // These go between quotes as they are, so a special character must already be a JSON escape:
    // the last two entries reach the reader as an escaped quote and an escaped null character.
    const char* const keys[] {
        "values", "mode", "bypass", "scale", "visualsEnabled", "name", "theme", "uiScale", "language", "width",
        "height", "layoutVersion", "history", "layers", "presetId", "decay", "predelay", "mix", "highHz", "highDb",
        "bassHz", "bassMult", "size", "attack", "early", "late", "rate", "depth", "lowCut", "highCut", "high_freq",
        "__proto__", "constructor", "\xe4\xb8\xad", "a\\\"b", "x\\u0000y",
    };

    // Kept as text because a C++ number could not carry them all: 1e999 overflows a double, 1e-400
    // underflows it, and the long integers lose digits. 2147483647 and 2147483648 lie on either
    // side of the largest 32-bit int.
    const char* const numbers[] {
        "0", "1", "-1", "7", "8", "2.0", "0.85", "1.5", "1.25", "0.84", "1e999", "-1e999", "1e-400", "-0", "0.00005",
        "100.00005", "100.0002", "2147483647", "2147483648", "-2147483649", "9223372036854775807",
        "9223372036854775808", "123456789012345678901234567890", "20000", "1500", "0.2", "3.99", "-24",
    };

    const char* const texts[] {
        "\"\"", "\"dark\"", "\"Dark\"", "\"light\"", "\"zh\"", "\"   \"", "\"???\"", "\"a/b:c\"", "\"\\u0000\"",
        "\"\\ud800\"", "\"\\ud83d\\ude00\"", "\"\xe9\x9f\xb3\xe4\xb9\x90\xe5\x8e\x85\"", "\"..\"", "\"CON\"",
        "\"Hall 10\"", "\"name (2)\"",
    };

    // The complete set of errors that the page may receive. An error text added to or reworded in
    // the editor must be changed here too, or the run reports it as unknown.
    const std::set<juce::String>& fixedErrorTexts()
    {
        static const std::set<juce::String> all {
            utf8 ("无效插件请求"), utf8 ("未知插件请求"), utf8 ("缩放无效"), utf8 ("参数请求不完整"), utf8 ("未知参数"),
            utf8 ("参数超出有效范围"), utf8 ("空间类型无效"), utf8 ("旁通状态无效"), utf8 ("请输入 1 至 60 个字符的预设名称"),
            utf8 ("预设保存失败，请检查目录权限"), utf8 ("界面状态无效"), utf8 ("界面状态过大"),
            utf8 ("界面偏好保存失败，请检查用户目录权限"),
        };
        return all;
    }

    /** Every gesture the host hears begins before it ends and never twice at once. */
    class GestureBook : private juce::AudioProcessorListener
    {
    public:
        // Listens from here until destruction, so the processor must outlive this object.
        explicit GestureBook (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
        ~GestureBook() override { processor.removeListener (this); }

        // By parameter index: 0 is closed and 1 is open. An index not seen before starts at 0.
        std::map<int, int> open;
        int faults = 0;
        int begun = 0;

    private:
        // The listener interface requires these two, though only gestures matter here.
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
        {
            // Tests the count from before the increment: a second begin finds 1 and is a fault.
            faults += open[index]++ != 0 ? 1 : 0;
            ++begun;
        }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
        {
            // An end without a begin finds 0, counts as a fault and leaves -1, so the next begin
            // is a fault as well.
            faults += open[index]-- != 1 ? 1 : 0;
        }

        juce::AudioProcessor& processor;
    };

    // Builds messages as text, not as JSON objects, so that it can also produce numbers, duplicate
    // keys and broken syntax that a JSON writer would not emit.
    struct Generator
    {
        // The one source of chance. An extra draw anywhere changes everything drawn after it. The
        // standard fixes the engine but not the distributions, so another standard library may
        // draw other messages.
        std::mt19937 random { 20260910u };

        // Returns 0 to n - 1. The max keeps the range valid for n = 0, which then gives 0.
        int below (int n) { return std::uniform_int_distribution<int> (0, std::max (0, n - 1)) (random); }
        bool chance (int percent) { return below (100) < percent; }
        template <typename T, size_t N> const char* pick (const T (&list)[N]) { return list[below ((int) N)]; }

        // Adds quotes without escaping the content.
        std::string quoted (const char* text)
        {
            std::string q (1, '"');
            q.append (text);
            q.push_back ('"');
            return q;
        }

        // Makes a random JSON value. Beyond depth 3 only the five plain kinds are drawn, which
        // ends the recursion: starting at 0, at most four containers are nested.
        std::string value (int depth)
        {
            switch (depth > 3 ? below (5) : below (8))
            {
                case 0: return pick (numbers);
                case 1: return std::to_string (std::uniform_real_distribution<double> (-100.0, 21000.0) (random));
                case 2: return pick (texts);
                case 3: return chance (50) ? "true" : "false";
                case 4: return "null";
                case 5: return object (depth + 1);
                case 6:
                {
                    std::string array = "[";
                    // Counts down, so the comma is left out after the last element, where i is 1.
                    for (int i = below (4); i > 0; --i)
                        array += value (depth + 1) + (i > 1 ? "," : "");
                    return array + "]";
                }
                default: return std::to_string (below (20000) - 100);
            }
        }

        // Keys are drawn independently, so an object may name the same key twice.
        std::string object (int depth)
        {
            std::string text = "{";
            for (int i = below (6); i > 0; --i)
                text += quoted (pick (keys)) + ":" + value (depth) + (i > 1 ? "," : "");
            return text + "}";
        }

        /** Payloads near what the page sends, so that requests also get past their checks. */
        std::string payloadFor (const std::string& request)
        {
            // A quarter of the payloads ignore the request and may not even be objects.
            if (chance (25))
                return value (0);

            if (request == "patch" || request == "apply")
            {
                std::string values = "{";
                // The three arrays belong together by position: key k gets a value between low[k]
                // and high[k]. A new key needs an entry in all three and a higher loop bound.
                const char* pageKeys[] { "decay", "predelay", "mix", "highHz", "highDb", "bassHz", "bassMult", "size",
                                         "attack", "early", "late", "rate", "depth", "lowCut", "highCut" };
                const double low[] { 0.2, 0, 0, 1000, -24, 100, 0.25, 0, 0, 0, 0, 0.1, 0, 10, 1000 };
                const double high[] { 20, 250, 100, 20000, 0, 10000, 4, 100, 100, 100, 100, 10, 100, 1500, 20000 };
                // An apply drops each key with a chance of 3 in 100, so about 63 in 100 still
                // carry all fifteen; a patch picks each with a chance of 1 in 4, fewer than four
                // on average.
                for (int k = 0; k < 15; ++k)
                    if (request == "apply" ? ! chance (3) : chance (25))
                        values += quoted (pageKeys[k]) + ":"
                                + (chance (90) ? std::to_string (std::uniform_real_distribution<double> (low[k], high[k]) (random))
                                               : value (1)) + ",";
                // Removes the comma after the last value. If no key was picked, the text is still
                // "{" and stays as it is.
                if (values.back() == ',')
                    values.pop_back();
                values += "}";
                std::string payload = "{\"values\":" + values;
                if (request == "apply" ? ! chance (5) : chance (30))
                    payload += ",\"mode\":" + (chance (90) ? std::to_string (below (8)) : value (1));
                if (request == "apply" ? ! chance (5) : chance (30))
                    payload += ",\"bypass\":" + std::string (chance (90) ? (chance (50) ? "true" : "false") : pick (numbers));
                return payload + ",\"presetId\":\"native-factory-3\"}";
            }

            if (request == "resize")
                return "{\"scale\":" + std::string (chance (70) ? pick (numbers) : "1.15") + ",\"visualsEnabled\":" + value (1) + "}";
            if (request == "savePreset")
                return "{\"name\":" + std::string (pick (texts)) + "}";
            if (request == "ui")
                return object (0);
            return "{}";
        }

        // The result id comes back as the promise id of the answer, which lets the test match the
        // two.
        std::string invocation (int resultId)
        {
            // Preset saves write a file each; a few are enough to exercise them.
            std::string request = pick (requests);
            // One request in twelve is a save and 15 in 100 of those are kept, which makes about
            // 50 in 4000 invocations.
            if (request == "savePreset" && ! chance (15))
                request = "patch";

            std::string params = "[" + quoted (request.c_str()) + "," + payloadFor (request) + "]";
            // The function expects a request and one payload; now and then it gets one argument or
            // three.
            if (chance (5))
                params = chance (50) ? "[" + quoted (request.c_str()) + "]" : "[" + quoted (request.c_str()) + ",{},{}]";
            return "{\"eventId\":\"__juce__invoke\",\"payload\":{\"name\":\"varnel\",\"params\":" + params
                 + ",\"resultId\":" + std::to_string (resultId) + "}}";
        }

        std::string mutate (std::string text)
        {
            // An erase or a cut can empty the text, and the next position needs at least one
            // character, so the edits stop there.
            for (int edits = 1 + below (4); edits > 0 && ! text.empty(); --edits)
            {
                const auto at = (size_t) below ((int) text.size());
                switch (below (6))
                {
                    case 0: text[at] = (char) below (256); break;
                    case 1: text.erase (at, (size_t) below (8)); break;
                    case 2: text.insert (at, pick (numbers)); break;
                    // Up to 99 opening brackets in a row, aimed at the nesting limit of the
                    // reader.
                    case 3: text.insert (at, std::string ((size_t) below (100), chance (50) ? '[' : '{')); break;
                    case 4: text.resize (at); break;
                    default: text.insert (at, pick (texts)); break;
                }
            }
            return text;
        }
    };

    // The cast reaches the framework's plain parameter list, because the processor has a
    // getParameters of its own that returns something else. Not-a-number needs its own check,
    // since both comparisons are false for it.
    bool withinLimits (VarnelReverbAudioProcessor& processor)
    {
        for (auto* parameter : static_cast<juce::AudioProcessor&> (processor).getParameters())
        {
            const auto value = parameter->getValue();
            if (! std::isfinite (value) || value < 0.0f || value > 1.0f)
                return false;
        }
        return true;
    }
}

class BridgeFuzz : public ::testing::Test
{
protected:
    // The framework's message thread has to exist before any editor and go after it, so this comes
    // first. The variables below need the temporary home and follow it.
    const juce::ScopedJuceInitialiser_GUI gui;
    TempFolder home;
    ScopedEnvironment homeVariable { "HOME", home.get().getFullPathName() };
    ScopedEnvironment configVariable { "XDG_CONFIG_HOME", (home / ".config").getFullPathName() };
    ScopedEnvironment preferencesVariable { "VARNEL_TEST_PREFERENCES_DIR", (home / "preferences").getFullPathName() };
};

TEST_F (BridgeFuzz, EveryMessageIsAnsweredOnceOrDropped)
{
    // The processor comes first because both the listener and the editor refer to it.
    VarnelReverbAudioProcessor processor;
    GestureBook gestures (processor);
    auto editor = std::make_unique<VarnelReverbAudioProcessorEditor> (processor);

    int calls = 0, badCompletions = 0;
    webview::NativeFunctions functions;
    // Stands where the page's native function would be and counts completions. The count is read
    // as soon as the call returns, so the editor has to answer before returning.
    functions["varnel"] = [&] (const webview::NativeFunctionArgs& args, webview::NativeFunctionCompletion completion)
    {
        ++calls;
        int completions = 0;
        editor->handleNativeCall (args, [&] (juce::var result) { ++completions; completion (result); });
        badCompletions += completions != 1 ? 1 : 0;
    };

    Generator generator;
    int routed = 0, dropped = 0, wellFormedDropped = 0, errors = 0, unknownErrors = 0, unreadableReplies = 0,
        wrongIds = 0, badDeliveries = 0;

    for (int i = 0; i < messageCount; ++i)
    {
        // Built in every round, even when another kind of message is sent, so that it can serve as
        // the reference below.
        const auto wellFormed = generator.invocation (i);
        std::string message;
        // Of ten rounds, about six send the message intact, two send it mutated, one sends a bare
        // JSON value and one sends up to 63 random bytes.
        switch (generator.below (10))
        {
            case 0: case 1: message = generator.mutate (wellFormed); break;
            case 2: message = generator.value (0); break;
            case 3:
            {
                message.resize ((size_t) generator.below (64));
                for (auto& c : message)
                    c = (char) generator.below (256);
                break;
            }
            default: message = wellFormed;
        }

        std::vector<juce::var> delivered;
        const bool wasRouted = webview::routePageMessage (message, functions,
                                                          [&] (const juce::var& payload) { delivered.push_back (payload); });

        if (! wasRouted)
        {
            ++dropped;
            // Compares the texts and not the branch taken, because a mutation can leave the
            // message unchanged, for example by erasing zero characters.
            wellFormedDropped += message == wellFormed ? 1 : 0;
            badDeliveries += delivered.empty() ? 0 : 1;
            continue;
        }

        ++routed;
        if (delivered.size() != 1)
        {
            ++badDeliveries;
            continue;
        }

        const auto& payload = delivered.front();
        // Only an intact message is sure to carry i as its id; a mutation may have altered the
        // digits.
        if (message == wellFormed && (int) payload["promiseId"] != i)
            ++wrongIds;

        // Whatever the editor answers, the page can read it back.
        const auto text = webview::toJsonLine (payload);
        if (! webview::parseJson (text.toStdString()).has_value())
            ++unreadableReplies;

        const auto& result = payload["result"];
        if (result.hasProperty ("error"))
        {
            ++errors;
            // An error reply must hold nothing else, and its text must be one of the fixed ones.
            const bool onlyError = result.getDynamicObject()->getProperties().size() == 1;
            if (! onlyError || fixedErrorTexts().count (result["error"].toString()) == 0)
            {
                ++unknownErrors;
                ADD_FAILURE() << "not a fixed error: " << text << " for " << message;
            }
        }

        // Checked after each answered message so that the failure names the message that caused
        // it.
        ASSERT_TRUE (withinLimits (processor)) << message;

        // The window's own callbacks run between the page's messages, as they would.
        if (i % 7 == 0)
            editor->handleAsyncUpdate();
        if (i % 5 == 0)
            editor->timerCallback();
    }

    // The other half of the bargain: a dropped message must not have reached the function.
    EXPECT_EQ (calls, routed) << "every routed message reached the native function once";
    EXPECT_EQ (badCompletions, 0) << "the editor completes every call exactly once";
    EXPECT_EQ (badDeliveries, 0) << "one answer per routed message, none for a dropped one";
    EXPECT_EQ (wellFormedDropped, 0);
    EXPECT_EQ (wrongIds, 0);
    EXPECT_EQ (unreadableReplies, 0);
    EXPECT_EQ (unknownErrors, 0);
    EXPECT_EQ (gestures.faults, 0);

    // The mix must have reached all sides: drops, errors and accepted changes.
    EXPECT_GT (dropped, messageCount / 10);
    // Bounds on both sides: too few errors would mean that bad payloads are not tried, and too
    // many that hardly anything gets past the checks.
    EXPECT_GT (errors, routed / 10);
    EXPECT_LT (errors, routed * 9 / 10);
    EXPECT_GT (gestures.begun, 100);
    EXPECT_TRUE (webview::parseJson (processor.getEditorState().toStdString()).has_value());

    // Closing the window ends every gesture that a "begin" left open.
    editor.reset();
    for (const auto& [index, count] : gestures.open)
        EXPECT_EQ (count, 0) << "parameter " << index;
    // Checked again because closing must not end a gesture that was already closed.
    EXPECT_EQ (gestures.faults, 0);

    std::printf ("bridge fuzz: %d messages, %d routed, %d dropped, %d errors, %d gestures\n",
                 messageCount, routed, dropped, errors, gestures.begun);
}
