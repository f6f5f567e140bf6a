#include "HallDelayLine.h"

namespace dsp_engines
{

int HallDelayLine::maxDelayFor (double capacity) noexcept
{
    // Also keeps a capacity that is not a number, or absurdly large, from reaching
    // the integer conversion.
    if (! (capacity >= 1.0))
        return 1;
    if (capacity > 1.0e9)
        return 1000000000;
    return (int) capacity;
}

void HallDelayLine::allocate (double capacity)
{
    line.allocateSamples (maxDelayFor (capacity));
}

} // namespace dsp_engines
