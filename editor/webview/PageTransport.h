#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace webview
{
    /** Event names of the native-function mechanism, as the page speaks them. */
    inline constexpr const char* invokeEventId = "__juce__invoke";
    inline constexpr const char* completeEventId = "__juce__complete";

    /** One message that the page posted with backend.emitEvent: {eventId, payload}. */
    struct PageEvent
    {
        juce::String eventId;
        juce::var payload;
    };

    /** A call of a native function: {name, params, resultId}. */
    struct Invocation
    {
        juce::String name;
        juce::Array<juce::var> params;
        juce::var resultId; // an int or a 64-bit int, echoed back as the page sent it
    };

    /** Reads a message from the page; nothing when it is too large, too deeply nested,
        not JSON, or not the {eventId: text, payload} envelope. */
    std::optional<PageEvent> parsePageMessage (std::string_view text);

    /** Reads the payload of "__juce__invoke"; nothing unless name is a non-empty text,
        params an array and resultId an integer. */
    std::optional<Invocation> parseInvocation (const juce::var& payload);

    using NativeFunctionArgs = juce::Array<juce::var>;
    using NativeFunctionCompletion = std::function<void (juce::var)>;
    using NativeFunction = std::function<void (const NativeFunctionArgs&, NativeFunctionCompletion)>;
    using NativeFunctions = std::map<juce::String, NativeFunction>;

    /** Hands one message from the page to the native function it invokes, as it
        arrives. The function's completion passes the "__juce__complete" payload to
        deliver once, however often it is called, so the page's promise settles once.
        False when the message was dropped: not an invocation, or no such function. */
    bool routePageMessage (std::string_view text, const NativeFunctions& functions,
                           std::function<void (const juce::var& completionPayload)> deliver);

    /** The payload of "__juce__complete": {promiseId, result}. */
    juce::var makeCompletionPayload (const juce::var& resultId, const juce::var& result);

    /** A script that hands an event to the page's listeners, as UTF-8. The payload
        travels as one-line JSON inside a string literal and is parsed by the page. */
    std::string makeEmitScript (const juce::String& eventId, const juce::var& payload);

    /** The script that runs at the start of every document: it defines
        window.__JUCE__ with its backend and the initialisation data. */
    juce::String makeBootstrapScript (const juce::var& initialisationData);
}
