#pragma once

#include <MeterCapture.h>

#include <juce_core/juce_core.h>

class VarnelReverbAudioProcessor;

/** The event "varnelFrame" that the editor sends every tick once the page has
    started: the sound state, so that host automation reaches the page, and the
    meter frames the audio thread has written since the last tick. */
namespace FrameEvent
{
    inline constexpr const char* eventId = "varnelFrame";

    /** A frame as the page reads it: dry, wet, peaks, duration, dryRms, wetRms, peak,
        pan, wetPan, correlation, in that order. */
    juce::var makeFrameObject (const MeterFrame& frame);

    /** Takes every frame waiting in the ring, oldest first, leaving it empty. */
    juce::Array<juce::var> takeWaitingFrames (MeterRing& ring);

    /** The native state with "frames" added, the ring drained into it. */
    juce::var build (VarnelReverbAudioProcessor& processor);
}
