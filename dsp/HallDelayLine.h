#pragma once

#include "DelayLine.h"

namespace dsp_engines
{

/** The hall networks' delay line: the ring and fractional read of DelayLine, sized
    for an exact capacity in samples. The callers add their own margin for
    modulation and interpolation. */
class HallDelayLine
{
public:
    /** Sizes for the whole part of capacity (at least 1) and clears. */
    void allocate (double capacity);

    void write (float x) noexcept { line.write (x); }

    /** read (0) is the most recent sample; the delay is clamped to [0, maxDelay]. */
    float read (float delay) const noexcept { return line.read (delay); }

    /** Zeroes the ring and rewinds it; the size stays. */
    void clear() noexcept { line.clear(); }

    int getMaxDelay() const noexcept { return line.getMaxDelay(); }
    size_t getSize() const noexcept { return line.getSize(); }

    /** The largest delay allocate (capacity) honours. */
    static int maxDelayFor (double capacity) noexcept;

private:
    DelayLine line;
};

} // namespace dsp_engines
