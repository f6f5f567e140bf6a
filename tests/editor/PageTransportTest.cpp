/*
 * Covers the messages between the page and the native side in both directions. Incoming text is
 * first checked as an event envelope, and an invocation's payload is then checked for its name,
 * parameters and result id. Outgoing completions and start-up data are built as script text, which
 * the tests search or parse back.
 */
#include <webview/BoundedJson.h>
#include <webview/PageTransport.h>

#include <gtest/gtest.h>

using namespace webview;

TEST (PageTransport, AcceptsOnlyTheEventEnvelope)
{
    struct Row { const char* text; bool accepted; const char* eventId; };
    // A missing payload is refused while a null one is accepted, so the key's presence counts and
    // not its value. Text after the closing brace refuses the whole message.
    const Row rows[] {
        { R"({"eventId":"__juce__invoke","payload":{"a":1}})", true, "__juce__invoke" },
        { R"({"payload":null,"eventId":"other"})", true, "other" },
        { R"({"eventId":"x"})", false, "" },
        { R"({"eventId":"","payload":1})", false, "" },
        { R"({"eventId":5,"payload":1})", false, "" },
        { R"(["__juce__invoke",{}])", false, "" },
        { R"("text")", false, "" },
        { R"({"eventId":"x","payload":1} trailing)", false, "" },
    };

    for (const auto& row : rows)
    {
        const auto event = parsePageMessage (row.text);
        EXPECT_EQ (event.has_value(), row.accepted) << row.text;
        // EXPECT_EQ does not stop the test, so the event is read only if there is one.
        if (event)
        {
            EXPECT_EQ (event->eventId, row.eventId);
        }
    }

    // The envelope is otherwise well formed; only the id's 257 characters cause the refusal.
    const auto longId = std::string ("{\"eventId\":\"") + std::string (257, 'e') + "\",\"payload\":1}";
    EXPECT_FALSE (parsePageMessage (longId).has_value());
}

TEST (PageTransport, AnInvocationNeedsANameParamsAndAnIntegerResultId)
{
    struct Row { const char* payload; bool accepted; };
    // 9007199254740991 is 2^53 - 1, the largest integer a JavaScript number can count up to
    // without gaps. A result id of 1.0 is refused because it parses as a double.
    const Row rows[] {
        { R"({"name":"varnel","params":["initialize",{}],"resultId":0})", true },
        { R"({"name":"varnel","params":[],"resultId":9007199254740991})", true },
        { R"({"name":"varnel","params":[],"resultId":1.0})", false },
        { R"({"name":"varnel","params":[],"resultId":"1"})", false },
        { R"({"name":"varnel","params":{},"resultId":1})", false },
        { R"({"name":"","params":[],"resultId":1})", false },
        { R"({"name":7,"params":[],"resultId":1})", false },
        { R"({"params":[],"resultId":1})", false },
        { R"([1,2])", false },
    };

    // Each payload is valid JSON, so the parse result can be dereferenced and only its shape
    // decides.
    for (const auto& row : rows)
        EXPECT_EQ (parseInvocation (*parseJson (row.payload)).has_value(), row.accepted) << row.payload;

    const auto call = parseInvocation (*parseJson (R"({"name":"varnel","params":["patch",{"values":{"mix":50,"decay":2.5}}],"resultId":12})"));
    ASSERT_TRUE (call);
    EXPECT_EQ (call->name, "varnel");
    ASSERT_EQ (call->params.size(), 2);
    // Numbers keep the type they were written with: 50 stays an integer and 2.5 a double.
    EXPECT_TRUE (call->params[1]["values"]["mix"].isInt());
    EXPECT_TRUE (call->params[1]["values"]["decay"].isDouble());
    EXPECT_TRUE (call->resultId.isInt());
}

TEST (PageTransport, TheCompletionEchoesTheIdAndCarriesTheResultAsJsonText)
{
    // 5000000000 does not fit in 32 bits, so an id narrowed on its way would fail below.
    const auto payload = makeCompletionPayload (juce::var ((juce::int64) 5000000000), juce::var());
    const juce::String script (makeEmitScript (completeEventId, payload));
    EXPECT_TRUE (script.startsWith ("window.__JUCE__.backend.emitByBackend(\"__juce__complete\",\"")) << script;

    // The second argument is a string literal holding the payload's one-line JSON.
    const auto literal = script.fromFirstOccurrenceOf (",", false, false).upToLastOccurrenceOf (")", false, false);
    // Parsed twice: the first pass undoes the quoting of the script's string literal, the second
    // reads the JSON inside it.
    const auto text = parseJson (literal.toStdString());
    ASSERT_TRUE (text && text->isString()) << script;
    const auto decoded = parseJson (text->toString().toStdString());
    ASSERT_TRUE (decoded);
    EXPECT_TRUE ((*decoded)["promiseId"].isInt64());
    EXPECT_TRUE ((*decoded)["result"].isVoid());
    // A missing property also reads as void, so only this line shows that an empty result is sent
    // as an explicit null.
    EXPECT_TRUE (decoded->getDynamicObject()->hasProperty ("result"));
}

TEST (PageTransport, TheBootstrapCarriesTheInitialisationData)
{
    // The Ptr keeps the object alive until the var made from it takes its own reference.
    auto data = juce::DynamicObject::Ptr (new juce::DynamicObject());
    data->setProperty ("varnel", juce::Array<juce::var> { "2026.09.10" });
    const auto script = makeBootstrapScript (juce::var (data.get()));
    EXPECT_TRUE (script.contains ("initialisationData: {\"varnel\": [\"2026.09.10\"]}")) << script;
    EXPECT_TRUE (script.contains ("messageHandlers.varnelBridge"));
}
