#pragma once

#include "EngineParams.h"

namespace dsp_engines
{

/** A reverb family: turns stereo input into the fully wet stereo reverb signal. */
class ReverbEngine
{
public:
    virtual ~ReverbEngine() = default;

    /** Allocates everything for the rate; the only call that allocates. */
    virtual void prepare (double sampleRate, int maximumBlockSize) = 0;

    /** Clears all signal state, keeping the allocation. */
    virtual void reset() = 0;

    /** Writes numSamples wet samples to each output; sample n of both inputs is read
        before sample n of both outputs is written, so the buffers may alias. */
    virtual void process (const float* inputLeft, const float* inputRight,
                          float* outputLeft, float* outputRight,
                          int numSamples, const EngineParams& params) = 0;
};

} // namespace dsp_engines
