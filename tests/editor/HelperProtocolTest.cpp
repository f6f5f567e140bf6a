/*
 * Feeds encoded frames to the stream decoder in pieces of different sizes, then feeds it headers
 * whose lengths exceed the limits. The first test expects identical frames however the bytes are
 * cut, the second a decoder that stays broken.
 */
#include <webview/HelperProtocol.h>

#include <gtest/gtest.h>

namespace protocol = webview::protocol;

TEST (HelperProtocol, FramesSurviveAnySplitOfTheStream)
{
    // The body's length of 12 is given explicitly, 7 bytes of JSON, a zero byte and 4 more,
    // because a plain C string would end at the zero.
    const auto stream = protocol::encode (protocol::Kind::resourceRequest, 7, "/studio.html")
                      + protocol::encode (protocol::Kind::pageMessage, 0, {}, std::string ("{\"a\":1}\0tail", 12))
                      + protocol::encode (protocol::Kind::quit, 0);

    for (std::size_t chunk : { 1u, 3u, 16u, 1000u })
    {
        protocol::Decoder decoder;
        std::vector<protocol::Frame> frames;
        for (std::size_t at = 0; at < stream.size(); at += chunk)
        {
            decoder.append (stream.data() + at, std::min (chunk, stream.size() - at));
            // One append can complete several frames or none, so the decoder is drained each time.
            while (auto frame = decoder.next())
                frames.push_back (*frame);
        }

        ASSERT_EQ (frames.size(), 3u) << chunk;
        EXPECT_EQ (frames[0].kind, protocol::Kind::resourceRequest);
        EXPECT_EQ (frames[0].id, 7u);
        EXPECT_EQ (frames[0].text, "/studio.html");
        EXPECT_EQ (frames[1].body, std::string ("{\"a\":1}\0tail", 12));
        EXPECT_EQ (frames[2].kind, protocol::Kind::quit);
        EXPECT_FALSE (decoder.isBroken());
    }
}

TEST (HelperProtocol, AHeaderBeyondTheLimitsBreaksTheStreamForGood)
{
    // One length is a single byte over its limit while the other is zero, so each limit is tested
    // alone.
    for (auto [text, body] : { std::pair { protocol::maxTextBytes + 1, 0u }, std::pair { 0u, protocol::maxBodyBytes + 1 } })
    {
        std::string header;
        protocol::putWord (header, (uint32_t) protocol::Kind::pageMessage);
        protocol::putWord (header, 0);
        protocol::putWord (header, text);
        protocol::putWord (header, body);

        protocol::Decoder decoder;
        decoder.append (header.data(), header.size());
        // The header alone is enough for the refusal; no payload has been sent.
        EXPECT_FALSE (decoder.next().has_value());
        EXPECT_TRUE (decoder.isBroken());

        const auto valid = protocol::encode (protocol::Kind::quit, 0);
        decoder.append (valid.data(), valid.size());
        EXPECT_FALSE (decoder.next().has_value());
    }
}
