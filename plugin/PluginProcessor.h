/*
 * Declares the object the host talks to, which joins three parts: the parameter tree, the engine
 * host that renders the audio, and the text the editor wants kept with the session. Blocks read
 * the parameters through cached atomic pointers, not by name. getParameters() and
 * getMeterCapture() hand out references into this object, so they must not outlive it.
 */
#pragma once

#include "EngineHost.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

/** The plug-in instance: owns the parameters, the editor-state text and the engine
    host, and turns every block into one engine-host call. */
class VarnelReverbAudioProcessor : public juce::AudioProcessor
{
public:
    VarnelReverbAudioProcessor();
    ~VarnelReverbAudioProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    void reset() override;
    juce::AudioProcessorParameter* getBypassParameter() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    // One program instead of none, as some hosts do not cope with a count of 0.
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    /** The common block body of processBlock and processBlockBypassed. */
    void processBlockWithBypass (juce::AudioBuffer<float>& buffer, bool bypassed);

    void setEditorState (juce::String text);
    juce::String getEditorState() const;

    MeterCapture& getMeterCapture() noexcept { return engineHost.getMeterCapture(); }
    juce::AudioProcessorValueTreeState& getParameters() noexcept { return parameters; }

private:
    juce::AudioProcessorValueTreeState parameters;
    // Guards storedEditorState alone. The block path never takes it, so saving the text cannot
    // hold up the audio.
    juce::CriticalSection editorStateLock;
    juce::String storedEditorState;
    EngineHost engineHost;
    // Set by a state load and consumed by the next block; atomic because the two may run on
    // different threads.
    std::atomic<bool> resetPending { false };

    // Raw parameter values looked up once; null where a parameter is missing.
    struct RawValues
    {
        std::atomic<float>* category = nullptr;
        std::atomic<float>* mode = nullptr;
        // In the order of getContinuousParameterIds(), whose count must not exceed 15. The
        // pointers belong to the parameter tree and are not freed here.
        std::atomic<float>* continuous[15] {};
        std::atomic<float>* bypass = nullptr;
    };
    RawValues raw;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VarnelReverbAudioProcessor)
};
