#pragma once

#include "ParameterOrder.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <mutex>

namespace hosted
{

/** What a host hears from a hosted instance, through the plug-in's component
    handler: "begin decay", "set decay", "end decay", in the order they came. The
    plug-in's parameters are named by their own IDs. Any thread may report. */
class HostRecorder : private juce::AudioProcessorListener
{
public:
    explicit HostRecorder (juce::AudioPluginInstance& instanceToWatch) : instance (instanceToWatch)
    {
        instance.addListener (this);
    }

    ~HostRecorder() override { instance.removeListener (this); }

    juce::StringArray events() const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return recorded;
    }

    void clear()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        recorded.clear();
    }

    int count (const juce::String& event) const
    {
        const auto all = events();
        int n = 0;
        for (const auto& e : all)
            n += e == event ? 1 : 0;
        return n;
    }

private:
    void add (const juce::String& what, int index)
    {
        const auto id = juce::isPositiveAndBelow (index, parameterOrder().size()) ? parameterOrder()[index] : juce::String (index);
        const std::lock_guard<std::mutex> lock (mutex);
        recorded.add (what + " " + id);
    }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { add ("set", index); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { add ("begin", index); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { add ("end", index); }

    juce::AudioPluginInstance& instance;
    mutable std::mutex mutex;
    juce::StringArray recorded;
};

} // namespace hosted
