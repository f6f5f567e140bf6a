// The editor's side of the native function "varnel": every call from the page comes
// through handleNativeCall, which hands the request to its handler. Requests that
// change the sound check their whole payload first, so a refused request has set
// nothing; every parameter change happens inside the host's change gesture, which a
// host records as one automation pass per drag.

#include "PluginEditor.h"

#include "BridgePayloads.h"
#include "NativeState.h"
#include "PresetList.h"
#include "PluginProcessor.h"
#include "WindowSizing.h"
#include "webview/BoundedJson.h"

#include <ParameterIds.h>
#include <Parameters.h>

#include <cmath>

namespace
{
    namespace Errors = BridgePayloads::Errors;

    // The page reports and stores heights without the 28 pixels of the window's own
    // top strip that its layout leaves out.
    constexpr int reportedHeightOffset = 28;

    // Below this a value counts as unchanged: no gesture, and the host hears nothing.
    constexpr float changeThreshold = 0.00001f;

    juce::var newObject()
    {
        return juce::var (new juce::DynamicObject());
    }
}

void VarnelReverbAudioProcessorEditor::handleNativeCall (const juce::Array<juce::var>& args,
                                                         webview::WebBrowserComponent::NativeFunctionCompletion completion)
{
    const auto wasInNativeCall = inNativeCall;
    inNativeCall = true;

    const auto result = args.size() == 2 ? dispatchRequest (args[0].toString(), args[1])
                                         : makeErrorResult (Errors::invalidCall);
    completion (result);

    inNativeCall = wasInNativeCall;
}

juce::var VarnelReverbAudioProcessorEditor::dispatchRequest (const juce::String& request, const juce::var& payload)
{
    if (request == "initialize") return handleInitialize();
    if (request == "resize")     return handleResize (payload);
    if (request == "begin")      return handleBegin();
    if (request == "end")        return handleEnd();
    if (request == "patch")      return handlePatch (payload);
    if (request == "apply")      return handleApply (payload);
    if (request == "savePreset") return handleSavePreset (payload);
    if (request == "ui")         return handleUiState (payload);

    return makeErrorResult (Errors::unknownRequest);
}

//==============================================================================
juce::var VarnelReverbAudioProcessorEditor::handleInitialize()
{
    // From the next tick on, the page hears the state and the meters.
    pageReady = true;

    // A page that starts afresh (reloaded after its web process went down) holds no
    // drag: a gesture its predecessor left open would never see its "end".
    endAllGestures();

    auto reply = buildNativeState (processor);
    auto* object = reply.getDynamicObject();
    object->setProperty ("presets", buildPresetList (processor.getParameters()));
    object->setProperty ("ui", readEditorState());
    object->setProperty ("build", juce::String (buildLabel));
    return reply;
}

juce::var VarnelReverbAudioProcessorEditor::handleResize (const juce::var& payload)
{
    const auto received = payload["scale"];
    const auto scale = payload.getDynamicObject() != nullptr ? BridgePayloads::readScale (received) : std::nullopt;
    if (! scale)
        return makeErrorResult (Errors::invalidScale);

    if (const auto& visuals = payload["visualsEnabled"]; visuals.isBool())
        visualsEnabled = (bool) visuals;

    // Inside the call, so the window takes its size after the reply has left.
    applyScale (*scale);

    auto reply = newObject();
    auto* object = reply.getDynamicObject();
    object->setProperty ("width", pendingWidth);
    object->setProperty ("height", pendingHeight - reportedHeightOffset);
    object->setProperty ("scale", received); // an int stays an int
    return reply;
}

juce::var VarnelReverbAudioProcessorEditor::handleBegin()
{
    // Gestures open parameter by parameter, at each one's first change.
    gestureHeld = true;
    return true;
}

juce::var VarnelReverbAudioProcessorEditor::handleEnd()
{
    endAllGestures();
    return buildNativeState (processor);
}

juce::var VarnelReverbAudioProcessorEditor::handlePatch (const juce::var& payload)
{
    const auto checked = BridgePayloads::readPatch (payload, processor.getParameters());
    if (const auto* error = std::get_if<juce::String> (&checked))
        return makeErrorResult (*error);

    applySoundChange (std::get<BridgePayloads::SoundChange> (checked), true);
    return buildNativeState (processor);
}

juce::var VarnelReverbAudioProcessorEditor::handleApply (const juce::var& payload)
{
    const auto checked = BridgePayloads::readApply (payload, processor.getParameters());
    if (const auto* error = std::get_if<juce::String> (&checked))
        return makeErrorResult (*error);

    // The same page mode leaves category and mode alone, so a mode value that reads
    // as the same character is kept as it is.
    const auto& change = std::get<BridgePayloads::SoundChange> (checked);
    const auto currentMode = (int) buildNativeState (processor)["mode"];
    applySoundChange (change, change.pageMode != currentMode);
    return buildNativeState (processor);
}

juce::var VarnelReverbAudioProcessorEditor::handleSavePreset (const juce::var& payload)
{
    return replyToSavePreset (payload, processor.getParameters());
}

juce::var VarnelReverbAudioProcessorEditor::handleUiState (const juce::var& payload)
{
    if (payload.getDynamicObject() == nullptr)
        return makeErrorResult (Errors::invalidUiState);

    auto stored = payload.clone();
    auto* object = stored.getDynamicObject();

    // Theme, visuals and scale take effect even when the state cannot be stored.
    if (payload.hasProperty ("theme"))
    {
        const bool dark = payload["theme"].toString() == "dark";
        if (dark != darkTheme)
        {
            darkTheme = dark;
            repaint();
        }
    }

    bool visualsChanged = false;
    if (const auto& visuals = payload["visualsEnabled"]; visuals.isBool())
    {
        visualsChanged = (bool) visuals != visualsEnabled;
        visualsEnabled = (bool) visuals;
    }

    const auto scale = BridgePayloads::readScale (payload["uiScale"]);
    if (scale || visualsChanged)
    {
        applyScale (scale ? *scale : juce::jlimit (BridgePayloads::smallestScale, BridgePayloads::largestScale,
                                                   getWidth() / (double) WindowSizing::referenceWidth));
        object->setProperty ("width", pendingWidth);
        object->setProperty ("height", pendingHeight - reportedHeightOffset);
    }
    else
    {
        object->setProperty ("width", getWidth());
        object->setProperty ("height", getHeight() - reportedHeightOffset);
    }
    object->setProperty ("layoutVersion", 2);

    const auto json = webview::toJsonLine (stored);
    if (json.length() > BridgePayloads::longestUiStateText)
        return makeErrorResult (Errors::uiStateTooLarge);

    if (! uiPreferences.save (stored))
        return makeErrorResult (Errors::preferencesNotSaved);

    processor.setEditorState (json);
    return true;
}

//==============================================================================
void VarnelReverbAudioProcessorEditor::applySoundChange (const BridgePayloads::SoundChange& change, bool setMode)
{
    if (setMode && change.pageMode)
        setPageMode (*change.pageMode);

    for (size_t row = 0; row < parameterKeyTable.size(); ++row)
        if (const auto value = change.values[row])
            setParameterFromUi (parameterKeyTable[row].parameterId, *value);

    if (change.bypass)
        setParameterFromUi (ParameterIds::bypass, *change.bypass ? 1.0f : 0.0f);

    // Without "begin" every change is a gesture of its own, begun and ended here.
    if (! gestureHeld)
        endAllGestures();
}

void VarnelReverbAudioProcessorEditor::setPageMode (int pageMode)
{
    // The family first, so that the mode value lands on that family's character.
    const auto category = categoryForUiMode[(size_t) (pageMode / 2)];
    setParameterFromUi (ParameterIds::category, (float) category);
    setParameterFromUi (ParameterIds::mode, (float) modeForVariant (category, pageMode % 2));
}

void VarnelReverbAudioProcessorEditor::setParameterFromUi (const juce::String& id, float value)
{
    auto& parameters = processor.getParameters();
    auto* parameter = parameters.getParameter (id);
    const auto* current = parameters.getRawParameterValue (id);
    if (parameter == nullptr || current == nullptr)
        return;

    if (std::abs (current->load() - value) < changeThreshold)
        return;

    if (openGestures.insert (id).second)
        parameter->beginChangeGesture();

    // Snapped to the step and clamped, so a value within the tolerance lands on the end.
    const auto& range = parameter->getNormalisableRange();
    parameter->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (value)));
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
