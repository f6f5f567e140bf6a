#pragma once

#include "UiPreferencesStore.h"
#include "webview/WebBrowserComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <set>

class VarnelReverbAudioProcessor;

namespace BridgePayloads
{
    struct SoundChange;
}

/** The plug-in's window: one browser view showing the page from the archive in the
    module. It sizes itself from the stored interface scale, keeps meter capture on
    while it exists, saves its size shortly after the host resizes it, and answers the
    page's native function "varnel". */
class VarnelReverbAudioProcessorEditor : public juce::AudioProcessorEditor,
                                         public juce::Timer,
                                         public juce::AsyncUpdater
{
public:
    /** The build label the page receives as its initialisation data "varnel". */
    static constexpr const char* buildLabel = "2026.09.10";

    static constexpr int frameIntervalMs = 33;
    static constexpr double sizeSaveDelayMs = 180.0;

    explicit VarnelReverbAudioProcessorEditor (VarnelReverbAudioProcessor& processorToEdit);
    ~VarnelReverbAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;
    void handleAsyncUpdate() override;

    /** Sets the window for an interface scale in 0.85..1.5; inside a native call the
        resize waits until the reply has left. */
    void applyScale (double scale);

    /** Stores the current window size in the editor-state text when a save is due. */
    void saveWindowSize();

    /** The native function "varnel": the page's request list and its completion. */
    void handleNativeCall (const juce::Array<juce::var>& args,
                           webview::WebBrowserComponent::NativeFunctionCompletion completion);

    /** Closes every host change gesture that a request opened. */
    void endAllGestures();

    static juce::var makeErrorResult (const juce::String& text);

    /** The browser view; it leaves the page only for the page itself. */
    class Browser : public webview::WebBrowserComponent
    {
    public:
        using WebBrowserComponent::WebBrowserComponent;
        bool pageAboutToLoad (const juce::String& url) override;
    };

    Browser* getBrowser() const noexcept { return browser.get(); }
    bool isPageReady() const noexcept { return pageReady; }

private:
    // The page's eight requests; each answers with its result or an error object.
    juce::var dispatchRequest (const juce::String& request, const juce::var& payload);
    juce::var handleInitialize();
    juce::var handleResize (const juce::var& payload);
    juce::var handleBegin();
    juce::var handleEnd();
    juce::var handlePatch (const juce::var& payload);
    juce::var handleApply (const juce::var& payload);
    juce::var handleSavePreset (const juce::var& payload);
    juce::var handleUiState (const juce::var& payload);

    /** Sets the page mode (when setMode), the values and the bypass that change holds,
        then closes the gestures unless the page holds them open with "begin". */
    void applySoundChange (const BridgePayloads::SoundChange& change, bool setMode);
    void setPageMode (int pageMode);

    /** The only way requests change parameters: inside the parameter's host change
        gesture, opened at its first real change. */
    void setParameterFromUi (const juce::String& id, float value);

    /** The editor-state text as JSON; void when it is empty or not JSON. */
    juce::var readEditorState() const;

    UiPreferencesStore uiPreferences { "Varnel Reverb" };
    VarnelReverbAudioProcessor& processor;
    std::unique_ptr<Browser> browser;
    std::set<juce::String> openGestures;
    bool gestureHeld = false;
    bool pageReady = false;
    bool visualsEnabled = true;
    bool darkTheme = false;
    int pendingWidth = 0;
    int pendingHeight = 0;
    bool inNativeCall = false;
    double sizeSaveDeadlineMs = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VarnelReverbAudioProcessorEditor)
};
