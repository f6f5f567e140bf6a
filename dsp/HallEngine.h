#pragma once

#include "CathedralCore.h"
#include "ConcertHallCore.h"
#include "EngineFrame.h"
#include "ReverbEngine.h"

namespace dsp_engines
{

/** The hall family: "Cathedral" for mode 2, "Concert Hall" otherwise. The two
    cores switch without a reset, the incoming one taking new coefficients at the
    next period start. */
class HallEngine final : public ReverbEngine
{
public:
    void prepare (double sampleRate, int maximumBlockSize) override;
    void reset() override;
    void process (const float* inputLeft, const float* inputRight,
                  float* outputLeft, float* outputRight,
                  int numSamples, const EngineParams& params) override;

    static constexpr double rampSeconds = 0.05;
    static constexpr SettingFallbacks fallbacks { 3.99f, 20.0f, 6000.0f, -24.0f, 300.0f, 1.5f, 100.0f,
                                                  50.0f, 100.0f, 100.0f, 2.53f, 38.0f, 10.0f, 8010.0f };

    /** The clamped, ramped settings as the core last saw them (read-only, for tests). */
    const EngineFrame& getFrame() const noexcept { return frame; }

private:
    ConcertHallCore concertHall;
    CathedralCore cathedral;
    EngineFrame frame;
};

} // namespace dsp_engines
