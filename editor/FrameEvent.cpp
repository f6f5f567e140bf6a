#include "FrameEvent.h"

#include "NativeState.h"

#include <PluginProcessor.h>

namespace FrameEvent
{
    namespace
    {
        juce::var bands (const float (&levels)[4])
        {
            juce::Array<juce::var> list;
            list.ensureStorageAllocated (4);
            for (const auto level : levels)
                list.add ((double) level);
            return list;
        }
    }

    juce::var makeFrameObject (const MeterFrame& frame)
    {
        auto* object = new juce::DynamicObject();
        juce::var result (object);
        object->setProperty ("dry", bands (frame.dry));
        object->setProperty ("wet", bands (frame.wet));
        object->setProperty ("peaks", bands (frame.peaks));
        object->setProperty ("duration", frame.duration);
        object->setProperty ("dryRms", (double) frame.dryRms);
        object->setProperty ("wetRms", (double) frame.wetRms);
        object->setProperty ("peak", (double) frame.peak);
        object->setProperty ("pan", (double) frame.pan);
        object->setProperty ("wetPan", (double) frame.wetPan);
        object->setProperty ("correlation", (double) frame.correlation);
        return result;
    }

    juce::Array<juce::var> takeWaitingFrames (MeterRing& ring)
    {
        juce::Array<juce::var> frames;
        frames.ensureStorageAllocated (ring.numWaiting());

        // pop copies the slot before it hands the slot back to the audio thread.
        MeterFrame frame;
        while (ring.pop (frame))
            frames.add (makeFrameObject (frame));
        return frames;
    }

    juce::var build (VarnelReverbAudioProcessor& processor)
    {
        auto state = buildNativeState (processor);
        state.getDynamicObject()->setProperty ("frames", takeWaitingFrames (processor.getMeterCapture().getRing()));
        return state;
    }
}
