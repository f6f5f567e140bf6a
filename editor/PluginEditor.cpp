#include "PluginEditor.h"

#include "FrameEvent.h"
#include "PluginProcessor.h"
#include "WebResources.h"
#include "WindowSizing.h"
#include "webview/BoundedJson.h"

namespace
{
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
    const auto merged = uiPreferences.load (copyAsObject (readEditorState()));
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

    // Until the page has started, frames collect in the ring for its first event.
    if (! pageReady)
        return;

    // Frames are taken also when the view cannot show them: they describe audio that
    // has passed, and the next event must start from now.
    const auto event = FrameEvent::build (processor);
    browser->emitEventIfBrowserIsVisible (FrameEvent::eventId, event);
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

    auto state = readEditorState();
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

juce::var VarnelReverbAudioProcessorEditor::readEditorState() const
{
    // The text comes from the host's project: the bounded reader keeps any project
    // from making the editor misbehave.
    const auto utf8 = processor.getEditorState().toStdString();
    return webview::parseJson (utf8).value_or (juce::var());
}

bool VarnelReverbAudioProcessorEditor::Browser::pageAboutToLoad (const juce::String& url)
{
    const auto root = getResourceProviderRoot();
    return url == root || url == root + "studio.html";
}
