#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>

/** One 512-sample summary of the audio for the editor's meters and particle field.
    The field names are the keys the page receives. */
struct MeterFrame
{
    float dry[4] {};   // band RMS of the input, bands split at 240, 1400 and 5000 Hz
    float wet[4] {};   // the same for the wet engine signal
    float peaks[4] {}; // input left, input right, output left, output right
    float dryRms = 0.0f;
    float wetRms = 0.0f;
    float peak = 0.0f;
    float pan = 0.0f;
    float wetPan = 0.0f;
    float correlation = 0.0f;
    double duration = 0.0;
};

/** Single-producer single-consumer ring of meter frames: the audio thread writes
    slots and writeIndex, the editor moves readIndex. At most 127 frames wait; a
    frame that finds the ring full is dropped, never overwriting an unread one. */
class MeterRing
{
public:
    static constexpr uint64_t slotCount = 128;
    static constexpr uint64_t indexMask = slotCount - 1;

    /** Producer side; false when the ring was full and the frame was dropped. */
    bool push (const MeterFrame& frame) noexcept;

    /** Consumer side; false when nothing waits. */
    bool pop (MeterFrame& frame) noexcept;

    /** Consumer side: drops every waiting frame. */
    void discardWaiting() noexcept;

    /** Zeroes the slots and both indices; only while neither side runs. */
    void clear() noexcept;

    int numWaiting() const noexcept;

private:
    std::array<MeterFrame, slotCount> frameSlots {};
    std::atomic<uint64_t> readIndex { 0 };
    std::atomic<uint64_t> writeIndex { 0 };
};

/** Condenses the engine host's dry, wet and output samples into MeterFrames of
    512 samples while an editor has capture switched on. */
class MeterCapture
{
public:
    static constexpr int frameLength = 512;

    MeterCapture();

    /** The rate of the samples to come; sets the band filters and clears. */
    void prepare (double sampleRate) noexcept;

    /** One sample of the four measured signals and the output. Inline, as it runs
        for every sample the engine host renders while capture is on. */
    void addSample (float dryLeft, float dryRight, float wetLeft, float wetRight, float outLeft, float outRight) noexcept
    {
        // The four signals side by side, so that each step below is one short loop
        // over them that the compiler turns into vector arithmetic.
        const double s[4] { dryLeft, dryRight, wetLeft, wetRight };
        double l0[4], l1[4], l2[4];

        for (int c = 0; c < 4; ++c)
        {
            l0[c] = lowpassStates[0][c] += (s[c] - lowpassStates[0][c]) * lowpassCoefficients[0];
            l1[c] = lowpassStates[1][c] += (s[c] - lowpassStates[1][c]) * lowpassCoefficients[1];
            l2[c] = lowpassStates[2][c] += (s[c] - lowpassStates[2][c]) * lowpassCoefficients[2];
        }

        for (int c = 0; c < 4; ++c)
        {
            channelEnergy[c] += s[c] * s[c];
            bandEnergy[0][c] += l0[c] * l0[c];
            bandEnergy[1][c] += (l1[c] - l0[c]) * (l1[c] - l0[c]);
            bandEnergy[2][c] += (l2[c] - l1[c]) * (l2[c] - l1[c]);
            bandEnergy[3][c] += (s[c] - l2[c]) * (s[c] - l2[c]);
        }

        wetCrossSum += s[2] * s[3];

        const float magnitudes[4] { std::abs (dryLeft), std::abs (dryRight), std::abs (outLeft), std::abs (outRight) };
        for (int i = 0; i < 4; ++i)
            framePeaks[i] = std::max (framePeaks[i], magnitudes[i]);

        if (++sampleCount >= frameLength)
            finishFrame();
    }

    /** Clears the band filters and the frame being gathered; the ring stays. */
    void reset() noexcept;
    void clearAccumulators() noexcept;
    void clearRing() noexcept { ring.clear(); }

    void setEnabled (bool shouldCapture) noexcept { enabled.store (shouldCapture, std::memory_order_release); }
    bool isEnabled() const noexcept { return enabled.load (std::memory_order_acquire); }

    MeterRing& getRing() noexcept { return ring; }

private:
    void finishFrame() noexcept;

    std::atomic<bool> enabled { false };
    MeterRing ring;
    double lowpassStates[3][4] {};      // the 240, 1400 and 5000 Hz low-passes of dry left, dry right, wet left, wet right
    double lowpassCoefficients[3] {};
    double bandEnergy[4][4] {};         // band squares per band and signal; each pair is summed when the frame ends
    double channelEnergy[4] {};         // E dry left, E dry right, E wet left, E wet right
    float framePeaks[4] {};
    double wetCrossSum = 0.0;
    double meterSampleRate = 48000.0;
    int sampleCount = 0;
};
