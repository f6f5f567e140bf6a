#pragma once

// The wire format between the plug-in and its browser helper process. Both sides
// include this header; it uses the standard library only, because the helper links
// GTK and WebKit and nothing of the plug-in.
//
// Every message is one frame: a 16-byte header of four little-endian 32-bit words
// (kind, id, text length, body length), then the text, then the body. The text holds
// short strings (a URL, a path, a MIME type); the body holds data (a script, a
// resource's bytes, a message from the page).

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace webview::protocol
{
    enum class Kind : uint32_t
    {
        // plug-in -> helper
        setup = 1,         // body: the script run at the start of every document
        load = 2,          // text: URL to open
        evaluate = 3,      // id: answer id (0: no answer wanted), body: script
        resourceReply = 4, // id: request id, text: MIME type (empty: not found), body: bytes
        policyReply = 5,   // id: request id, text: "1" to allow the navigation, else refused
        quit = 6,

        // helper -> plug-in
        ready = 101,            // id: X window of the plug to embed
        pageMessage = 102,      // body: text the page posted
        resourceRequest = 103,  // id: request id, text: path and query under the page root
        policyRequest = 104,    // id: request id, text: URL the view is about to open
        loaded = 105,           // text: URL that finished loading
        evaluateResult = 106,   // id: answer id, text: "ok" or "error", body: JSON result or error text
    };

    constexpr std::size_t headerSize = 16;
    constexpr uint32_t maxTextBytes = 64u * 1024u;
    constexpr uint32_t maxBodyBytes = 64u * 1024u * 1024u;

    /** The largest message the page may post; larger ones are dropped by both sides. */
    constexpr uint32_t maxPageMessageBytes = 8u * 1024u * 1024u;

    struct Frame
    {
        Kind kind {};
        uint32_t id = 0;
        std::string text;
        std::string body;
    };

    inline void putWord (std::string& out, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            out.push_back ((char) ((v >> (8 * i)) & 0xffu));
    }

    inline uint32_t getWord (const char* p)
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= (uint32_t) (unsigned char) p[i] << (8 * i);
        return v;
    }

    inline std::string encode (Kind kind, uint32_t id, std::string_view text = {}, std::string_view body = {})
    {
        std::string out;
        out.reserve (headerSize + text.size() + body.size());
        putWord (out, (uint32_t) kind);
        putWord (out, id);
        putWord (out, (uint32_t) text.size());
        putWord (out, (uint32_t) body.size());
        out.append (text);
        out.append (body);
        return out;
    }

    /** Cuts frames out of a byte stream. A header announcing more than the limits
        means the stream can no longer be trusted: the decoder fails for good. */
    class Decoder
    {
    public:
        void append (const char* data, std::size_t size) { buffer.append (data, size); }

        std::optional<Frame> next()
        {
            if (broken || buffer.size() - consumed < headerSize)
                return std::nullopt;

            const char* p = buffer.data() + consumed;
            const auto textLength = getWord (p + 8);
            const auto bodyLength = getWord (p + 12);

            if (textLength > maxTextBytes || bodyLength > maxBodyBytes)
            {
                broken = true;
                return std::nullopt;
            }

            const std::size_t total = headerSize + textLength + bodyLength;
            if (buffer.size() - consumed < total)
                return std::nullopt;

            Frame frame;
            frame.kind = (Kind) getWord (p);
            frame.id = getWord (p + 4);
            frame.text.assign (p + headerSize, textLength);
            frame.body.assign (p + headerSize + textLength, bodyLength);
            consumed += total;

            if (consumed == buffer.size())
            {
                buffer.clear();
                consumed = 0;
            }
            else if (consumed > (1u << 20))
            {
                buffer.erase (0, consumed);
                consumed = 0;
            }

            return frame;
        }

        bool isBroken() const noexcept { return broken; }

    private:
        std::string buffer;
        std::size_t consumed = 0;
        bool broken = false;
    };
}
