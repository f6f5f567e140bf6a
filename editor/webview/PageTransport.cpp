/*
 * Turns JSON text posted by the page into calls of native functions, and values from the native
 * side into scripts for the page to run. Inbound text passes through envelope, invocation and
 * function lookup in turn, and a failure at one step ends the route before anything is called. The
 * answer goes back as an event whose promiseId repeats the call's resultId. The bootstrap script
 * is the page's half of this exchange, so its property names and emitByBackend must match the C++
 * side.
 */
#include "PageTransport.h"

#include "BoundedJson.h"
#include "HelperProtocol.h"

#include <atomic>
#include <memory>

namespace webview
{
    namespace
    {
        constexpr int maxEventIdLength = 256;
        constexpr int maxFunctionNameLength = 256;
        constexpr int maxMessageDepth = 64;

        // A var holding a double or a bool is refused, and so is the void var of an absent
        // property.
        bool isIntegerKind (const juce::var& v) noexcept { return v.isInt() || v.isInt64(); }

    }

    std::optional<PageEvent> parsePageMessage (std::string_view text)
    {
        const auto parsed = parseJson (text, { protocol::maxPageMessageBytes, maxMessageDepth });
        if (! parsed || parsed->getDynamicObject() == nullptr)
            return std::nullopt;

        // Both object and eventId point into parsed, which must outlive them.
        auto* object = parsed->getDynamicObject();
        const auto& eventId = object->getProperty ("eventId");
        if (! eventId.isString())
            return std::nullopt;

        const auto id = eventId.toString();
        // hasProperty tells a missing payload from a null one: {"eventId":"x"} is dropped, while
        // {"eventId":"x","payload":null}, which emitEvent posts for an undefined object, passes.
        if (id.isEmpty() || id.length() > maxEventIdLength || ! object->hasProperty ("payload"))
            return std::nullopt;

        return PageEvent { id, object->getProperty ("payload") };
    }

    std::optional<Invocation> parseInvocation (const juce::var& payload)
    {
        auto* object = payload.getDynamicObject();
        if (object == nullptr)
            return std::nullopt;

        // An absent property reads as a void var, which the type checks below refuse, so presence
        // needs no test of its own.
        const auto& name = object->getProperty ("name");
        const auto& params = object->getProperty ("params");
        const auto& resultId = object->getProperty ("resultId");

        if (! name.isString() || name.toString().isEmpty() || name.toString().length() > maxFunctionNameLength)
            return std::nullopt;
        if (! params.isArray() || ! isIntegerKind (resultId))
            return std::nullopt;

        // resultId stays a var, so a 64-bit id is echoed without being narrowed.
        return Invocation { name.toString(), *params.getArray(), resultId };
    }

    // True means the function was called, not that it has answered: the completion may run later
    // and on another thread.
    bool routePageMessage (std::string_view text, const NativeFunctions& functions,
                           std::function<void (const juce::var&)> deliver)
    {
        const auto event = parsePageMessage (text);
        if (! event || event->eventId != invokeEventId)
            return false;

        const auto call = parseInvocation (event->payload);
        if (! call)
            return false;

        const auto function = functions.find (call->name);
        if (function == functions.end())
            return false;

        // Copies of the completion share this flag. exchange returns the old value, so one caller
        // sees false and delivers, even when two threads complete at the same moment.
        auto completed = std::make_shared<std::atomic<bool>> (false);
        function->second (call->params, [completed, resultId = call->resultId, deliver = std::move (deliver)] (juce::var result)
        {
            if (! completed->exchange (true))
                deliver (makeCompletionPayload (resultId, result));
        });
        return true;
    }

    juce::var makeCompletionPayload (const juce::var& resultId, const juce::var& result)
    {
        auto object = juce::DynamicObject::Ptr (new juce::DynamicObject());
        object->setProperty ("promiseId", resultId);
        object->setProperty ("result", result);
        // The var takes its own reference, which keeps the object alive after the local Ptr goes.
        return juce::var (object.get());
    }

    // The payload is encoded twice: {"a":1} becomes the literal "{\"a\":1}", which emitByBackend
    // turns back into an object with JSON.parse.
    std::string makeEmitScript (const juce::String& eventId, const juce::var& payload)
    {
        // Written as UTF-8 in one buffer: the frame events run to tens of kilobytes
        // thirty times a second.
        std::string json;
        appendJson (json, payload, true);

        std::string script = "window.__JUCE__.backend.emitByBackend(";
        // The eighth on top leaves room for the escapes the second encoding adds: 40000 bytes of
        // JSON reserve 38 + 40000 + 5000 + 300. More escapes than that cost a reallocation,
        // nothing else.
        script.reserve (script.size() + json.size() + json.size() / 8 + 300);
        appendJsonString (script, { eventId.toRawUTF8(), eventId.getNumBytesAsUTF8() });
        script += ',';
        appendJsonString (script, json);
        script += ");";
        return script;
    }

    juce::String makeBootstrapScript (const juce::var& initialisationData)
    {
        // Listeners are kept per event; an exception in one listener is rethrown from
        // a timer so that the others still run and the page's error handler sees it.
        static constexpr const char* body = R"js(
(function () {
  if (window.__JUCE__ && window.__JUCE__.backend) return;
  var handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.varnelBridge;
  var post = function (text) { if (handler) handler.postMessage(String(text)); };
  var listeners = new Map();
  var nextListenerId = 0;
  var backend = {
    addEventListener: function (eventId, fn) {
      if (!listeners.has(eventId)) listeners.set(eventId, new Map());
      var id = nextListenerId++;
      listeners.get(eventId).set(id, fn);
      return [eventId, id];
    },
    removeEventListener: function (token) {
      var forEvent = listeners.get(token[0]);
      if (forEvent) forEvent.delete(token[1]);
    },
    emitEvent: function (eventId, object) {
      post(JSON.stringify({ eventId: String(eventId), payload: object === undefined ? null : object }));
    },
    emitByBackend: function (eventId, text) {
      var forEvent = listeners.get(eventId);
      if (!forEvent) return;
      var payload = JSON.parse(text);
      Array.from(forEvent.values()).forEach(function (fn) {
        try { fn(payload); } catch (e) { setTimeout(function () { throw e; }, 0); }
      });
    }
  };
  window.__JUCE__ = { backend: backend, initialisationData: INITIALISATION_DATA, postMessage: post };
})();
)js";

        const juce::String script (body);
        // The search is case-sensitive, so it skips the initialisationData key and finds the
        // placeholder after it. The 19 below is the placeholder's length and must change with its
        // name. Cutting the script here, before the data goes in, means placeholder text inside
        // the data is left alone.
        const auto at = script.indexOf ("INITIALISATION_DATA");
        return script.substring (0, at) + toJsonLine (initialisationData) + script.substring (at + 19);
    }
}
