/*
 * Packs the current sound state and the waiting meter frames into one event object for the page.
 * build starts from the object made by buildNativeState and adds the list that takeWaitingFrames
 * drains from the ring, each frame converted by makeFrameObject. Draining consumes the frames, so
 * a second build right after the first carries only what was written in between.
 */
#include "FrameEvent.h"

#include "NativeState.h"

#include <PluginProcessor.h>

namespace FrameEvent
{
    namespace
    {
        // Made once: a frame is built a hundred times a second.
        struct Keys
        {
            const juce::Identifier dry { "dry" }, wet { "wet" }, peaks { "peaks" }, duration { "duration" },
                dryRms { "dryRms" }, wetRms { "wetRms" }, peak { "peak" }, pan { "pan" }, wetPan { "wetPan" },
                correlation { "correlation" }, frames { "frames" };
        };

        const Keys& keys()
        {
            static const Keys k;
            return k;
        }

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
        const auto& k = keys();
        auto* object = new juce::DynamicObject();
        // The var takes a counted reference at once, so the new object has an owner before any
        // property is set.
        juce::var result (object);
        object->setProperty (k.dry, bands (frame.dry));
        object->setProperty (k.wet, bands (frame.wet));
        object->setProperty (k.peaks, bands (frame.peaks));
        object->setProperty (k.duration, frame.duration);
        object->setProperty (k.dryRms, (double) frame.dryRms);
        object->setProperty (k.wetRms, (double) frame.wetRms);
        object->setProperty (k.peak, (double) frame.peak);
        object->setProperty (k.pan, (double) frame.pan);
        object->setProperty (k.wetPan, (double) frame.wetPan);
        object->setProperty (k.correlation, (double) frame.correlation);
        return result;
    }

    juce::Array<juce::var> takeWaitingFrames (MeterRing& ring)
    {
        juce::Array<juce::var> frames;
        // Only a size hint: frames the audio thread adds meanwhile are taken too, because the loop
        // runs until pop finds nothing.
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
        // With nothing waiting, "frames" is still set, to an empty list. buildNativeState makes a
        // fresh object per call, so adding to it changes no other snapshot.
        state.getDynamicObject()->setProperty (keys().frames, takeWaitingFrames (processor.getMeterCapture().getRing()));
        return state;
    }
}
