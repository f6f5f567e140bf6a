/*
 * Feeds known signals into MeterCapture sample by sample and checks the frames that come out: band
 * levels, balance, correlation, peaks and durations. Samples gather into frames of 512, finished
 * frames queue in a ring, and pop takes the oldest first. The ring holds at most 127 unread
 * frames; later ones are lost until a slot is freed. The last test goes through EngineHost
 * instead, to check that the host feeds the capture only while it is enabled.
 */
#include <EngineHost.h>
#include <MeterCapture.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace
{
    constexpr double pi = 3.14159265358979323846;

    // One sample of each of the six signals, in the argument order of addSample.
    struct Signals
    {
        float dryLeft, dryRight, wetLeft, wetRight, outLeft, outRight;
    };

    /** Feeds `frames` whole frames of the signals given per sample index and returns what the ring holds. */
    std::vector<MeterFrame> capture (MeterCapture& meters, int frames, const std::function<Signals (int)>& signals)
    {
        for (int i = 0; i < frames * MeterCapture::frameLength; ++i)
        {
            const auto s = signals (i);
            meters.addSample (s.dryLeft, s.dryRight, s.wetLeft, s.wetRight, s.outLeft, s.outRight);
        }

        std::vector<MeterFrame> taken;
        // Reading starts only after the whole feed, so `frames` has to stay within the 127 that
        // the ring can hold.
        for (MeterFrame frame; meters.getRing().pop (frame);)
            taken.push_back (frame);
        return taken;
    }

    float sine (double hz, int i, double rate = 48000.0) { return (float) std::sin (2.0 * pi * hz * i / rate); }
}

TEST (MeterCapture, BandLevelsOfASineInEachBand)
{
    // Levels once the band filters have settled; the 100 Hz frame levels move with
    // where the 512 samples fall in the sine's period.
    struct Case { double hz; float dry[4]; float tolerance[4]; };
    // The bands overlap, so levels fall off gradually: 700 Hz gives 0.496 in band 1 and still
    // about 0.23 on either side. The sine's RMS before the split is 0.707.
    const Case cases[] {
        { 100.0, { 0.63f, 0.23f, 0.04f, 0.01f }, { 0.05f, 0.015f, 0.006f, 0.003f } },
        { 700.0, { 0.23f, 0.496f, 0.224f, 0.07f }, { 0.01f, 0.01f, 0.01f, 0.01f } },
        { 2500.0, { 0.068f, 0.287f, 0.396f, 0.225f }, { 0.01f, 0.01f, 0.01f, 0.01f } },
        { 10000.0, { 0.018f, 0.087f, 0.24f, 0.45f }, { 0.01f, 0.01f, 0.01f, 0.01f } },
    };

    for (const auto& c : cases)
    {
        MeterCapture meters;
        meters.prepare (48000.0);
        const auto frames = capture (meters, 40, [&] (int i) {
            const auto s = sine (c.hz, i);
            return Signals { s, s, 0.5f * s, 0.5f * s, s, s };
        });
        ASSERT_EQ (frames.size(), 40u);

        // The first ten frames, 5120 samples or about 107 ms, are left out while the band filters
        // settle.
        for (size_t f = 10; f < frames.size(); ++f)
        {
            const auto& frame = frames[f];
            for (int k = 0; k < 4; ++k)
            {
                EXPECT_NEAR (frame.dry[k], c.dry[k], c.tolerance[k]) << c.hz << " Hz, band " << k << ", frame " << f;
                EXPECT_NEAR (frame.wet[k], 0.5f * frame.dry[k], 1e-6f) << c.hz << " Hz, band " << k;
            }

            // At 100 Hz a period is 480 samples, so a frame holds about 1.07 periods and its RMS
            // shifts with the phase; hence the wider tolerance.
            EXPECT_NEAR (frame.dryRms, 0.707f, c.hz < 200.0 ? 0.03f : 0.005f) << c.hz;
            EXPECT_NEAR (frame.wetRms, 0.5f * frame.dryRms, 1e-6f) << c.hz;
            EXPECT_NEAR (frame.pan, 0.0f, 1e-6f) << c.hz;
            EXPECT_NEAR (frame.correlation, 1.0f, 1e-6f) << c.hz;
            EXPECT_GT (frame.peak, c.hz < 5000.0 ? 0.99f : 0.9f) << c.hz;
        }
    }
}

TEST (MeterCapture, BalanceAndCorrelation)
{
    struct Case { const char* name; std::function<Signals (int)> signals; float pan, wetPan, correlation; };
    // The wet pair alone decides the correlation: "opposite wet" keeps dry and output identical
    // and still expects -1. Where a wet channel is silent, normalising would divide by zero, and
    // the expected value is 0.
    const Case cases[] {
        { "left only", [] (int i) { const auto s = sine (440, i); return Signals { s, 0, s, 0, s, 0 }; }, -1.0f, -1.0f, 0.0f },
        { "right only", [] (int i) { const auto s = sine (440, i); return Signals { 0, s, 0, s, 0, s }; }, 1.0f, 1.0f, 0.0f },
        { "identical wet", [] (int i) { const auto s = sine (440, i); return Signals { s, s, s, s, s, s }; }, 0.0f, 0.0f, 1.0f },
        { "opposite wet", [] (int i) { const auto s = sine (440, i); return Signals { s, s, s, -s, s, s }; }, 0.0f, 0.0f, -1.0f },
        { "silence", [] (int) { return Signals { 0, 0, 0, 0, 0, 0 }; }, 0.0f, 0.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        MeterCapture meters;
        meters.prepare (48000.0);
        const auto frames = capture (meters, 3, c.signals);
        ASSERT_EQ (frames.size(), 3u) << c.name;

        for (const auto& frame : frames)
        {
            EXPECT_NEAR (frame.pan, c.pan, 1e-6f) << c.name;
            EXPECT_NEAR (frame.wetPan, c.wetPan, 1e-6f) << c.name;
            EXPECT_NEAR (frame.correlation, c.correlation, 1e-6f) << c.name;
            for (const float level : { frame.dryRms, frame.wetRms, frame.dry[0], frame.wet[3] })
                EXPECT_TRUE (std::isfinite (level)) << c.name;
        }
    }
}

TEST (MeterCapture, PeaksAndDurationPerFrame)
{
    for (const double rate : { 48000.0, 44100.0, 192000.0 })
    {
        MeterCapture meters;
        meters.prepare (rate);

        // Frame 0 holds one large sample per signal; frame 1 only small ones, so each
        // frame's peaks are its own.
        const auto frames = capture (meters, 2, [] (int i) {
            // The wet 0.9 is the largest value here but belongs to none of the expected peaks,
            // which are magnitudes of input left and right, then output left and right.
            if (i == 100)
                return Signals { -0.5f, 0.25f, 0.9f, 0.9f, 0.8f, -0.1f };
            const float small = i < 512 ? 0.01f : 0.02f;
            return Signals { small, -small, small, small, small, small };
        });
        ASSERT_EQ (frames.size(), 2u);

        const float expected[2][4] { { 0.5f, 0.25f, 0.8f, 0.1f }, { 0.02f, 0.02f, 0.02f, 0.02f } };
        for (int f = 0; f < 2; ++f)
        {
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ (frames[(size_t) f].peaks[k], expected[f][k]) << "frame " << f << ", peak " << k;
            // Taken from the input alone: frame 0 gives 0.5 although the output reached 0.8.
            EXPECT_EQ (frames[(size_t) f].peak, std::max (expected[f][0], expected[f][1]));
            // A frame is fixed in samples, so it gets shorter as the rate grows: 10.67 ms at 48
            // kHz, 2.67 ms at 192 kHz.
            EXPECT_DOUBLE_EQ (frames[(size_t) f].duration, 512.0 / rate);
        }
    }
}

TEST (MeterCapture, FullRingDropsNewFramesAndKeepsTheUnreadInOrder)
{
    MeterCapture meters;
    meters.prepare (48000.0);

    // Frame k carries (k + 1) / 1000 as its input peak, so every frame is known by it.
    int sample = 0;
    const auto feed = [&] (int frames) {
        for (int i = 0; i < frames * MeterCapture::frameLength; ++i, ++sample)
        {
            // Integer division gives the frame number: sample 512 opens frame 1 and carries 0.002.
            // `sample` lives outside the lambda, so the numbering runs on over later feeds.
            const auto v = (float) (sample / MeterCapture::frameLength + 1) / 1000.0f;
            meters.addSample (v, v, 0, 0, 0, 0);
        }
    };
    const auto frameNumber = [] (const MeterFrame& frame) { return (int) std::lround (frame.peaks[0] * 1000.0f) - 1; };

    feed (130);
    EXPECT_EQ (meters.getRing().numWaiting(), 127);

    MeterFrame frame;
    ASSERT_TRUE (meters.getRing().pop (frame));
    EXPECT_EQ (frameNumber (frame), 0);

    feed (1); // frame 130 finds one free slot
    feed (1); // frame 131 finds the ring full again

    std::vector<int> order;
    while (meters.getRing().pop (frame))
        order.push_back (frameNumber (frame));

    std::vector<int> expected;
    // Frames 127 to 129 of the first feed and frame 131 found no slot, so the list goes from 126
    // straight to 130.
    for (int k = 1; k < 127; ++k)
        expected.push_back (k);
    expected.push_back (130);
    EXPECT_EQ (order, expected);

    meters.getRing().discardWaiting();
    EXPECT_EQ (meters.getRing().numWaiting(), 0);
}

TEST (MeterCapture, EngineHostCapturesOnlyWhileSwitchedOn)
{
    EngineHost host;
    host.prepare (48000.0, 512);
    auto& meters = host.getMeterCapture();

    dsp_engines::EngineParams params;
    params.mix = 0.0f; // output = input, so the output peaks must equal the input peaks

    juce::AudioBuffer<float> buffer (2, 1024);
    const auto render = [&] {
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            buffer.setSample (0, i, 0.5f * sine (300, i));
            buffer.setSample (1, i, 0.25f * sine (300, i));
        }
        host.process (buffer, params, false);
    };

    for (int block = 0; block < 4; ++block)
        render();
    EXPECT_EQ (meters.getRing().numWaiting(), 0);

    meters.setEnabled (true);
    for (int block = 0; block < 4; ++block)
        render();
    // Four blocks of 1024 samples make eight frames of 512.
    EXPECT_EQ (meters.getRing().numWaiting(), 8);

    for (MeterFrame frame; meters.getRing().pop (frame);)
    {
        EXPECT_EQ (frame.peaks[2], frame.peaks[0]);
        EXPECT_EQ (frame.peaks[3], frame.peaks[1]);
        EXPECT_NEAR (frame.peaks[0], 0.5f, 0.01f);
        // With left at twice the level of right, a balance of energies is (0.0625 - 0.25) / 0.3125
        // = -0.6; one of plain amplitudes would be about -0.33 and fail.
        EXPECT_LT (frame.pan, -0.5f);
    }

    meters.setEnabled (false);
    render();
    EXPECT_EQ (meters.getRing().numWaiting(), 0);
}
