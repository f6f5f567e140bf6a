#pragma once

#include "EngineFrame.h"
#include "ReverbEngine.h"
#include "ChamberCore.h"

namespace dsp_engines
{

/** The chamber family: "Stone Chamber" for mode 1, "Velvet Chamber" otherwise. */
class ChamberEngine final : public ReverbEngine
{
public:
    void prepare (double sampleRate, int maximumBlockSize) override;
    void reset() override;
    void process (const float* inputLeft, const float* inputRight,
                  float* outputLeft, float* outputRight,
                  int numSamples, const EngineParams& params) override;

    static constexpr double rampSeconds = 0.06;
    static constexpr SettingFallbacks fallbacks { 2.0f, 15.0f, 6000.0f, -16.0f, 300.0f, 1.0f, 100.0f,
                                                  35.0f, 100.0f, 100.0f, 0.5f, 20.0f, 20.0f, 9000.0f };

    /** The clamped, ramped settings as the core last saw them (read-only, for tests). */
    const EngineFrame& getFrame() const noexcept { return frame; }

private:
    ChamberCore core;
    EngineFrame frame;
    int lastVariant = -1;
};

} // namespace dsp_engines
