/*
 * Checks the JSON reader and writer: which texts are accepted, what kind of juce::var each value
 * becomes, and how values are written back. parseJson returns an optional that is empty for
 * refused text, so refusal is tested by has_value alone. Its second argument bounds the bytes and
 * the nesting depth. toJsonLine writes a single line, while toJson can also indent. The last test
 * joins both directions by writing and rereading whatever survives random damage.
 */
#include <webview/BoundedJson.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using webview::parseJson;

TEST (BoundedJson, NumbersKeepTheirKinds)
{
    enum Kind { Int, Int64, Double };
    struct Row { const char* text; Kind kind; double value; };
    // A whole number takes the narrowest kind that holds it: int, then int64, then double, with
    // the switch right after each limit. A decimal point or an exponent makes a double even when
    // the value is whole, as with 3.0 and 1e2.
    const Row rows[] {
        { "0", Int, 0 },
        { "-7", Int, -7 },
        { "2147483647", Int, 2147483647.0 },
        { "-2147483648", Int, -2147483648.0 },
        { "2147483648", Int64, 2147483648.0 },
        { "9223372036854775807", Int64, 9223372036854775807.0 },
        { "-9223372036854775808", Int64, -9223372036854775808.0 },
        { "9223372036854775808", Double, 9223372036854775808.0 },
        { "123456789012345678901234567890", Double, 1.2345678901234568e29 },
        { "3.0", Double, 3.0 },
        { "1e2", Double, 100.0 },
        { "-0.25", Double, -0.25 },
        { "2.5E-3", Double, 0.0025 },
    };

    for (const auto& row : rows)
    {
        const auto v = parseJson (row.text);
        ASSERT_TRUE (v.has_value()) << row.text;
        // All three kinds are asked for each row, so a value must be exactly one of them.
        EXPECT_EQ (v->isInt(), row.kind == Int) << row.text;
        EXPECT_EQ (v->isInt64(), row.kind == Int64) << row.text;
        EXPECT_EQ (v->isDouble(), row.kind == Double) << row.text;
        EXPECT_DOUBLE_EQ ((double) *v, row.value) << row.text;
    }

    // Numbers out of a double's range are accepted: too large becomes infinity, too small becomes
    // zero. The comparison with 0.0 also holds for negative zero.
    EXPECT_TRUE (std::isinf ((double) *parseJson ("1e999")));
    EXPECT_EQ ((double) *parseJson ("-1e-999"), 0.0);
}

TEST (BoundedJson, RefusesWhatIsNotExactlyOneJsonValue)
{
    // In the tab case C++ turns the escape into a real tab, a control character that JSON forbids
    // inside a string. The doubled backslashes reach the reader as single ones and test bad JSON
    // escapes. Texts such as [1] 2 start with a valid value and fail on what follows it.
    for (const char* text : { "", " ", "01", "-", "1.", ".5", "+1", "1e", "0x10", "NaN", "Infinity", "tru", "nul",
                              "[1,]", "[,1]", "{\"a\":1,}", "{a:1}", "{\"a\" 1}", "'text'", "\"open", "[1] 2", "{} {}",
                              "\"tab\there\"", "\"\\x\"", "\"\\u12\"", "\"\\u12G4\"", "[1 2]", "{\"a\":}" })
        EXPECT_FALSE (parseJson (text).has_value()) << text;
}

TEST (BoundedJson, TextIsValidUtf8WithItsEscapesDecoded)
{
    EXPECT_EQ (parseJson ("\"a\\\"b\\\\c\\/d\\n\\t\"")->toString(), juce::String ("a\"b\\c/d\n\t"));
    EXPECT_EQ (parseJson ("\"\\u7a7a\\u95f4\"")->toString(), juce::String::fromUTF8 ("空间"));
    // Two escapes form one character here: 0x3c × 0x400 + 0x3b5 + 0x10000 is U+1F3B5, four bytes
    // in UTF-8.
    EXPECT_EQ (parseJson ("\"\\ud83c\\udfb5\"")->toString(), juce::String::fromUTF8 ("\xf0\x9f\x8e\xb5"));
    // The half pair becomes the replacement character U+FFFD, and the x after it is kept.
    EXPECT_EQ (parseJson ("\"\\ud800x\"")->toString(), juce::String::fromUTF8 ("\xef\xbf\xbdx")); // lone surrogate
    EXPECT_EQ (parseJson ("\"\xe7\xa9\xba\"")->toString(), juce::String::fromUTF8 ("空"));

    // In turn: a byte that never occurs in UTF-8, an overlong form, a sequence cut short, an
    // encoded surrogate and a code point beyond U+10FFFF.
    for (const char* text : { "\"\xff\"", "\"\xc0\xaf\"", "\"\xe7\xa9\"", "\"\xed\xa0\x80\"", "\"\xf5\x80\x80\x80\"" })
        EXPECT_FALSE (parseJson (text).has_value()) << "invalid UTF-8 must be refused";
}

TEST (BoundedJson, ObjectsKeepTheirOrderAndTheLastValueOfARepeatedKey)
{
    const auto v = parseJson ("{\"b\": 1, \"a\": [true, false, null], \"b\": 2, \"\": 5}");
    ASSERT_TRUE (v && v->isObject());
    const auto& properties = v->getDynamicObject()->getProperties();
    ASSERT_EQ (properties.size(), 2);
    EXPECT_EQ (properties.getName (0).toString(), "b");
    // The repeated key keeps its first position but takes the later value.
    EXPECT_EQ ((int) properties.getValueAt (0), 2);
    EXPECT_EQ (properties.getName (1).toString(), "a");
    EXPECT_TRUE ((*v)["a"][0].isBool());
    // A JSON null is present in the array as a void var.
    EXPECT_TRUE ((*v)["a"][2].isVoid());
}

TEST (BoundedJson, SizeAndNestingAreBounded)
{
    const auto nested = [] (int depth) { return std::string ((size_t) depth, '[') + std::string ((size_t) depth, ']'); };
    // The depth limit is inclusive: 64 brackets pass and 65 do not.
    EXPECT_TRUE (parseJson (nested (64), { 1u << 20, 64 }).has_value());
    EXPECT_FALSE (parseJson (nested (65), { 1u << 20, 64 }).has_value());
    // A reader that recursed without a bound could exhaust the stack on this text before finding
    // that nothing is closed.
    EXPECT_FALSE (parseJson (std::string (100000, '['), { 1u << 20, 64 }).has_value());

    const std::string text = "\"" + std::string (100, 'x') + "\"";
    // With its quotes the text has 102 bytes; a limit of 102 accepts it and 101 refuses it.
    EXPECT_TRUE (parseJson (text, { text.size(), 64 }).has_value());
    EXPECT_FALSE (parseJson (text, { text.size() - 1, 64 }).has_value());
}

TEST (BoundedJson, WritesNumbersWithAtMostFifteenDecimals)
{
    struct Row { juce::var value; const char* text; };
    // Digits past the fifteenth decimal are rounded off, so 2/3 ends in 7 and 1.0e-20 becomes 0.0,
    // losing its sign too. NaN and infinity have no JSON form and become null. A whole double
    // keeps its .0, which is what makes it a double again when read.
    const Row rows[] {
        { 3, "3" }, { (juce::int64) 5000000000, "5000000000" }, { 3.0, "3.0" }, { -0.25, "-0.25" },
        { 0.1, "0.1" }, { 2.0 / 3.0, "0.666666666666667" }, { 1.0e-20, "0.0" }, { -1.0e-20, "0.0" },
        { 1.5e300, "1.5e+300" }, { 1234.5678, "1234.5678" }, { std::nan (""), "null" },
        { std::numeric_limits<double>::infinity(), "null" }, { 1.0e-7, "1e-07" }, { 0.000123456789012345678, "0.000123456789012" },
    };
    for (const auto& row : rows)
        EXPECT_EQ (webview::toJsonLine (row.value), row.text);

    // Read back, each number keeps its kind.
    EXPECT_TRUE (parseJson (webview::toJsonLine (3.0).toStdString())->isDouble());
    EXPECT_TRUE (parseJson (webview::toJsonLine (3).toStdString())->isInt());
}

TEST (BoundedJson, WritesOneLineForThePageAndIndentedLinesForStoredText)
{
    auto object = juce::DynamicObject::Ptr (new juce::DynamicObject());
    object->setProperty ("third", 1.0 / 3.0);
    object->setProperty ("count", 3);
    object->setProperty ("none", juce::var());
    // The var refers to the same object rather than a copy, so the property added further down
    // shows in later writes but not in this text.
    const auto text = webview::toJsonLine (juce::var (object.get()));
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));
    EXPECT_TRUE (text.contains ("0.333333333333333")) << text;
    EXPECT_FALSE (text.contains ("0.3333333333333333")) << text;
    EXPECT_TRUE (text.contains ("\"count\": 3")) << text;
    EXPECT_TRUE (text.contains ("\"none\": null")) << text;

    object->setProperty ("text", juce::String::fromUTF8 ("\"quoted\"\n\x01空"));
    const auto stored = webview::toJson (juce::var (object.get()), false);
    EXPECT_TRUE (stored.contains ("\r\n  \"count\": 3,")) << stored;
    for (const auto& form : { text, stored })
    {
        // The comparison with text only picks the layout, one line on the first pass and indented
        // on the second. The object is written anew each time, now with the quotes, line break and
        // control character that must be escaped.
        const auto back = parseJson (webview::toJson (juce::var (object.get()), form == text).toStdString());
        ASSERT_TRUE (back.has_value());
        EXPECT_EQ ((*back)["text"].toString(), juce::String::fromUTF8 ("\"quoted\"\n\x01空"));
    }
}

TEST (BoundedJson, MutatedMessagesNeitherCrashNorChangeWhenReadBack)
{
    // Whatever the reader accepts must survive a write and a second read unchanged.
    const std::string seed = R"({"eventId":"__juce__invoke","payload":{"name":"varnel","params":["patch",)"
                             R"({"values":{"decay":2.5,"mix":-1e-3,"size":100},"mode":3,"bypass":false,"t":"\u7a7a\"\\"}],"resultId":42}})";
    const char alphabet[] = "{}[]\":,\\.-+eE0123456789tfnulrsa \x01\x7f\xc3\xa9\xe7\xa9\xba\xff";
    // The fixed seed makes every run produce the same messages, so a failure can be repeated.
    juce::Random random (20260910);
    int accepted = 0;

    for (int round = 0; round < 5000; ++round)
    {
        auto text = seed;
        for (int edits = 1 + random.nextInt (4); --edits >= 0;)
        {
            const auto at = (std::size_t) random.nextInt ((int) text.size());
            // The subtraction leaves out the literal's closing zero byte.
            const auto c = alphabet[random.nextInt ((int) sizeof (alphabet) - 1)];
            switch (random.nextInt (4))
            {
                case 0: text[at] = c; break;
                case 1: text.insert (at, 1, c); break;
                case 2: text.erase (at, 1); break;
                default: text.resize (at); break;
            }
        }

        if (const auto value = parseJson (text))
        {
            ++accepted;
            const auto written = webview::toJsonLine (*value);
            const auto again = parseJson (written.toStdString());
            ASSERT_TRUE (again.has_value()) << text;
            // The written texts are compared, not the values, because the first write may round a
            // number or turn infinity into null. From then on nothing may change.
            EXPECT_EQ (webview::toJsonLine (*again), written) << text;
        }
    }

    // If nearly all messages were refused, the checks in the loop would hardly run and the test
    // would pass without showing anything.
    EXPECT_GT (accepted, 100);
}
