#pragma once

#include "EngineFrame.h"
#include "ReverbEngine.h"
#include "SilkPlateCore.h"
#include "SteelPlateCore.h"

namespace dsp_engines
{

/** The plate family: "Classic Steel" for mode 1, "Modern Silk" otherwise. */
class PlateEngine final : public ReverbEngine
{
public:
    void prepare (double sampleRate, int maximumBlockSize) override;
    void reset() override;
    void process (const float* inputLeft, const float* inputRight,
                  float* outputLeft, float* outputRight,
                  int numSamples, const EngineParams& params) override;

    static constexpr double rampSeconds = 0.05;
    static constexpr SettingFallbacks fallbacks { 2.39f, 15.0f, 6000.0f, -18.0f, 300.0f, 1.0f, 100.0f,
                                                  30.0f, 100.0f, 100.0f, 0.8f, 20.0f, 20.0f, 9000.0f };

    /** The clamped, ramped settings as the core last saw them (read-only, for tests). */
    const EngineFrame& getFrame() const noexcept { return frame; }

private:
    SilkPlateCore silk;
    SteelPlateCore steel;
    EngineFrame frame;
    int lastVariant = -1;
};

} // namespace dsp_engines
