#pragma once

#include "EngineFrame.h"
#include "ReverbEngine.h"
#include "RoomCore.h"

namespace dsp_engines
{

/** The room family: "Studio Room" for mode 0, "Live Room" otherwise. */
class RoomEngine final : public ReverbEngine
{
public:
    void prepare (double sampleRate, int maximumBlockSize) override;
    void reset() override;
    void process (const float* inputLeft, const float* inputRight,
                  float* outputLeft, float* outputRight,
                  int numSamples, const EngineParams& params) override;

    static constexpr double rampSeconds = 0.05;
    static constexpr SettingFallbacks fallbacks { 0.8f, 5.0f, 6000.0f, -12.0f, 300.0f, 1.0f, 100.0f,
                                                  25.0f, 100.0f, 100.0f, 0.5f, 15.0f, 20.0f, 10000.0f };

    /** The clamped, ramped settings as the core last saw them (read-only, for tests). */
    const EngineFrame& getFrame() const noexcept { return frame; }

private:
    RoomCore core;
    EngineFrame frame;
    int lastVariant = -1;
};

} // namespace dsp_engines
