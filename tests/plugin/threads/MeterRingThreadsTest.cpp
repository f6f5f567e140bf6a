// The meter ring across threads, as the audio thread and the editor's timer use it.
// A program of its own with nothing but the ring, so it builds in seconds under
// ThreadSanitizer.
#include <MeterCapture.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <thread>

namespace
{
    /** Every field derived from the frame's number, so a torn or stale slot shows. */
    MeterFrame numberedFrame (uint32_t n)
    {
        MeterFrame frame;
        const auto base = (float) (n % 100000);
        for (int k = 0; k < 4; ++k)
        {
            frame.dry[k] = base + (float) k;
            frame.wet[k] = base + (float) (4 + k);
            frame.peaks[k] = base + (float) (8 + k);
        }
        frame.dryRms = base + 12.0f;
        frame.wetRms = base + 13.0f;
        frame.peak = base + 14.0f;
        frame.pan = base + 15.0f;
        frame.wetPan = base + 16.0f;
        frame.correlation = base + 17.0f;
        frame.duration = (double) n;
        return frame;
    }

    bool isIntact (const MeterFrame& frame, uint32_t n)
    {
        const auto expected = numberedFrame (n);
        return std::memcmp (&frame, &expected, sizeof frame) == 0;
    }
}

TEST (MeterRingThreads, EveryFrameArrivesOnceInOrderAndIntact)
{
    constexpr uint32_t frameCount = 500000;
    MeterRing ring;
    ring.clear();

    std::atomic<bool> writerDone { false };
    uint32_t dropped = 0;

    // The writer offers each frame until the ring takes it, so none is lost; every
    // refusal is a full ring that the reader has not released yet.
    std::thread writer ([&] {
        for (uint32_t n = 0; n < frameCount; ++n)
            while (! ring.push (numberedFrame (n)))
            {
                ++dropped;
                std::this_thread::yield();
            }
        writerDone = true;
    });

    uint32_t received = 0, wrong = 0, firstWrong = 0;
    MeterFrame frame;
    while (received < frameCount)
    {
        if (! ring.pop (frame))
        {
            std::this_thread::yield();
            continue;
        }

        if (! isIntact (frame, received) && wrong++ == 0)
            firstWrong = received;
        ++received;
    }

    writer.join();
    EXPECT_TRUE (writerDone);
    EXPECT_EQ (wrong, 0u) << "first frame out of order or torn: " << firstWrong;
    EXPECT_FALSE (ring.pop (frame)) << "a frame arrived twice";
    std::printf ("%u frames, %u refusals of a full ring\n", frameCount, dropped);
}
