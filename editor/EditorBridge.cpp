// The editor's side of the native function "varnel": every call from the page comes
// through handleNativeCall, which hands the request to dispatchRequest.

#include "PluginEditor.h"

#include "PluginProcessor.h"

void VarnelReverbAudioProcessorEditor::handleNativeCall (const juce::Array<juce::var>& args,
                                                         webview::WebBrowserComponent::NativeFunctionCompletion completion)
{
    const auto wasInNativeCall = inNativeCall;
    inNativeCall = true;

    const auto result = args.size() == 2 ? dispatchRequest (args[0].toString(), args[1])
                                         : makeErrorResult (juce::String::fromUTF8 ("无效插件请求"));
    completion (result);

    inNativeCall = wasInNativeCall;
}

juce::var VarnelReverbAudioProcessorEditor::dispatchRequest (const juce::String& request, const juce::var&)
{
    // Only the start of the conversation is answered so far: "initialize" marks the
    // page ready and tells it the build; every other request is refused.
    if (request == "initialize")
    {
        pageReady = true;
        auto reply = juce::DynamicObject::Ptr (new juce::DynamicObject());
        reply->setProperty ("build", juce::String (buildLabel));
        return juce::var (reply.get());
    }

    return makeErrorResult (juce::String::fromUTF8 ("未知插件请求"));
}

void VarnelReverbAudioProcessorEditor::endAllGestures()
{
    for (const auto& id : openGestures)
        if (auto* parameter = processor.getParameters().getParameter (id))
            parameter->endChangeGesture();

    openGestures.clear();
    gestureHeld = false;
}

juce::var VarnelReverbAudioProcessorEditor::makeErrorResult (const juce::String& text)
{
    auto object = juce::DynamicObject::Ptr (new juce::DynamicObject());
    object->setProperty ("error", text);
    return juce::var (object.get());
}
