/*
 * Reduces running sums of squares to meter frames and passes them to the editor without locks.
 * addSample() fills the sums, and after 512 samples finishFrame() turns them into one frame,
 * pushes it into the ring and starts the sums again. prepare() must come before the first sample
 * at a new rate, because the filter coefficients and the frame duration depend on it.
 */
#include "MeterCapture.h"

#include <algorithm>
#include <cmath>

bool MeterRing::push (const MeterFrame& frame) noexcept
{
    const auto write = writeIndex.load (std::memory_order_relaxed);
    // One slot always stays empty, since equal indices mean an empty ring. With write at 127 next
    // wraps to 0, and if read is also 0 the frame is refused.
    const auto next = (write + 1) & indexMask;

    if (next == readIndex.load (std::memory_order_acquire))
        return false;

    frameSlots[write] = frame;
    // Released only after the slot is filled, so a reader that sees the new index also sees the
    // whole frame.
    writeIndex.store (next, std::memory_order_release);
    return true;
}

bool MeterRing::pop (MeterFrame& frame) noexcept
{
    const auto read = readIndex.load (std::memory_order_relaxed);

    if (read == writeIndex.load (std::memory_order_acquire))
        return false;

    frame = frameSlots[read];
    readIndex.store ((read + 1) & indexMask, std::memory_order_release);
    return true;
}

void MeterRing::discardWaiting() noexcept
{
    for (auto read = readIndex.load (std::memory_order_relaxed);
         read != writeIndex.load (std::memory_order_acquire);
         read = readIndex.load (std::memory_order_relaxed))
        readIndex.store ((read + 1) & indexMask, std::memory_order_release);
}

void MeterRing::clear() noexcept
{
    frameSlots.fill (MeterFrame {});
    readIndex.store (0);
    writeIndex.store (0);
}

int MeterRing::numWaiting() const noexcept
{
    // Masking the unsigned difference handles the wrap: write 3 and read 126 give 5.
    return (int) ((writeIndex.load (std::memory_order_acquire) - readIndex.load (std::memory_order_acquire)) & indexMask);
}

MeterCapture::MeterCapture()
{
    clearRing();
    prepare (48000.0);
}

void MeterCapture::prepare (double sampleRate) noexcept
{
    meterSampleRate = sampleRate;

    constexpr double bandEdges[3] { 240.0, 1400.0, 5000.0 };
    // One-pole smoothing factor; 240 Hz at a rate of 48000 gives about 0.031.
    for (int i = 0; i < 3; ++i)
        lowpassCoefficients[i] = 1.0 - std::exp (-2.0 * 3.14159265358979323846 * bandEdges[i] / sampleRate);

    reset();
}

void MeterCapture::reset() noexcept
{
    for (auto& states : lowpassStates)
        std::fill (std::begin (states), std::end (states), 0.0);

    clearAccumulators();
}

void MeterCapture::clearAccumulators() noexcept
{
    for (auto& bands : bandEnergy)
        std::fill (std::begin (bands), std::end (bands), 0.0);

    std::fill (std::begin (channelEnergy), std::end (channelEnergy), 0.0);
    std::fill (std::begin (framePeaks), std::end (framePeaks), 0.0f);
    wetCrossSum = 0.0;
    sampleCount = 0;
}

void MeterCapture::finishFrame() noexcept
{
    // Each sum pair covers two channels, so 512 samples divide by 1024.
    const double samplesPerPair = 2.0 * sampleCount;
    MeterFrame frame;

    for (int k = 0; k < 4; ++k)
    {
        frame.dry[k] = (float) std::sqrt ((bandEnergy[k][0] + bandEnergy[k][1]) / samplesPerPair);
        frame.wet[k] = (float) std::sqrt ((bandEnergy[k][2] + bandEnergy[k][3]) / samplesPerPair);
        frame.peaks[k] = framePeaks[k];
    }

    const auto eDryL = channelEnergy[0], eDryR = channelEnergy[1];
    const auto eWetL = channelEnergy[2], eWetR = channelEnergy[3];

    frame.dryRms = (float) std::sqrt ((eDryL + eDryR) / samplesPerPair);
    frame.wetRms = (float) std::sqrt ((eWetL + eWetR) / samplesPerPair);
    frame.peak = std::max (framePeaks[0], framePeaks[1]);
    // The tiny addend makes silence read 0 instead of dividing by zero; signal on the right only
    // gives about 1, on the left only about -1.
    frame.pan = (float) ((eDryR - eDryL) / (eDryL + eDryR + 1e-12));
    frame.wetPan = (float) ((eWetR - eWetL) / (eWetL + eWetR + 1e-12));
    frame.correlation = (float) (wetCrossSum / std::sqrt (eWetL * eWetR + 1e-24));
    frame.duration = sampleCount / meterSampleRate;

    ring.push (frame);
    clearAccumulators();
}
