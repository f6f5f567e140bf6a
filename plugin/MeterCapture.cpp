#include "MeterCapture.h"

#include <algorithm>
#include <cmath>

bool MeterRing::push (const MeterFrame& frame) noexcept
{
    const auto write = writeIndex.load (std::memory_order_relaxed);
    const auto next = (write + 1) & indexMask;

    if (next == readIndex.load (std::memory_order_acquire))
        return false;

    frameSlots[write] = frame;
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

void MeterCapture::addSample (float dryLeft, float dryRight, float wetLeft, float wetRight, float outLeft, float outRight) noexcept
{
    const float signals[4] { dryLeft, dryRight, wetLeft, wetRight };

    for (int c = 0; c < 4; ++c)
    {
        const double s = signals[c];
        auto* l = lowpassStates[c];
        auto* bands = bandEnergy[c / 2];

        channelEnergy[c] += s * s;
        l[0] += (s - l[0]) * lowpassCoefficients[0];
        bands[0] += l[0] * l[0];
        l[1] += (s - l[1]) * lowpassCoefficients[1];
        bands[1] += (l[1] - l[0]) * (l[1] - l[0]);
        l[2] += (s - l[2]) * lowpassCoefficients[2];
        bands[2] += (l[2] - l[1]) * (l[2] - l[1]);
        bands[3] += (s - l[2]) * (s - l[2]);
    }

    wetCrossSum += (double) wetLeft * (double) wetRight;

    const float magnitudes[4] { std::abs (dryLeft), std::abs (dryRight), std::abs (outLeft), std::abs (outRight) };
    for (int i = 0; i < 4; ++i)
        framePeaks[i] = std::max (framePeaks[i], magnitudes[i]);

    if (++sampleCount >= frameLength)
        finishFrame();
}

void MeterCapture::finishFrame() noexcept
{
    const double samplesPerPair = 2.0 * sampleCount;
    MeterFrame frame;

    for (int k = 0; k < 4; ++k)
    {
        frame.dry[k] = (float) std::sqrt (bandEnergy[0][k] / samplesPerPair);
        frame.wet[k] = (float) std::sqrt (bandEnergy[1][k] / samplesPerPair);
        frame.peaks[k] = framePeaks[k];
    }

    const auto eDryL = channelEnergy[0], eDryR = channelEnergy[1];
    const auto eWetL = channelEnergy[2], eWetR = channelEnergy[3];

    frame.dryRms = (float) std::sqrt ((eDryL + eDryR) / samplesPerPair);
    frame.wetRms = (float) std::sqrt ((eWetL + eWetR) / samplesPerPair);
    frame.peak = std::max (framePeaks[0], framePeaks[1]);
    frame.pan = (float) ((eDryR - eDryL) / (eDryL + eDryR + 1e-12));
    frame.wetPan = (float) ((eWetR - eWetL) / (eWetL + eWetR + 1e-12));
    frame.correlation = (float) (wetCrossSum / std::sqrt (eWetL * eWetR + 1e-24));
    frame.duration = sampleCount / meterSampleRate;

    ring.push (frame);
    clearAccumulators();
}
