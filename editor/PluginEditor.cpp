#include "PluginEditor.h"

#include "PluginProcessor.h"
#include "WebResources.h"
#include "WindowSizing.h"
#include "webview/BoundedJson.h"

namespace
{
    // The editor-state text comes from the host's project: read it with the bounded
    // reader, so that no project can make the editor misbehave.
    juce::var parseEditorState (const juce::String& text)
    {
        const auto utf8 = text.toStdString();
        return webview::parseJson (utf8).value_or (juce::var());
    }

    juce::var copyAsObject (const juce::var& value)
    {
        return value.getDynamicObject() != nullptr ? value.clone() : juce::var (new juce::DynamicObject());
    }
}

VarnelReverbAudioProcessorEditor::VarnelReverbAudioProcessorEditor (VarnelReverbAudioProcessor& processorToEdit)
    : AudioProcessorEditor (processorToEdit), processor (processorToEdit)
{
    auto options = webview::WebBrowserComponent::Options()
                       .withNativeIntegrationEnabled (true)
                       .withInitialisationData ("varnel", juce::String (buildLabel))
                       .withBackend (webview::WebBrowserComponent::Backend::webview2)
                       .withResourceProvider ([] (const juce::String& path) { return serveWebResource (path); })
                       .withNativeFunction ("varnel", [this] (const juce::Array<juce::var>& args,
                                                              webview::WebBrowserComponent::NativeFunctionCompletion completion)
                                            {
                                                handleNativeCall (args, std::move (completion));
                                            });

    browser = std::make_unique<Browser> (options);
    addAndMakeVisible (*browser);

    // The project's interface state under the user's own preferences, which win for the
    // keys they keep; the project keeps the merged state.
    const auto merged = uiPreferences.load (copyAsObject (parseEditorState (processor.getEditorState())));
    processor.setEditorState (webview::toJson (merged, false));

    visualsEnabled = WindowSizing::visualsFromState (merged);
    darkTheme = WindowSizing::darkThemeFromState (merged);

    setResizable (true, false);
    setResizeLimits (WindowSizing::minimumWidth, WindowSizing::minimumHeight (visualsEnabled),
                     WindowSizing::maximumWidth, WindowSizing::maximumHeight);

    const auto size = WindowSizing::initialSize (merged, visualsEnabled);
    setSize (size.width, size.height);

    // Frames left from an earlier editor describe audio the page never saw.
    auto& capture = processor.getMeterCapture();
    capture.getRing().discardWaiting();
    capture.setEnabled (true);

    browser->goToURL (webview::WebBrowserComponent::getResourceProviderRoot());
    startTimer (frameIntervalMs);
}

VarnelReverbAudioProcessorEditor::~VarnelReverbAudioProcessorEditor()
{
    pageReady = false;
    cancelPendingUpdate();
    stopTimer();
    saveWindowSize();
    endAllGestures();
    processor.getMeterCapture().setEnabled (false);
    browser.reset();
}

void VarnelReverbAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (darkTheme ? 0xff101218u : 0xfff5f6f8u));
}

void VarnelReverbAudioProcessorEditor::resized()
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return;

    if (browser != nullptr && browser->getBounds() != getLocalBounds())
        browser->setBounds (getLocalBounds());

    // A burst of resizes is saved once, after it has settled.
    if (pageReady)
        sizeSaveDeadlineMs = juce::Time::getMillisecondCounterHiRes() + sizeSaveDelayMs;
}

void VarnelReverbAudioProcessorEditor::timerCallback()
{
    if (sizeSaveDeadlineMs > 0.0 && juce::Time::getMillisecondCounterHiRes() >= sizeSaveDeadlineMs)
        saveWindowSize();
}

void VarnelReverbAudioProcessorEditor::applyScale (double scale)
{
    const auto target = WindowSizing::sizeForScale (scale, visualsEnabled);
    pendingWidth = target.width;
    pendingHeight = target.height;

    setResizeLimits (WindowSizing::minimumWidth, WindowSizing::minimumHeight (visualsEnabled),
                     WindowSizing::maximumWidth, WindowSizing::maximumHeight);

    if (pendingWidth == getWidth() && pendingHeight == getHeight())
        return;

    if (inNativeCall)
        triggerAsyncUpdate();
    else if (pendingWidth > 0 && pendingHeight > 0)
        setSize (pendingWidth, pendingHeight);
}

void VarnelReverbAudioProcessorEditor::handleAsyncUpdate()
{
    if (pendingWidth > 0 && pendingHeight > 0 && (pendingWidth != getWidth() || pendingHeight != getHeight()))
        setSize (pendingWidth, pendingHeight);
}

void VarnelReverbAudioProcessorEditor::saveWindowSize()
{
    if (sizeSaveDeadlineMs <= 0.0)
        return;

    sizeSaveDeadlineMs = 0.0;

    auto state = parseEditorState (processor.getEditorState());
    if (state.getDynamicObject() == nullptr) // an array counts as an object to var
        state = juce::var (new juce::DynamicObject());

    auto* object = state.getDynamicObject();
    object->setProperty ("width", getWidth());
    object->setProperty ("height", getHeight());
    object->setProperty ("layoutVersion", 2);

    // A failed preference write leaves the project's copy to carry the size.
    uiPreferences.save (state);

    processor.setEditorState (webview::toJson (state, false));
}

bool VarnelReverbAudioProcessorEditor::Browser::pageAboutToLoad (const juce::String& url)
{
    const auto root = getResourceProviderRoot();
    return url == root || url == root + "studio.html";
}
