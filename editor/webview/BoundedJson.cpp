/*
 * Converts between JSON text and juce::var in both directions. Reading goes through parseJson,
 * which checks the size and then runs a recursive descent parser over the text; a failure at any
 * level comes back as nullopt and ends the whole read, so no partial value gets out. Writing goes
 * through one recursive function that appends UTF-8 to a std::string, with the public functions as
 * thin wrappers around it. The two sides agree on number kinds: a finite double is written with a
 * point or an exponent, so the reader makes it a double again.
 */
#include "BoundedJson.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace webview
{
    namespace
    {
        // Parser with a single cursor, pos, that moves forward through text it does not own, so
        // the text must outlive the reader. Each read function starts with pos on the first
        // character of its item and on success leaves it just behind the last. After a failure pos
        // has no useful place, since the callers give up as well.
        class Reader
        {
        public:
            Reader (std::string_view textToRead, int depthLimit) : text (textToRead), maxDepth (depthLimit) {}

            std::optional<juce::var> readDocument()
            {
                skipWhitespace();
                auto value = readValue (0);
                if (! value)
                    return std::nullopt;
                skipWhitespace();
                // Checked after the trailing blanks: "1 " is accepted, "1 2" is not.
                if (pos != text.size())
                    return std::nullopt;
                return value;
            }

        private:
            std::string_view text;
            std::size_t pos = 0;
            int maxDepth;

            bool atEnd() const noexcept { return pos >= text.size(); }
            // The end reads as '\0', which matches no character the grammar looks for, so callers
            // need no separate end test. A real zero byte in the text is refused in the same way.
            char peek() const noexcept { return atEnd() ? '\0' : text[pos]; }

            void skipWhitespace() noexcept
            {
                while (! atEnd() && (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\n' || text[pos] == '\r'))
                    ++pos;
            }

            bool consumeWord (std::string_view word) noexcept
            {
                // substr shortens itself near the end, so a cut-off "tru" simply compares unequal.
                // It needs pos to be no greater than the size.
                if (text.substr (pos, word.size()) != word)
                    return false;
                pos += word.size();
                return true;
            }

            // Chooses the reader by the first character. The depth is the number of containers
            // around this value; only objects and arrays add one, so with a limit of 64 the 64th
            // nested array is read and the 65th refused. A character that starts nothing known
            // ends in readNumber, which fails at its first digit test.
            std::optional<juce::var> readValue (int depth)
            {
                switch (peek())
                {
                    case '{': return readObject (depth + 1);
                    case '[': return readArray (depth + 1);
                    case '"':
                    {
                        std::string s;
                        if (! readString (s))
                            return std::nullopt;
                        return juce::var (juce::String::fromUTF8 (s.data(), (int) s.size()));
                    }
                    case 't': if (consumeWord ("true"))  return juce::var (true);  return std::nullopt;
                    case 'f': if (consumeWord ("false")) return juce::var (false); return std::nullopt;
                    case 'n': if (consumeWord ("null"))  return juce::var();       return std::nullopt;
                    default:  return readNumber();
                }
            }

            std::optional<juce::var> readObject (int depth)
            {
                // Tested before anything is consumed or allocated; this is what bounds the
                // recursion through readValue.
                if (depth > maxDepth)
                    return std::nullopt;

                ++pos; // '{'
                // The counted pointer frees the half-filled object on the early returns below. On
                // success the returned var holds its own reference.
                auto object = juce::DynamicObject::Ptr (new juce::DynamicObject());
                skipWhitespace();

                // An empty object is handled apart because the loop insists on a key. That also
                // refuses {"a":1,}, where a brace follows the comma.
                if (peek() == '}')
                {
                    ++pos;
                    return juce::var (object.get());
                }

                for (;;)
                {
                    skipWhitespace();
                    std::string key;
                    if (peek() != '"' || ! readString (key))
                        return std::nullopt;
                    skipWhitespace();
                    if (peek() != ':')
                        return std::nullopt;
                    ++pos;
                    skipWhitespace();
                    auto value = readValue (depth);
                    if (! value)
                        return std::nullopt;
                    // The value has been parsed by now, so a mistake inside it still refuses the
                    // text even when the property itself is dropped.
                    if (! key.empty())
                        object->setProperty (juce::Identifier (juce::String::fromUTF8 (key.data(), (int) key.size())), *value);
                    skipWhitespace();
                    // The cursor moves on before the character is judged. At the end of the text
                    // this takes pos past the size, which does no harm because '\0' is neither
                    // accepted character and the function returns at once.
                    const auto c = peek();
                    ++pos;
                    if (c == '}')
                        return juce::var (object.get());
                    if (c != ',')
                        return std::nullopt;
                }
            }

            std::optional<juce::var> readArray (int depth)
            {
                if (depth > maxDepth)
                    return std::nullopt;

                ++pos; // '['
                juce::Array<juce::var> items;
                skipWhitespace();

                // Only a bracket right after the opening one makes an empty array. In [1,] the
                // bracket comes where a value is due, so readValue refuses it.
                if (peek() == ']')
                {
                    ++pos;
                    return juce::var (items);
                }

                for (;;)
                {
                    skipWhitespace();
                    auto value = readValue (depth);
                    if (! value)
                        return std::nullopt;
                    items.add (*value);
                    skipWhitespace();
                    const auto c = peek();
                    ++pos;
                    if (c == ']')
                        return juce::var (items);
                    if (c != ',')
                        return std::nullopt;
                }
            }

            // Encodes one code point in one to four bytes: the lead byte carries the length and
            // the top bits, each later byte six more bits. 0x20ac becomes e2 82 ac. Surrogates are
            // not tested here; the caller must have combined or replaced them.
            static void appendUtf8 (std::string& out, uint32_t cp)
            {
                if (cp < 0x80)
                {
                    out += (char) cp;
                }
                else if (cp < 0x800)
                {
                    out += (char) (0xc0 | (cp >> 6));
                    out += (char) (0x80 | (cp & 0x3f));
                }
                else if (cp < 0x10000)
                {
                    out += (char) (0xe0 | (cp >> 12));
                    out += (char) (0x80 | ((cp >> 6) & 0x3f));
                    out += (char) (0x80 | (cp & 0x3f));
                }
                else
                {
                    out += (char) (0xf0 | (cp >> 18));
                    out += (char) (0x80 | ((cp >> 12) & 0x3f));
                    out += (char) (0x80 | ((cp >> 6) & 0x3f));
                    out += (char) (0x80 | (cp & 0x3f));
                }
            }

            // Reads exactly four hex digits, in either case, shifting the result by four bits for
            // each. The length is tested first, so the loop can index the text directly. A bad
            // digit leaves pos in the middle of the group.
            bool readHex4 (uint32_t& result) noexcept
            {
                if (pos + 4 > text.size())
                    return false;
                result = 0;
                for (int i = 0; i < 4; ++i)
                {
                    const auto c = text[pos++];
                    const int digit = (c >= '0' && c <= '9') ? c - '0'
                                    : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                                    : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
                    if (digit < 0)
                        return false;
                    result = (result << 4) | (uint32_t) digit;
                }
                return true;
            }

            // Copies one well-formed UTF-8 sequence starting at pos (its lead byte >= 0x80).
            bool copyUtf8Sequence (std::string& out) noexcept
            {
                const auto lead = (unsigned char) text[pos];
                int extra = 0;
                uint32_t cp = 0;
                // The lead byte gives the number of bytes to follow and the first bits of the code
                // point. 80 to bf are continuation bytes, c0 and c1 could only start overlong
                // forms, and f5 upwards would lie beyond 0x10ffff, so these start nothing.
                if (lead >= 0xc2 && lead <= 0xdf)      { extra = 1; cp = lead & 0x1f; }
                else if (lead >= 0xe0 && lead <= 0xef) { extra = 2; cp = lead & 0x0f; }
                else if (lead >= 0xf0 && lead <= 0xf4) { extra = 3; cp = lead & 0x07; }
                else return false;

                // The last byte of the sequence sits at pos + extra, which must still be inside
                // the text.
                if (pos + (std::size_t) extra >= text.size())
                    return false;

                for (int i = 1; i <= extra; ++i)
                {
                    const auto c = (unsigned char) text[pos + (std::size_t) i];
                    if ((c & 0xc0) != 0x80)
                        return false;
                    cp = (cp << 6) | (c & 0x3f);
                }

                // The lead ranges alone do not settle these cases: e0 80 80 decodes to 0, which is
                // overlong, and f4 90 80 80 to 0x110000, which is too large. Two-byte forms need
                // no test, because a lead of c2 already means at least 0x80.
                const bool overlong = (extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000);
                if (overlong || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff))
                    return false;

                // Nothing is appended and pos stays put until the whole sequence has passed, and
                // then the original bytes are copied without encoding them again.
                out.append (text.data() + pos, (std::size_t) extra + 1);
                pos += (std::size_t) extra + 1;
                return true;
            }

            // Decodes a string into out, starting on the opening quote and ending behind the
            // closing one. The caller must have seen the opening quote, as it is skipped without a
            // test. Text that ends before the closing quote is a failure.
            bool readString (std::string& out)
            {
                ++pos; // opening quote
                for (;;)
                {
                    if (atEnd())
                        return false;

                    // Unsigned, so that bytes from 0x80 up are not negative and taken for control
                    // characters below.
                    const auto c = (unsigned char) text[pos];

                    if (c == '"')
                    {
                        ++pos;
                        return true;
                    }

                    if (c < 0x20)
                        return false;

                    if (c >= 0x80)
                    {
                        // Called before pos moves, because the copy reads the lead byte itself and
                        // advances over the whole sequence.
                        if (! copyUtf8Sequence (out))
                            return false;
                        continue;
                    }

                    ++pos;
                    if (c != '\\')
                    {
                        out += (char) c;
                        continue;
                    }

                    if (atEnd())
                        return false;

                    switch (text[pos++])
                    {
                        case '"':  out += '"';  break;
                        case '\\': out += '\\'; break;
                        case '/':  out += '/';  break;
                        case 'b':  out += '\b'; break;
                        case 'f':  out += '\f'; break;
                        case 'n':  out += '\n'; break;
                        case 'r':  out += '\r'; break;
                        case 't':  out += '\t'; break;
                        case 'u':
                        {
                            uint32_t unit = 0;
                            if (! readHex4 (unit))
                                return false;

                            // A lone surrogate (which the page's own serialiser may emit)
                            // has no UTF-8 form: it becomes the replacement character.
                            if (unit >= 0xd800 && unit <= 0xdbff && text.substr (pos, 2) == "\\u")
                            {
                                // A high surrogate followed by another escape may be half of a
                                // pair. The place is kept in case the second escape turns out to
                                // be something else.
                                const auto save = pos;
                                pos += 2;
                                uint32_t low = 0;
                                if (! readHex4 (low))
                                    return false;
                                if (low >= 0xdc00 && low <= 0xdfff)
                                {
                                    // Each half carries ten bits above 0x10000. For d83d and de00
                                    // that is 0x10000 + 0xf400 + 0x200 = 0x1f600, written as one
                                    // four-byte sequence.
                                    appendUtf8 (out, 0x10000 + ((unit - 0xd800) << 10) + (low - 0xdc00));
                                    break;
                                }
                                pos = save;
                            }

                            appendUtf8 (out, (unit >= 0xd800 && unit <= 0xdfff) ? 0xfffd : unit);
                            break;
                        }
                        default:
                            return false;
                    }
                }
            }

            // Walks the JSON number grammar by hand first and converts afterwards, so the
            // conversion functions only see text of the right form. The walk also records whether
            // there was a fraction or an exponent, which decides the kind of the result.
            std::optional<juce::var> readNumber()
            {
                const auto start = pos;
                bool negative = false;

                if (peek() == '-')
                {
                    negative = true;
                    ++pos;
                }

                const auto digitsStart = pos;
                // A zero ends the integer part at once. In 012 the rest, "12", is left for the
                // caller, which expects a comma, a bracket or the end and refuses it.
                if (peek() == '0')
                {
                    ++pos;
                }
                else if (peek() >= '1' && peek() <= '9')
                {
                    while (peek() >= '0' && peek() <= '9')
                        ++pos;
                }
                else
                {
                    return std::nullopt;
                }
                const auto digitsEnd = pos;

                bool isDecimal = false;
                if (peek() == '.')
                {
                    isDecimal = true;
                    ++pos;
                    // At least one digit must follow the point, so "1." is refused, as is "1e" by
                    // the same test further down.
                    if (! (peek() >= '0' && peek() <= '9'))
                        return std::nullopt;
                    while (peek() >= '0' && peek() <= '9')
                        ++pos;
                }

                // Starts as true because a literal with no exponent can be out of range only by
                // being too large, as with 400 digits in a row.
                bool exponentPositive = true;
                if (peek() == 'e' || peek() == 'E')
                {
                    isDecimal = true;
                    ++pos;
                    if (peek() == '+' || peek() == '-')
                        exponentPositive = (text[pos++] == '+');
                    if (! (peek() >= '0' && peek() <= '9'))
                        return std::nullopt;
                    while (peek() >= '0' && peek() <= '9')
                        ++pos;
                }

                if (! isDecimal)
                {
                    // Magnitudes up to 2^63 are exact; the sign decides the 64-bit limit.
                    uint64_t magnitude = 0;
                    // The sign is left out of the conversion so that 2^63, which has no positive
                    // 64-bit form, still fits the unsigned type on its way to becoming the lowest
                    // integer.
                    const auto [end, error] = std::from_chars (text.data() + digitsStart, text.data() + digitsEnd, magnitude);
                    juce::ignoreUnused (end);

                    if (error == std::errc())
                    {
                        constexpr auto int64Max = (uint64_t) std::numeric_limits<int64_t>::max();
                        if (! negative && magnitude <= int64Max)
                        {
                            const auto v = (int64_t) magnitude;
                            // The smallest kind that holds the value is used: 2147483647 stays an
                            // int, 2147483648 becomes a 64-bit one.
                            return v <= std::numeric_limits<int>::max() ? juce::var ((int) v) : juce::var ((juce::int64) v);
                        }
                        if (negative && magnitude <= int64Max + 1)
                        {
                            // The lowest value is named directly, since 2^63 cannot be cast to
                            // int64_t and then negated. For the same reason the limit for negative
                            // numbers is one higher. "-0" comes out as the int 0, without its
                            // sign.
                            const auto v = magnitude == int64Max + 1 ? std::numeric_limits<int64_t>::min() : -(int64_t) magnitude;
                            return v >= std::numeric_limits<int>::min() ? juce::var ((int) v) : juce::var ((juce::int64) v);
                        }
                    }
                    // Too large for any integer kind: it travels on as a double.
                }

                double value = 0.0;
                // Starts at the sign this time, which from_chars accepts when it is a minus. It
                // takes no notice of the locale, so the point is a point on every system.
                const auto [end, error] = std::from_chars (text.data() + start, text.data() + pos, value);
                juce::ignoreUnused (end);

                // from_chars reports too large and too small alike and leaves value untouched, so
                // the case is worked out from the text: 1e999 becomes infinity, 1e-999 becomes 0
                // and -1e999 minus infinity.
                if (error == std::errc::result_out_of_range)
                {
                    // Zero stays zero whatever its exponent, so 0e999 must not become infinity.
                    // The scan stops at the exponent, whose digits say nothing about the mantissa.
                    bool mantissaIsZero = true;
                    for (auto i = digitsStart; i < pos && text[i] != 'e' && text[i] != 'E'; ++i)
                        if (text[i] >= '1' && text[i] <= '9')
                            mantissaIsZero = false;

                    const bool overflow = exponentPositive && ! mantissaIsZero;
                    value = overflow ? std::numeric_limits<double>::infinity() : 0.0;
                    if (negative)
                        value = -value;
                }
                else if (error != std::errc())
                {
                    return std::nullopt;
                }

                return juce::var (value);
            }
        };
    }

    std::optional<juce::var> parseJson (std::string_view text, const JsonLimits& limits)
    {
        // Compared before the first character is looked at; a text of exactly maxBytes is still
        // read.
        if (text.size() > limits.maxBytes)
            return std::nullopt;
        return Reader (text, limits.maxDepth).readDocument();
    }

    namespace
    {
        constexpr int maxDecimalPlaces = 15;

        // Appends the shortest text that reads back as the same double, unless that has more than
        // maxDecimalPlaces places; then it rounds to that many and trims the zeros. The result
        // always shows a point or an exponent, except for null.
        void writeDouble (std::string& out, double d)
        {
            if (! std::isfinite (d))
            {
                out += "null";
                return;
            }

            // All in fixed buffers: a frame event writes thousands of numbers.
            char buffer[64];
            // The shortest form of a double takes at most 24 characters, so the buffer cannot
            // overflow. No terminator is written, hence the explicit end.
            const auto* end = std::to_chars (buffer, buffer + sizeof (buffer), d).ptr;
            const std::string_view shortest (buffer, (size_t) (end - buffer));

            // Decimal places of the shortest form: its fraction digits less its exponent.
            // One pass over the digits finds the point and the exponent.
            const char* point = nullptr;
            // Staying at end means that there is no exponent; both the fraction length and the
            // last branch depend on it.
            const char* e = end;
            for (const char* c = buffer; c < end; ++c)
            {
                if (*c == '.')
                    point = c;
                else if (*c == 'e' || *c == 'E')
                {
                    e = c;
                    break;
                }
            }

            const int fraction = point != nullptr ? (int) (e - point - 1) : 0;
            int exponent = 0;
            if (e != end)
            {
                // from_chars accepts a minus but not a plus, so the plus of "1e+20" is stepped
                // over.
                const auto* digits = e + 1;
                if (*digits == '+')
                    ++digits;
                std::from_chars (digits, end, exponent);
            }

            // 1.5e-07 has 1 + 7 = 8 places and goes out as it is. 0.30000000000000004 has 17, is
            // rounded to 0.300000000000000 and ends up as 0.3.
            if (fraction - exponent > maxDecimalPlaces)
            {
                // Room for the largest double in fixed form: a sign, 309 digits, the point and 15
                // places make 326 characters.
                char fixed[400];
                auto* fixedEnd = std::to_chars (fixed, fixed + sizeof (fixed) - 1, d, std::chars_format::fixed, maxDecimalPlaces).ptr;
                // Fixed form with 15 places always has a point, so the trimming stops there at the
                // latest. The next step puts one zero back behind a bare point.
                while (fixedEnd[-1] == '0')
                    --fixedEnd;
                if (fixedEnd[-1] == '.')
                    *fixedEnd++ = '0';
                const std::string_view rounded (fixed, (size_t) (fixedEnd - fixed));
                // Rounding can wipe out a tiny negative number: -1e-20 would leave "-0.0", and its
                // sign is dropped. A true negative zero takes the other branch and keeps its sign.
                out += rounded == "-0.0" ? std::string_view ("0.0") : rounded;
            }
            else
            {
                out += shortest;
                // 3.0 has the shortest form "3", which would read back as an int; the suffix keeps
                // it a double. With an exponent, as in 1e+20, that is already clear.
                if (point == nullptr && e == end)
                    out += ".0";
            }
        }

        // Writes the text between quotes and escapes only quotes, backslashes and bytes below
        // 0x20. Bytes from 0x80 up pass through as they are, so the text must already be UTF-8.
        void writeString (std::string& out, std::string_view text)
        {
            out += '"';
            const char* p = text.data();
            const char* const end = p + text.size();
            while (p < end)
            {
                // Runs of bytes that need no escape go out in one piece.
                const char* run = p;
                // Without the unsigned cast, the bytes of non-ASCII characters could count as
                // negative and be escaped one by one.
                while (p < end && (unsigned char) *p >= 0x20 && *p != '"' && *p != '\\')
                    ++p;
                out.append (run, (size_t) (p - run));

                if (p == end)
                    break;
                const auto c = (unsigned char) *p++;

                switch (c)
                {
                    case '"':  out += "\\\""; break;
                    case '\\': out += "\\\\"; break;
                    case '\n': out += "\\n"; break;
                    case '\r': out += "\\r"; break;
                    case '\t': out += "\\t"; break;
                    default:
                    {
                        char escaped[8];
                        std::snprintf (escaped, sizeof (escaped), "\\u%04x", c);
                        out += escaped;
                    }
                }
            }
            out += '"';
        }

        // Appends one value and calls itself for the items of containers. indent is the level of
        // the line the value starts on: items go one level deeper, and the closing bracket returns
        // to it.
        void write (std::string& out, const juce::var& v, bool oneLine, int indent)
        {
            const auto newLine = [&] (int level)
            {
                if (oneLine)
                    return;
                out += "\r\n";
                out.append ((std::size_t) level * 2, ' ');
            };

            if (v.isString())
            {
                // Held in a local because the raw pointer refers to this string's own storage,
                // which must last until writeString returns.
                const auto text = v.toString();
                writeString (out, { text.toRawUTF8(), text.getNumBytesAsUTF8() });
            }
            else if (v.isBool())
                out += (bool) v ? "true" : "false";
            else if (v.isInt() || v.isInt64())
                out += std::to_string ((juce::int64) v);
            else if (v.isDouble())
                writeDouble (out, (double) v);
            else if (auto* array = v.getArray())
            {
                out += '[';
                for (int i = 0; i < array->size(); ++i)
                {
                    // The blank after the comma is for the one-line form only; in the other a line
                    // break follows.
                    if (i > 0)
                        out += oneLine ? ", " : ",";
                    newLine (indent + 1);
                    write (out, array->getReference (i), oneLine, indent + 1);
                }
                // Skipped for an empty array, which is "[]" in both forms.
                if (! array->isEmpty())
                    newLine (indent);
                out += ']';
            }
            else if (auto* object = v.getDynamicObject())
            {
                const auto& properties = object->getProperties();
                out += '{';
                for (int i = 0; i < properties.size(); ++i)
                {
                    if (i > 0)
                        out += oneLine ? ", " : ",";
                    newLine (indent + 1);
                    const juce::String name = properties.getName (i).toString(); // a copy: getName gives a temporary
                    writeString (out, { name.toRawUTF8(), name.getNumBytesAsUTF8() });
                    out += ": ";
                    write (out, properties.getValueAt (i), oneLine, indent + 1);
                }
                if (! properties.isEmpty())
                    newLine (indent);
                out += '}';
            }
            else
            {
                out += "null"; // void, undefined, methods and binary data have no JSON form
            }
        }
    }

    juce::String toJson (const juce::var& value, bool allOnOneLine)
    {
        std::string out;
        write (out, value, allOnOneLine, 0);
        // The length is passed along, since the conversion would otherwise depend on a terminator.
        return juce::String::fromUTF8 (out.data(), (int) out.size());
    }

    void appendJson (std::string& out, const juce::var& value, bool allOnOneLine)
    {
        write (out, value, allOnOneLine, 0);
    }

    void appendJsonString (std::string& out, std::string_view utf8)
    {
        writeString (out, utf8);
    }
}
