// The native function "varnel" through the real editor of a real processor, as the
// page calls it; the host's side is a listener on the processor, which hears every
// change gesture and every notified value as a host would.

#include "FileTestSupport.h"

#include <FrameEvent.h>
#include <ParameterIds.h>
#include <PluginEditor.h>
#include <PluginProcessor.h>
#include <webview/BoundedJson.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace editor_test;

namespace
{
    // The JUCE GUI initialiser lives from SetUp, before the first test, to TearDown, after the
    // last. Editors, images and async updates in the tests below rely on JUCE being started, and
    // starting it once spares each fixture from doing so.
    class JuceEnvironment : public ::testing::Environment
    {
    public:
        void SetUp() override { juce = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
        void TearDown() override { juce.reset(); }

    private:
        std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce;
    };

    // Registration happens as a side effect of initialising this variable, so it is done before
    // main can run the tests. GoogleTest takes ownership of the environment and deletes it;
    // nothing here may.
    const auto* environment = ::testing::AddGlobalTestEnvironment (new JuceEnvironment());

    /** What the host hears: "begin decay", "set decay", "end decay", in order. */
    class HostRecorder : private juce::AudioProcessorListener
    {
    public:
        // Registers with the processor for the recorder's whole life. The destructor has to take
        // it off again, since the processor keeps a bare pointer to its listeners, so a recorder
        // must not outlive its processor.
        explicit HostRecorder (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
        ~HostRecorder() override { processor.removeListener (this); }

        // Filled in the order the callbacks arrive, which lets tests compare whole sequences.
        // Tests clear it by hand between steps, so its contents cover only what happened since the
        // last clear.
        juce::StringArray events;

        // Counts whole-string matches, so "begin mix" and "set mix" are counted apart.
        int count (const juce::String& event) const
        {
            int n = 0;
            for (const auto& e : events)
                n += e == event ? 1 : 0;
            return n;
        }

    private:
        // Listener callbacks carry an index, while the tests speak of IDs. A parameter without an
        // ID is recorded by its index as text, and so is an index out of range, because the list
        // gives a null pointer there and the cast passes it on.
        juce::String idOf (int index) const
        {
            auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (processor.getParameters()[index]);
            return withId != nullptr ? withId->paramID : juce::String (index);
        }

        // The value itself is dropped: the record shows that a parameter was notified and when.
        // Tests that care about the number read it with plain().
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { events.add ("set " + idOf (index)); }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { events.add ("begin " + idOf (index)); }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { events.add ("end " + idOf (index)); }

        juce::AudioProcessor& processor;
    };

    // A failed parse is reported but does not stop the test; the caller goes on with a void value.
    // The refusal rows depend on odd literals such as 1e999 getting through here, so that it is
    // the request that is refused and not the test's own text.
    juce::var json (const char* text)
    {
        auto parsed = webview::parseJson (text);
        EXPECT_TRUE (parsed.has_value()) << text;
        return parsed.value_or (juce::var());
    }

    // Comparing as text is stricter than comparing values: it also pins the order of the
    // properties and tells an integer 20 from a double 20.0.
    juce::String line (const juce::var& v) { return webview::toJsonLine (v); }

    // Builds payloads that JSON text cannot express, such as NaN or an integer of the int64 kind.
    // The var takes a counted reference to the new object at once, so the raw pointer never needs
    // deleting, and properties keep the order given.
    juce::var object (std::initializer_list<std::pair<const char*, juce::var>> properties)
    {
        auto* o = new juce::DynamicObject();
        juce::var result (o);
        for (const auto& [name, value] : properties)
            o->setProperty (name, value);
        return result;
    }

    // The expected error texts, compared character for character, so a reworded answer fails here.
    // One text can serve several requests: both "patch" and "apply" answer the "incomplete" and
    // "outOfRange" texts.
    const juce::String invalidScale = utf8 ("缩放无效");
    const juce::String incomplete = utf8 ("参数请求不完整");
    const juce::String unknownParameter = utf8 ("未知参数");
    const juce::String outOfRange = utf8 ("参数超出有效范围");
    const juce::String invalidMode = utf8 ("空间类型无效");
    const juce::String invalidBypass = utf8 ("旁通状态无效");
    const juce::String invalidName = utf8 ("请输入 1 至 60 个字符的预设名称");
    const juce::String notSaved = utf8 ("预设保存失败，请检查目录权限");
    const juce::String invalidUi = utf8 ("界面状态无效");
    const juce::String uiTooLarge = utf8 ("界面状态过大");
    const juce::String preferencesNotSaved = utf8 ("界面偏好保存失败，请检查用户目录权限");

    // A whole snapshot: the defaults but for decay, on Hall's concert hall.
    constexpr const char* snapshot = R"({"values": {"decay": 2.5, "predelay": 20, "mix": 100, "highHz": 6000, "highDb": -24,
        "bassHz": 300, "bassMult": 1.5, "size": 100, "attack": 50, "early": 100, "late": 100, "rate": 2.53,
        "depth": 38, "lowCut": 10, "highCut": 8000}, "mode": 0, "bypass": false})";
}

/** An editor of a fresh processor, with the user's folders in a temporary home. */
class Bridge : public ::testing::Test
{
protected:
    // Member order matters. The folder comes first, then the variables that point into it, and
    // only then the processor and editor, because the editor reads the preferences while it is
    // being constructed. Destruction runs the other way round, so the folder is still there when
    // the editor closes.
    TempFolder home;
    ScopedEnvironment homeVariable { "HOME", home.get().getFullPathName() };
    ScopedEnvironment configVariable { "XDG_CONFIG_HOME", (home / ".config").getFullPathName() };
    ScopedEnvironment preferencesVariable { "VARNEL_TEST_PREFERENCES_DIR", (home / "preferences").getFullPathName() };
    VarnelReverbAudioProcessor processor;
    // Held by pointer so that a test can close the window early with reset() and look at what
    // closing does. After that, call() and everything() must not be used, as both go through the
    // editor.
    std::unique_ptr<VarnelReverbAudioProcessorEditor> editor = std::make_unique<VarnelReverbAudioProcessorEditor> (processor);
    // Declared last, so it hears nothing of the editor's opening, and it is destroyed first, so it
    // also misses an editor that closes with the fixture. A test that wants to see the closing
    // must reset the editor itself.
    HostRecorder host { processor };

    // Sends one request with its payload, the two arguments the native function takes, and returns
    // the answer. The completion writes to locals by reference, so it has to run before
    // handleNativeCall returns; the count catches a request that answers late, twice or not at
    // all.
    juce::var callWith (const juce::String& request, const juce::var& payload)
    {
        juce::var result;
        int completions = 0;
        editor->handleNativeCall ({ request, payload }, [&] (juce::var r) { result = r; ++completions; });
        EXPECT_EQ (completions, 1) << request;
        return result;
    }

    juce::var call (const juce::String& request, const char* payload = "{}") { return callWith (request, json (payload)); }

    // Reads the value in the parameter's own unit, such as seconds or per cent, not the host's 0
    // to 1. The ID must exist, as the looked-up pointer is used unchecked.
    float plain (const juce::String& id) { return processor.getParameters().getRawParameterValue (id)->load(); }

    // Prepares a starting value. The host interface takes 0 to 1, hence the conversion. Setting it
    // also notifies the recorder, so the events are cleared afterwards, together with whatever was
    // recorded before.
    void setPlain (const juce::String& id, float value)
    {
        auto* parameter = processor.getParameters().getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        host.events.clear();
    }

    /** Everything a refused request must leave as it was. */
    juce::String everything()
    {
        // Joins the parameter values, the window size and the stored project text into one string,
        // so that a single comparison before and after a request shows a change in them. The
        // painted theme and the preference file are not part of it.
        juce::String s;
        // The processor has a getParameters() of its own that looks parameters up by ID and hides
        // the base class's list; the cast reaches the list, which can be walked.
        for (auto* parameter : static_cast<juce::AudioProcessor&> (processor).getParameters())
            s << parameter->getValue() << " ";
        return s << editor->getWidth() << "x" << editor->getHeight() << " " << processor.getEditorState();
    }
};

// One session in order, where later steps build on earlier ones: the gesture opened by "begin"
// spans the patch until "end", the saved preset holds the values "apply" set, and the final preset
// count depends on both saves.
TEST_F (Bridge, EachRequestAnswersWithItsResult)
{
    const auto initialize = call ("initialize");
    EXPECT_EQ (initialize.getDynamicObject()->getProperties().getName (5).toString(), "presets");
    // Besides the default values this fixes the page's key order and that each value is sent as a
    // double: 20.0, not 20.
    EXPECT_EQ (line (initialize["values"]), line (json (R"({"decay": 3.99, "predelay": 20.0, "mix": 100.0, "highHz": 6000.0,
        "highDb": -24.0, "bassHz": 300.0, "bassMult": 1.5, "size": 100.0, "attack": 50.0, "early": 100.0, "late": 100.0,
        "rate": 2.53, "depth": 38.0, "lowCut": 10.0, "highCut": 8000.0})")));
    juce::StringArray keys;
    for (const auto& property : initialize.getDynamicObject()->getProperties())
        keys.add (property.name.toString());
    EXPECT_EQ (keys, juce::StringArray ({ "values", "mode", "bypass", "sampleRate", "channels", "presets", "ui", "build" }));
    EXPECT_EQ ((int) initialize["mode"], 2);
    EXPECT_EQ (initialize["presets"].size(), 28);
    EXPECT_EQ (initialize["presets"][27]["id"].toString(), "native-factory-27");
    EXPECT_EQ (line (initialize["ui"]), "{}") << "the editor rewrote the project's state as an object when it opened";
    EXPECT_EQ (initialize["build"].toString(), "2026.09.10");
    EXPECT_TRUE (editor->isPageReady());

    // This sends "begin" twice, once for each half of the condition, so it also shows that a
    // repeated "begin" still answers true.
    EXPECT_TRUE (call ("begin").isBool() && (bool) call ("begin"));

    // The extra "presetId" key is not refused; "patch" simply goes on. The page mode 7 comes back
    // as one number although it is kept in two parameters.
    const auto patched = call ("patch", R"({"values": {"decay": 5.5, "highHz": 7000}, "mode": 7, "bypass": true, "presetId": "x"})");
    EXPECT_EQ ((double) patched["values"]["decay"], 5.5);
    EXPECT_EQ ((double) patched["values"]["highHz"], 7000.0);
    EXPECT_EQ ((int) patched["mode"], 7);
    EXPECT_TRUE ((bool) patched["bypass"]);
    EXPECT_EQ (line (call ("end")), line (patched)) << "end answers with the state";

    // Page mode 0 is stored as category 2 with mode 0, which the last two checks of this step read
    // straight from the parameters.
    const auto applied = call ("apply", snapshot);
    EXPECT_EQ ((double) applied["values"]["decay"], 2.5);
    EXPECT_EQ ((double) applied["values"]["highHz"], 6000.0);
    EXPECT_EQ ((int) applied["mode"], 0);
    EXPECT_FALSE ((bool) applied["bypass"]);
    EXPECT_EQ (plain (ParameterIds::category), 2.0f);
    EXPECT_EQ (plain (ParameterIds::mode), 0.0f);

    // The blanks around the name are trimmed before it becomes the file name, and the ID is
    // "native-user-" followed by that file name with its extension.
    const auto saved = call ("savePreset", R"({"name": "  Long Hall  "})");
    EXPECT_EQ (saved["id"].toString(), "native-user-Long Hall.varnelreverb");
    EXPECT_EQ (saved["name"].toString(), "Long Hall");
    // Fatal on a mismatch, because the next line indexes the last entry: 28 factory presets take 0
    // to 27, so the new one is at 28.
    ASSERT_EQ (saved["presets"].size(), 29);
    EXPECT_EQ ((double) saved["presets"][28]["values"]["decay"], 2.5);
    EXPECT_TRUE ((home / ".config/Varnel Audio/Varnel Reverb/Presets/Long Hall.varnelreverb").existsAsFile());
    // A name already taken gets a number instead of replacing the first file, which is why the
    // list then has 28 + 2 = 30 entries.
    const auto savedAgain = call ("savePreset", R"({"name": "Long Hall"})");
    EXPECT_EQ (savedAgain["name"].toString(), "Long Hall(2)");
    EXPECT_EQ (call ("initialize")["presets"].size(), 30);

    // 1100 times 1.25 is 1375 wide. The height answered is the page's, 847, which is the 875 of
    // the window less 28.
    const auto resized = call ("resize", R"({"scale": 1.25})");
    EXPECT_EQ (line (resized), R"({"width": 1375, "height": 847, "scale": 1.25})");

    EXPECT_TRUE ((bool) call ("ui", R"({"theme": "dark", "language": "zh"})"));
    EXPECT_EQ (call ("initialize")["ui"]["language"].toString(), "zh");
}

TEST_F (Bridge, RefusedRequestsAnswerTheirTextAndChangeNothing)
{
    // A decay that is neither the default nor a value used in the rows, so that both a partly
    // applied patch and a reset would show up in everything().
    setPlain (ParameterIds::decay, 2.0f);

    // The expected texts also pin the order of the checks. In "patch" the first bad key in payload
    // order decides: "nothing" before "decay" answers unknown parameter, the reverse answers out
    // of range. Values are checked before the mode, and the mode before the bypass state. In
    // "apply" a missing value counts as out of range, and that is found before a bad mode.
    struct Row { const char* request; const char* payload; const juce::String& error; };
    const Row rows[] {
        { "resize", "5", invalidScale },
        { "resize", "[1.25]", invalidScale },
        { "resize", "{}", invalidScale },
        { "resize", R"({"scale": 0.84, "visualsEnabled": false})", invalidScale },
        { "resize", R"({"scale": 1.5001})", invalidScale },
        { "resize", R"({"scale": "1.25"})", invalidScale },
        { "resize", R"({"scale": true})", invalidScale },
        { "resize", R"({"scale": 1e999})", invalidScale },

        { "patch", "5", incomplete },
        { "patch", "{}", incomplete },
        { "patch", R"({"values": 5})", incomplete },
        { "patch", R"({"values": [1, 2]})", incomplete },
        { "patch", R"({"mode": 3, "bypass": true})", incomplete },
        { "patch", R"({"values": {"decay": 5, "Decay": 5}})", unknownParameter },
        { "patch", R"({"values": {"decay": 5, "high_freq": 5000}})", unknownParameter },
        { "patch", R"({"values": {"nothing": 1, "decay": "x"}})", unknownParameter },
        { "patch", R"({"values": {"decay": "x", "nothing": 1}})", outOfRange },
        { "patch", R"({"values": {"decay": 5, "mix": true}})", outOfRange },
        { "patch", R"({"values": {"mix": "50"}})", outOfRange },
        { "patch", R"({"values": {"mix": null}})", outOfRange },
        { "patch", R"({"values": {"mix": 100.0002}})", outOfRange },
        { "patch", R"({"values": {"lowCut": 9.9998}})", outOfRange },
        { "patch", R"({"values": {"mix": -1e999}})", outOfRange },
        { "patch", R"({"values": {"decay": 5}, "mode": 2.0})", invalidMode },
        { "patch", R"({"values": {"decay": 5}, "mode": 8})", invalidMode },
        { "patch", R"({"values": {"decay": 5}, "mode": -1})", invalidMode },
        { "patch", R"({"values": {"decay": 5}, "mode": "1"})", invalidMode },
        { "patch", R"({"values": {"decay": 5}, "mode": 4294967299})", invalidMode },
        { "patch", R"({"values": {"decay": 5}, "mode": null})", invalidMode },
        { "patch", R"({"values": {"decay": 5}, "mode": 3, "bypass": 1})", invalidBypass },
        { "patch", R"({"values": {"decay": 5}, "bypass": "true"})", invalidBypass },

        { "apply", "[]", incomplete },
        { "apply", R"({"values": {}, "mode": 0})", incomplete },
        { "apply", R"({"values": {}, "bypass": false})", incomplete },
        { "apply", R"({"values": {}, "mode": 0.0, "bypass": false})", incomplete },
        { "apply", R"({"values": {}, "mode": 0, "bypass": 0})", incomplete },
        { "apply", R"({"values": {"decay": 5}, "mode": 0, "bypass": false})", outOfRange },
        { "apply", R"({"values": {"decay": 5}, "mode": 9, "bypass": false})", outOfRange },

        { "savePreset", R"({"name": "   "})", invalidName },
        { "savePreset", "{}", invalidName },
        { "savePreset", "5", invalidName },
        { "savePreset", R"({"name": "1234567890123456789012345678901234567890123456789012345678901"})", invalidName },
        { "savePreset", R"({"name": "???"})", notSaved },

        { "ui", "5", invalidUi },
        { "ui", R"("theme")", invalidUi },
        { "ui", R"([{"theme": "dark"}])", invalidUi },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.request) + " " + row.payload);
        const auto before = everything();
        const auto reply = call (row.request, row.payload);
        // The reply is compared whole, so it must hold the error and no other property, not even
        // part of the state.
        EXPECT_EQ (line (reply), line (object ({ { "error", row.error } })));
        EXPECT_EQ (everything(), before);
        EXPECT_TRUE (host.events.isEmpty()) << host.events.joinIntoString (", ");
        editor->handleAsyncUpdate(); // a resize that was wrongly queued would show here
        EXPECT_EQ (everything(), before);
    }

    // A snapshot with one value out of range and the others fine sets none of them.
    auto bad = json (snapshot);
    // The inner object is shared by reference, so setting a property on it changes "bad" itself.
    // The later steps rely on this: the value is put right first and the mode spoiled after it,
    // which moves the answer from out of range to invalid mode.
    bad["values"].getDynamicObject()->setProperty ("highCut", 20000.5);
    const auto before = everything();
    EXPECT_EQ (callWith ("apply", bad)["error"].toString(), outOfRange);
    bad["values"].getDynamicObject()->setProperty ("highCut", 8000);
    bad.getDynamicObject()->setProperty ("mode", 9);
    EXPECT_EQ (callWith ("apply", bad)["error"].toString(), invalidMode);
    EXPECT_EQ (everything(), before);
    EXPECT_TRUE (host.events.isEmpty());
    EXPECT_FALSE ((home / ".config/Varnel Audio/Varnel Reverb/Presets").exists()) << "no preset was written";
}

// Payloads are built from values here and not from text, because the kind of each number matters
// as much as its size and JSON has no way to write NaN.
TEST_F (Bridge, NumbersOfEveryKind)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto inf = std::numeric_limits<double>::infinity();

    // "mix" runs from 0 to 100 %.
    struct Value { juce::var value; std::optional<float> lands; };
    // An empty "lands" means refused. A value slightly outside the range is pulled to the limit:
    // 100.00005 becomes 100 and -0.00009 becomes 0, while 0.0002 outside is refused on either
    // side. 33.34 is inside and snaps to 33.3. The boolean and the string "50" would convert to
    // numbers if asked, so only a check of the kind keeps them out.
    const Value values[] {
        { 50, 50.0f }, { (juce::int64) 40, 40.0f }, { 33.34, 33.3f }, { 100.00005, 100.0f }, { -0.00009, 0.0f },
        { 100.0002, {} }, { -0.0002, {} }, { (juce::int64) 1 << 40, {} }, { true, {} }, { "50", {} },
        { nan, {} }, { inf, {} }, { -inf, {} }, { juce::var(), {} }, { juce::Array<juce::var> { 50 }, {} },
    };
    for (const auto& v : values)
    {
        SCOPED_TRACE (line (v.value));
        // Starts each round from 75, a value none of the rows lands on, so that a refused request
        // can be told from one that wrote something.
        setPlain (ParameterIds::mix, 75.0f);
        const auto reply = callWith ("patch", object ({ { "values", object ({ { "mix", v.value } }) } }));
        if (v.lands)
        {
            EXPECT_FALSE (reply.hasProperty ("error"));
            // The tolerance only covers float rounding; an unsnapped 33.34 would be 0.04 away and
            // fail.
            EXPECT_NEAR (plain (ParameterIds::mix), *v.lands, 1e-4) << "snapped to the 0.1 % step";
        }
        else
        {
            EXPECT_EQ (reply["error"].toString(), outOfRange);
            EXPECT_EQ (plain (ParameterIds::mix), 75.0f);
        }
    }

    // A page mode is of the int kind only.
    struct Mode { juce::var value; bool accepted; };
    const Mode modes[] { { 3, true }, { (juce::int64) 3, false }, { 3.0, false }, { true, false }, { "3", false }, { nan, false } };
    for (const auto& m : modes)
    {
        // The accepted page mode 3 belongs to category 0, so starting from 1 makes acceptance show
        // as 0 and refusal as 1.
        setPlain (ParameterIds::category, 1.0f);
        // The empty "values" object has to be there: without it "patch" answers that the request
        // is incomplete before it looks at the mode.
        const auto reply = callWith ("patch", object ({ { "values", object ({}) }, { "mode", m.value } }));
        EXPECT_EQ (reply.hasProperty ("error"), ! m.accepted) << line (m.value);
        EXPECT_EQ (plain (ParameterIds::category), m.accepted ? 0.0f : 1.0f) << line (m.value);
    }

    // A scale is any finite number in 0.85..1.5, answered back as it came.
    struct Scale { juce::var value; bool accepted; };
    const Scale scales[] {
        { 1, true }, { (juce::int64) 1, true }, { 0.85, true }, { 1.5, true }, { 0.8499, false }, { 2, false },
        { true, false }, { "1", false }, { nan, false }, { inf, false },
    };
    for (const auto& s : scales)
    {
        const auto reply = callWith ("resize", object ({ { "scale", s.value } }));
        EXPECT_EQ (reply.hasProperty ("error"), ! s.accepted) << line (s.value);
        if (s.accepted)
        {
            // The scale must come back as the same kind it was sent, so an int 1 is not answered
            // as 1.0.
            EXPECT_TRUE (reply["scale"].isInt() == s.value.isInt() && reply["scale"].isInt64() == s.value.isInt64()
                         && reply["scale"].isDouble() == s.value.isDouble()) << line (s.value);
            EXPECT_EQ ((double) reply["scale"], (double) s.value);
        }
    }
}

TEST_F (Bridge, PageModesSetTheFamilyThenItsCharacter)
{
    // One page mode stands for a pair of parameters, the family in "category" and a "mode" that
    // counts within it. Page mode 1, for instance, is category 2 with mode 2, while page mode 3 is
    // category 0 with mode 1.
    struct Row { int pageMode, category, mode; };
    const Row rows[] { { 0, 2, 0 }, { 1, 2, 2 }, { 2, 0, 0 }, { 3, 0, 1 }, { 4, 1, 0 }, { 5, 1, 1 }, { 6, 3, 0 }, { 7, 3, 1 } };
    for (const auto& row : rows)
    {
        // Category 3 with mode 2 is a pair that no row ends on, so each row has to write at least
        // one of the two parameters.
        setPlain (ParameterIds::category, 3.0f);
        setPlain (ParameterIds::mode, 2.0f);
        const auto reply = callWith ("patch", object ({ { "values", object ({}) }, { "mode", row.pageMode } }));
        EXPECT_EQ ((int) reply["mode"], row.pageMode);
        EXPECT_EQ (plain (ParameterIds::category), (float) row.category) << row.pageMode;
        EXPECT_EQ (plain (ParameterIds::mode), (float) row.mode) << row.pageMode;
        // Rows that stay in category 3 record no category event, so there is nothing to check. For
        // the others, event 0 is "begin category" and event 1 the set, ahead of anything sent for
        // the mode.
        if (row.category != 3)
        {
            EXPECT_EQ (host.events[1], "set category") << "the family goes first";
        }
    }

    // "apply" with the page mode already shown keeps a mode value that reads as it.
    setPlain (ParameterIds::category, 0.0f);
    setPlain (ParameterIds::mode, 2.0f); // Plate, "Modern Silk"
    auto plate = json (snapshot);
    plate.getDynamicObject()->setProperty ("mode", 2);
    EXPECT_EQ ((int) callWith ("apply", plate)["mode"], 2);
    EXPECT_EQ (plain (ParameterIds::mode), 2.0f);
    EXPECT_EQ (host.count ("set mode") + host.count ("set category"), 0);
    EXPECT_EQ ((int) call ("patch", R"({"values": {}, "mode": 2})")["mode"], 2);
    EXPECT_EQ (plain (ParameterIds::mode), 0.0f) << "patch sets the mode value all the same";
}

TEST_F (Bridge, GesturesOpenOnceAndCloseOnce)
{
    // Without "begin": each changed parameter's gesture begins and ends inside the request.
    call ("patch", R"({"values": {"mix": 40, "decay": 5, "size": 100}})"); // size is unchanged
    // The request named mix first, yet decay is set first: the order of setting does not follow
    // the payload. Both gestures stay open until the last value is set and then end together. Size
    // already was 100, so it gets neither a gesture nor a value.
    EXPECT_EQ (host.events, juce::StringArray ({ "begin decay", "set decay", "begin mix", "set mix", "end decay", "end mix" }));

    // Held from "begin" to "end" over several requests; "end" closes in ID order.
    host.events.clear();
    EXPECT_TRUE ((bool) call ("begin"));
    call ("patch", R"({"values": {"mix": 41}})");
    call ("patch", R"({"values": {"mix": 42, "decay": 6}})");
    call ("patch", R"({"values": {"mix": 43}, "bypass": true})");
    // A refused patch in the middle of a drag neither closes the open gestures nor opens new ones;
    // the counts below include it.
    EXPECT_EQ (call ("patch", R"({"values": {"mix": 1e999}})")["error"].toString(), outOfRange);
    call ("apply", snapshot);
    EXPECT_TRUE ((bool) call ("begin")) << "a second begin changes nothing";
    EXPECT_EQ (host.count ("end mix") + host.count ("end decay") + host.count ("end bypass"), 0) << "nothing closes before end";
    call ("end");
    // Mix is set by four of these requests and decay by two, but each gesture begins once and ends
    // once. Category joins in through the snapshot's page mode 0, which needs category 2.
    for (const auto* id : { "mix", "decay", "bypass", "category" })
    {
        EXPECT_EQ (host.count (juce::String ("begin ") + id), 1) << id;
        EXPECT_EQ (host.count (juce::String ("end ") + id), 1) << id;
    }
    // These gain no gesture even though the snapshot names them, since "apply" touches only what
    // differs.
    for (const auto* id : { "mode", "high_freq", "predelay" }) // the snapshot holds their current values
        EXPECT_EQ (host.events.joinIntoString (",").contains (id), false) << id;
    // Takes everything from the first "end" on, so a match also proves that no begin or set comes
    // after the closing has started.
    EXPECT_EQ (host.events.joinIntoString (", ").fromFirstOccurrenceOf ("end ", true, false),
               "end bypass, end category, end decay, end mix") << host.events.joinIntoString (", ");

    // An "end" with nothing open closes nothing and still answers the state.
    host.events.clear();
    EXPECT_TRUE (call ("end").hasProperty ("values"));
    EXPECT_TRUE (host.events.isEmpty());

    // "apply" without "begin" wraps its own changes.
    auto changed = json (snapshot);
    // The snapshot was applied above, so the attack is the single difference left and the only
    // parameter that may appear in the events.
    changed["values"].getDynamicObject()->setProperty ("attack", 10);
    callWith ("apply", changed);
    EXPECT_EQ (host.events, juce::StringArray ({ "begin attack", "set attack", "end attack" }));

    // A page that starts again mid-drag cannot end what its predecessor began.
    host.events.clear();
    call ("begin");
    call ("patch", R"({"values": {"late": 50}})");
    // Starting the page again closes the gestures left open, without any "end" from the old page.
    // The page's "late" is the parameter late_diff, so the recorder shows the ID and not the
    // page's name.
    call ("initialize");
    EXPECT_EQ (host.events, juce::StringArray ({ "begin late_diff", "set late_diff", "end late_diff" }));

    // A gesture still open when the window closes is ended by the editor.
    host.events.clear();
    call ("begin");
    call ("patch", R"({"values": {"depth": 10, "rate": 1}})");
    EXPECT_EQ (host.count ("end mod_depth"), 0);
    // Destroying the editor must end what is open, or the host would be left with gestures that
    // never finish. The rate is set before the depth, but the ends come in ID order, with
    // mod_depth ahead of mod_rate.
    editor.reset();
    EXPECT_EQ (host.events, juce::StringArray ({ "begin mod_rate", "set mod_rate", "begin mod_depth", "set mod_depth",
                                                 "end mod_depth", "end mod_rate" }));
}

TEST_F (Bridge, ResizeGivesTheWindowForTheScaleAfterTheReply)
{
    // The window is 1100 wide times the scale and 700 high, or 422 without visuals, rounded to
    // whole pixels: 422 times 0.85 is 358.7 and gives 359. The height in the reply is 28 less, so
    // 359 is reported as 331.
    struct Row { double scale; bool visuals; int width, reportedHeight, windowHeight; };
    const Row rows[] {
        { 0.85, true, 935, 567, 595 }, { 1.0, true, 1100, 672, 700 }, { 1.15, true, 1265, 777, 805 },
        { 1.25, true, 1375, 847, 875 }, { 1.5, true, 1650, 1022, 1050 },
        { 0.85, false, 935, 331, 359 }, { 1.0, false, 1100, 394, 422 }, { 1.15, false, 1265, 457, 485 },
        { 1.25, false, 1375, 500, 528 }, { 1.5, false, 1650, 605, 633 },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.scale) + (row.visuals ? " on" : " off"));
        const auto before = editor->getBounds();
        const auto reply = callWith ("resize", object ({ { "scale", row.scale }, { "visualsEnabled", row.visuals } }));
        EXPECT_EQ ((int) reply["width"], row.width);
        EXPECT_EQ ((int) reply["height"], row.reportedHeight);
        EXPECT_EQ (editor->getBounds(), before) << "the window waits until the reply has left";
        // Called by hand in place of the message loop, which does not run during the test. This is
        // the point where the window takes its new size.
        editor->handleAsyncUpdate();
        EXPECT_EQ (editor->getWidth(), row.width);
        EXPECT_EQ (editor->getHeight(), row.windowHeight);
        // The least height is that of the smallest scale, 595 with visuals and 359 without, so it
        // has to follow the visuals switch and not the scale.
        EXPECT_EQ (editor->getConstrainer()->getMinimumHeight(), row.visuals ? 595 : 359);
    }

    // A "visualsEnabled" that is no boolean is ignored.
    const auto reply = call ("resize", R"({"scale": 1, "visualsEnabled": 1})");
    // The last row switched the visuals off. The 1 does not switch them on again, so scale 1
    // answers 394 and not 672.
    EXPECT_EQ ((int) reply["height"], 394);
    EXPECT_TRUE (reply["scale"].isInt());
}

TEST_F (Bridge, UiStoresTheInterfaceStateWithItsSize)
{
    EXPECT_TRUE ((bool) call ("ui", R"({"theme": "dark", "uiScale": 1.25, "language": "zh", "history": [{"values": {"mix": 5}}]})"));
    editor->handleAsyncUpdate();
    EXPECT_EQ (editor->getWidth(), 1375);
    // The size is appended behind the page's own keys, and the stored height is the page's 847.
    // The project keeps "history", whereas the preference file checked next does not.
    EXPECT_EQ (processor.getEditorState(),
               R"({"theme": "dark", "uiScale": 1.25, "language": "zh", "history": [{"values": {"mix": 5}}], "width": 1375, "height": 847, "layoutVersion": 2})");
    const auto file = json ((home / "preferences/Varnel Reverb.json").loadFileAsString().toRawUTF8());
    EXPECT_EQ (line (file), R"({"theme": "dark", "uiScale": 1.25, "language": "zh", "width": 1375, "height": 847, "layoutVersion": 2})");

    juce::Image image (juce::Image::RGB, 2, 2, true);
    juce::Graphics g (image);
    editor->paint (g);
    EXPECT_EQ (image.getPixelAt (0, 0).getARGB(), 0xff101218u);

    // Visuals switched off without a scale: the window keeps its scale from its width.
    EXPECT_TRUE ((bool) call ("ui", R"({"theme": "Dark", "visualsEnabled": false})"));
    editor->handleAsyncUpdate();
    EXPECT_EQ (editor->getHeight(), 528);
    EXPECT_EQ (json (processor.getEditorState().toRawUTF8())["height"].toString(), "500");
    editor->paint (g);
    EXPECT_EQ (image.getPixelAt (0, 0).getARGB(), 0xfff5f6f8u) << "only \"dark\" is dark";

    // Nothing about the size: the current window, less the page's 28 pixels.
    editor->setSize (1200, 640);
    EXPECT_TRUE ((bool) call ("ui", R"({"language": "en"})"));
    // The earlier theme and visuals keys are gone: each "ui" request replaces the stored state and
    // does not merge into it.
    EXPECT_EQ (line (json (processor.getEditorState().toRawUTF8())), R"({"language": "en", "width": 1200, "height": 612, "layoutVersion": 2})");

    // Over the limit as one-line JSON: refused, the stored text stays, the theme is taken.
    const auto fits = juce::String::repeatedString ("x", 524288 - (int) juce::String (R"({"notes": "", "width": 1200, "height": 612, "layoutVersion": 2})").length());
    EXPECT_TRUE ((bool) callWith ("ui", object ({ { "notes", fits } }))) << "exactly at the limit is kept";
    EXPECT_EQ (processor.getEditorState().length(), 524288);
    const auto tooLong = object ({ { "theme", "dark" }, { "notes", fits + "x" } });
    EXPECT_EQ (callWith ("ui", tooLong)["error"].toString(), uiTooLarge);
    EXPECT_EQ (processor.getEditorState().length(), 524288);
    // The refused request still turned the background dark, so the theme is taken apart from the
    // question whether the text can be stored.
    editor->paint (g);
    EXPECT_EQ (image.getPixelAt (0, 0).getARGB(), 0xff101218u);

    // A preference file that cannot be written: refused, and the project's text stays.
    const auto before = processor.getEditorState();
    ASSERT_TRUE ((home / "preferences").setReadOnly (true));
    {
        // Limited to the inner block, so that it covers just the one request whose write has to
        // fail.
        const ScopedOrdinaryFileAccess ordinaryUser;
        EXPECT_EQ (call ("ui", R"({"language": "zh"})")["error"].toString(), preferencesNotSaved);
    }
    EXPECT_EQ (processor.getEditorState(), before);
}

TEST_F (Bridge, FramesFlowOnlyOnceThePageHasStarted)
{
    // The test pushes frames into the ring itself, playing the part of the audio side, and calls
    // the timer by hand, so the result does not depend on real time.
    auto& ring = processor.getMeterCapture().getRing();
    for (int i = 0; i < 3; ++i)
    {
        MeterFrame frame;
        frame.dry[0] = (float) i;
        frame.duration = 0.25 * i;
        ring.push (frame);
    }

    editor->timerCallback();
    EXPECT_EQ (ring.numWaiting(), 3) << "before initialize the frames wait for the page";

    call ("initialize");
    editor->timerCallback();
    EXPECT_EQ (ring.numWaiting(), 0) << "every tick takes the waiting frames, shown or not";

    MeterFrame frame;
    const float levels[] { 0.1f, 0.2f, 0.3f, 0.4f };
    std::copy (levels, levels + 4, frame.dry);
    std::copy (levels, levels + 4, frame.wet);
    std::copy (levels, levels + 4, frame.peaks);
    frame.dryRms = 0.5f;
    frame.wetRms = 0.25f;
    frame.peak = 0.75f;
    frame.pan = -0.5f;
    frame.wetPan = 0.125f;
    frame.correlation = 1.0f;
    frame.duration = 512.0 / 48000.0;
    for (int i = 0; i < 3; ++i)
    {
        // Only the first dry level differs between the three frames. It works as a serial number
        // for the check of their order below.
        frame.dry[0] = (float) i;
        ring.push (frame);
    }

    // Building an event takes the waiting frames out of the ring, so a second build straight after
    // it finds none.
    const auto event = FrameEvent::build (processor);
    EXPECT_EQ (ring.numWaiting(), 0);
    const auto text = line (event);
    EXPECT_TRUE (text.startsWith ("{\"values\": {\"decay\": 3.99, ")) << text;
    // The levels are floats widened to double, so 0.2f is written as 0.200000002980232; the
    // expected text has to carry those digits. The duration is a double from the start, and 512 /
    // 48000 gives 0.010666666666667.
    EXPECT_TRUE (text.contains ("\"channels\": 2, \"frames\": [{\"dry\": [0.0, 0.200000002980232, 0.300000011920929, 0.400000005960464], "
                                "\"wet\": [0.100000001490116, ")) << text;
    EXPECT_TRUE (text.contains ("], \"duration\": 0.010666666666667, \"dryRms\": 0.5, \"wetRms\": 0.25, \"peak\": 0.75, "
                                "\"pan\": -0.5, \"wetPan\": 0.125, \"correlation\": 1.0}")) << text;
    ASSERT_EQ (event["frames"].size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ ((double) event["frames"][i]["dry"][0], (double) i) << "oldest first";

    EXPECT_EQ (line (FrameEvent::build (processor)["frames"]), "[]") << "a tick without audio still carries the state";

    // A full ring: the first event after initialize carries all 127.
    while (ring.push (frame)) {}
    // The loop above pushes until the ring refuses a frame, so the count here is what a full ring
    // holds, all of it delivered in a single event.
    EXPECT_EQ (FrameEvent::build (processor)["frames"].size(), 127);
}
