/*
 * Opens real editors on real processors and checks the window around the page: its size and
 * limits, its background, what it stores, its meter capture, and which calls and addresses it
 * accepts. State goes in through setEditorState or the preference file before an editor is
 * constructed, because the constructor reads both, and is read back from the processor afterwards.
 * The processor outlives its editors, so closing one and opening another shows what was kept. Size
 * changes are saved only after an "initialize" request.
 */
#include <PluginEditor.h>
#include <PluginProcessor.h>
#include <webview/BoundedJson.h>

#include "FileTestSupport.h"

#include <gtest/gtest.h>

namespace
{
    // Keeps JUCE's GUI side started from before the first test until after the last, as the
    // editors and images need it.
    class JuceEnvironment : public ::testing::Environment
    {
    public:
        void SetUp() override { juce = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
        void TearDown() override { juce.reset(); }

    private:
        std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce;
    };

    const auto* environment = ::testing::AddGlobalTestEnvironment (new JuceEnvironment());

    // Every test has a preference folder of its own, so that no saved size leaks into
    // the next test.
    class EditorWindow : public ::testing::Test
    {
    protected:
        // Must stay ahead of the variable below, which takes its path from it, so that the folder
        // exists before the variable is set and is removed after it.
        editor_test::TempFolder preferences;
        editor_test::ScopedEnvironment folder { "VARNEL_TEST_PREFERENCES_DIR", preferences.get().getFullPathName() };
        juce::File preferenceFile() const { return preferences / "Varnel Reverb.json"; }
    };

    // Text that does not parse gives a void value. Property lookups on that are harmless and come
    // back empty, so a broken state shows as a failed expectation.
    juce::var editorState (VarnelReverbAudioProcessor& processor)
    {
        return webview::parseJson (processor.getEditorState().toStdString()).value_or (juce::var());
    }

    // Passes the arguments on exactly as listed, in any number, so that malformed calls can be
    // made too. The completion has to run before the call returns, since it writes to locals.
    juce::var call (VarnelReverbAudioProcessorEditor& editor, std::initializer_list<juce::var> list)
    {
        juce::Array<juce::var> args;
        for (const auto& v : list)
            args.add (v);
        juce::var result;
        int completions = 0;
        editor.handleNativeCall (args, [&] (juce::var r) { result = r; ++completions; });
        EXPECT_EQ (completions, 1);
        return result;
    }

    // Paints into a small image off screen, so the theme can be checked without showing a window.
    juce::Colour background (VarnelReverbAudioProcessorEditor& editor)
    {
        juce::Image image (juce::Image::RGB, 4, 4, true);
        juce::Graphics g (image);
        editor.paint (g);
        return image.getPixelAt (1, 1);
    }
}

TEST_F (EditorWindow, OpensAtTheSizeTheStoredStateGives)
{
    struct Row { const char* state; int width; int height; int minHeight; };
    // A valid uiScale decides the size; one out of range or given as a string is ignored, and
    // width and height are used instead. At width 1100, a height of 850 opens as 700 unless
    // layoutVersion is 2. Fractions are cut, 1234.9 to 1234, and extreme numbers end at the
    // limits: 1e300 gives 1920 and -1e300 gives 595.
    const Row rows[] {
        { "", 1100, 700, 595 },
        { "not json", 1100, 700, 595 },
        { "[1, 2]", 1100, 700, 595 },
        { R"([{"uiScale": 1.25}])", 1100, 700, 595 },
        { R"({"uiScale": 1.25, "visualsEnabled": false})", 1375, 528, 359 },
        { R"({"uiScale": 1.15})", 1265, 805, 595 },
        { R"({"uiScale": 1})", 1100, 700, 595 },
        { R"({"uiScale": 1.5, "visualsEnabled": false})", 1650, 633, 359 },
        { R"({"width": 1100, "height": 850})", 1100, 700, 595 },
        { R"({"width": 1100, "height": 850, "visualsEnabled": false})", 1100, 422, 359 },
        { R"({"width": 1100, "height": 850, "layoutVersion": 2})", 1100, 850, 595 },
        { R"({"width": 500, "height": 2000})", 720, 1440, 595 },
        { R"({"height": 300, "visualsEnabled": false})", 1100, 359, 359 },
        { R"({"visualsEnabled": "false"})", 1100, 700, 595 },
        { R"({"uiScale": 0.5, "width": 900, "height": 600})", 900, 600, 595 },
        { R"({"uiScale": "1.25"})", 1100, 700, 595 },
        { R"({"uiScale": 2, "width": 1234.9, "height": 777.7})", 1234, 777, 595 },
        { R"({"width": 1e300, "height": -1e300})", 1920, 595, 595 },
    };

    for (const auto& row : rows)
    {
        VarnelReverbAudioProcessor processor;
        // Has to come before the editor is constructed, which is when the stored size is read.
        processor.setEditorState (row.state);
        VarnelReverbAudioProcessorEditor editor (processor);
        EXPECT_EQ (editor.getWidth(), row.width) << row.state;
        EXPECT_EQ (editor.getHeight(), row.height) << row.state;
        ASSERT_NE (editor.getConstrainer(), nullptr);
        EXPECT_EQ (editor.getConstrainer()->getMinimumWidth(), 720);
        EXPECT_EQ (editor.getConstrainer()->getMinimumHeight(), row.minHeight) << row.state;
        EXPECT_EQ (editor.getConstrainer()->getMaximumWidth(), 1920);
        EXPECT_EQ (editor.getConstrainer()->getMaximumHeight(), 1468);
        EXPECT_TRUE (editor.isResizable());
    }
}

TEST_F (EditorWindow, RewritesTheProjectsStateAndPaintsItsTheme)
{
    struct Row { const char* state; const char* rewritten; juce::uint32 colour; };
    const Row rows[] {
        { "", "{}", 0xfff5f6f8 },
        { "garbage", "{}", 0xfff5f6f8 },
        { "[1, 2]", "{}", 0xfff5f6f8 },
        { R"({"theme": "dark"})", R"({"theme": "dark"})", 0xff101218 },
        { R"({"theme": "Dark"})", R"({"theme": "Dark"})", 0xfff5f6f8 },
    };

    for (const auto& row : rows)
    {
        VarnelReverbAudioProcessor processor;
        processor.setEditorState (row.state);
        VarnelReverbAudioProcessorEditor editor (processor);
        // Both sides are brought to the one-line form first, so only content is compared and not
        // the layout of the text.
        EXPECT_EQ (webview::toJsonLine (editorState (processor)), webview::toJsonLine (juce::JSON::parse (row.rewritten)));
        EXPECT_EQ (background (editor).getARGB(), row.colour) << row.state;
    }

    VarnelReverbAudioProcessor processor;
    processor.setEditorState (R"({"a":1,"b":[2]})");
    VarnelReverbAudioProcessorEditor editor (processor);
    EXPECT_TRUE (processor.getEditorState().contains ("\n")) << "the editor writes its multi-line form";
}

TEST_F (EditorWindow, ScaleStepsGiveTheirWindowSizes)
{
    struct Row { double scale; int width; int visualsHeight; int plainHeight; };
    const Row rows[] {
        { 0.85, 935, 595, 359 }, { 1.0, 1100, 700, 422 }, { 1.15, 1265, 805, 485 },
        { 1.25, 1375, 875, 528 }, { 1.5, 1650, 1050, 633 },
    };

    for (const bool visuals : { true, false })
    {
        VarnelReverbAudioProcessor processor;
        // The visuals switch comes from the stored state here; applyScale only takes the scale and
        // keeps the switch as it was.
        processor.setEditorState (visuals ? "{}" : R"({"visualsEnabled": false})");
        VarnelReverbAudioProcessorEditor editor (processor);

        // The same editor goes through the scales one after another, so each size must follow from
        // the scale alone and not from the window before it.
        for (const auto& row : rows)
        {
            editor.applyScale (row.scale);
            EXPECT_EQ (editor.getWidth(), row.width) << row.scale;
            EXPECT_EQ (editor.getHeight(), visuals ? row.visualsHeight : row.plainHeight) << row.scale;
            EXPECT_EQ (editor.getConstrainer()->getMinimumHeight(), visuals ? 595 : 359);
        }
    }
}

TEST_F (EditorWindow, SavesItsSizeOnlyOnceThePageIsReady)
{
    // Declared outside the blocks, so that it carries the stored state from one editor to the
    // next.
    VarnelReverbAudioProcessor processor;
    {
        VarnelReverbAudioProcessorEditor editor (processor);
        editor.setSize (1300, 800);
    }
    EXPECT_FALSE (editorState (processor).hasProperty ("width")) << "a resize before the page has started saves nothing";

    {
        VarnelReverbAudioProcessorEditor editor (processor);
        EXPECT_EQ (call (editor, { "initialize", juce::var (new juce::DynamicObject()) })["build"].toString(), "2026.09.10");
        editor.setSize (1300, 800);
        editor.setSize (1310, 810);
        // Swaps the stored text for an array while a save is still pending. An array cannot take a
        // width, so the save has to start a new object and must not fail on the old text.
        processor.setEditorState ("[\"restored by the host\", \"not an object\"]");
        // Closed before the save was due: the destructor saves, into a new object.
    }
    const auto state = editorState (processor);
    EXPECT_TRUE (state["width"].isInt());
    // The second size wins: the two changes lead to one saved state, with 1310 and not 1300.
    EXPECT_EQ ((int) state["width"], 1310);
    EXPECT_EQ ((int) state["height"], 810);
    EXPECT_EQ ((int) state["layoutVersion"], 2);

    VarnelReverbAudioProcessorEditor reopened (processor);
    EXPECT_EQ (reopened.getWidth(), 1310);
    EXPECT_EQ (reopened.getHeight(), 810);

    const auto stored = juce::JSON::parse (preferenceFile().loadFileAsString());
    EXPECT_EQ ((int) stored["width"], 1310) << "the user's preferences keep the size too";
    EXPECT_EQ ((int) stored["height"], 810);
}

TEST_F (EditorWindow, TheUsersPreferencesWinOverTheProject)
{
    // Written before the editor opens, since that is when the file is read and merged into the
    // project's state.
    ASSERT_TRUE (preferenceFile().replaceWithText (R"({"uiScale": 1.25, "theme": "dark", "unknownKey": 1})"));

    VarnelReverbAudioProcessor processor;
    processor.setEditorState (R"({"uiScale": 1, "theme": "light", "custom": [1, 2]})");
    VarnelReverbAudioProcessorEditor editor (processor);

    // The file's 1.25 beats the project's 1, which would have given 1100 by 700.
    EXPECT_EQ (editor.getWidth(), 1375);
    EXPECT_EQ (editor.getHeight(), 875);
    EXPECT_EQ (background (editor).getARGB(), 0xff101218u);

    const auto merged = editorState (processor);
    EXPECT_EQ (merged["theme"].toString(), "dark");
    EXPECT_EQ (merged["custom"].size(), 2) << "the project keeps the keys the file does not hold";
    // Merging does not copy everything: a key the editor does not know stays in the file and is
    // kept out of the project.
    EXPECT_FALSE (merged.hasProperty ("unknownKey"));
}

TEST_F (EditorWindow, CapturesMetersOnlyWhileOpenAndDropsOldFrames)
{
    VarnelReverbAudioProcessor processor;
    auto& capture = processor.getMeterCapture();
    // Pushing into the ring directly works although capture is off, which leaves five old frames
    // for the editor to drop when it opens.
    for (int i = 0; i < 5; ++i)
        capture.getRing().push (MeterFrame {});
    EXPECT_FALSE (capture.isEnabled());

    {
        VarnelReverbAudioProcessorEditor editor (processor);
        EXPECT_TRUE (capture.isEnabled());
        EXPECT_EQ (capture.getRing().numWaiting(), 0);
        // Pushed after the opening, so this is the frame still waiting once the block ends and the
        // editor is closed.
        capture.getRing().push (MeterFrame {});
    }

    EXPECT_FALSE (capture.isEnabled());
    EXPECT_EQ (capture.getRing().numWaiting(), 1) << "frames left behind wait for the next editor";
}

TEST_F (EditorWindow, TheNativeFunctionNeedsExactlyTwoArguments)
{
    VarnelReverbAudioProcessor processor;
    VarnelReverbAudioProcessorEditor editor (processor);
    const auto invalid = juce::String::fromUTF8 ("无效插件请求");
    EXPECT_EQ (call (editor, {})["error"].toString(), invalid);
    EXPECT_EQ (call (editor, { "initialize" })["error"].toString(), invalid);
    EXPECT_EQ (call (editor, { "initialize", juce::var(), juce::var() })["error"].toString(), invalid);
    // With two arguments the check moves on to the name, which gets a different answer. Names must
    // match exactly: a trailing blank or a capital letter makes them unknown.
    EXPECT_EQ (call (editor, { "initialize ", juce::var() })["error"].toString(), juce::String::fromUTF8 ("未知插件请求"));
    EXPECT_EQ (call (editor, { "Initialize", juce::var() })["error"].toString(), juce::String::fromUTF8 ("未知插件请求"));
}

TEST_F (EditorWindow, TheBrowserNeverLeavesThePage)
{
    VarnelReverbAudioProcessor processor;
    VarnelReverbAudioProcessorEditor editor (processor);
    auto* browser = editor.getBrowser();
    ASSERT_NE (browser, nullptr);
    const auto root = webview::WebBrowserComponent::getResourceProviderRoot();

    struct Row { juce::String url; bool allowed; };
    // Only the root and the exact page name pass. A query, another letter case, a subfolder or the
    // root without its last character is refused, as is any address from elsewhere.
    const Row rows[] {
        { root, true }, { root + "studio.html", true }, { root + "studio.html?x=1", false },
        { root + "assets/", false }, { root + "Studio.html", false }, { root.dropLastCharacters (1), false },
        { "https://example.com/", false }, { "file:///etc/passwd", false }, { "about:blank", false },
    };
    // Returning false is how the browser component is told to drop a navigation, so the check
    // needs no page to be loaded.
    for (const auto& row : rows)
        EXPECT_EQ (browser->pageAboutToLoad (row.url), row.allowed) << row.url;
}
