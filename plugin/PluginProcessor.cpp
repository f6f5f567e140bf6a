/*
 * Connects the host to the reverb: it hands each audio block with the current parameter values to
 * the engine host, and saves and restores the session. The constructor looks up the raw value
 * pointers once; both process callbacks then go through processBlockWithBypass(), which sets up
 * the channels, gathers the parameters and calls the engine host. A restored state replaces the
 * parameter tree and sets resetPending, which the next block picks up. The editor's text travels
 * inside the saved state and has its own lock.
 */
#include "PluginProcessor.h"

#include "ParameterIds.h"
#include "Parameters.h"
#include "PluginState.h"

#include "PluginEditor.h"

#include <cmath>

namespace
{
    float readRaw (const std::atomic<float>* value, float fallback) noexcept
    {
        return value != nullptr ? value->load (std::memory_order_relaxed) : fallback;
    }

    // Rejects NaN and infinity before clamping, as a limit check cannot bring NaN into range.
    double readRawParameter (const juce::AudioProcessorValueTreeState& parameters, const juce::String& id,
                             double fallback, double low, double high)
    {
        const auto* value = parameters.getRawParameterValue (id);
        if (value == nullptr)
            return fallback;

        const double v = value->load();
        if (! std::isfinite (v))
            return fallback;
        return juce::jlimit (low, high, v);
    }
}

VarnelReverbAudioProcessor::VarnelReverbAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "Parameters", createParameterLayout())
{
    raw.category = parameters.getRawParameterValue (ParameterIds::category);
    raw.mode = parameters.getRawParameterValue (ParameterIds::mode);

    const auto continuousIds = getContinuousParameterIds();
    for (int i = 0; i < continuousIds.size(); ++i)
        raw.continuous[i] = parameters.getRawParameterValue (continuousIds[i]);

    raw.bypass = parameters.getRawParameterValue (ParameterIds::bypass);

    stampPlateStyleVersion (parameters.state);
}

VarnelReverbAudioProcessor::~VarnelReverbAudioProcessor() = default;

const juce::String VarnelReverbAudioProcessor::getName() const
{
    return "Varnel Reverb";
}

void VarnelReverbAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    engineHost.prepare (sampleRate, maximumExpectedSamplesPerBlock);
    // A reset still waiting from a state load is dropped here, so it does not run in the first
    // block after preparing.
    resetPending = false;
}

void VarnelReverbAudioProcessor::releaseResources()
{
    engineHost.reset();
}

void VarnelReverbAudioProcessor::reset()
{
    engineHost.reset();
}

void VarnelReverbAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processBlockWithBypass (buffer, readRaw (raw.bypass, 0.0f) > 0.5f);
}

void VarnelReverbAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processBlockWithBypass (buffer, true);
}

void VarnelReverbAudioProcessor::processBlockWithBypass (juce::AudioBuffer<float>& buffer, bool bypassed)
{
    juce::ScopedNoDenormals noDenormals;

    // exchange() reads and clears the flag in one step, so a request arriving at the same moment
    // is taken by this block or the next, not lost.
    if (resetPending.exchange (false))
        engineHost.reset();

    const int numInputs = getTotalNumInputChannels();
    for (int channel = numInputs; channel < getTotalNumOutputChannels(); ++channel)
    {
        if (channel >= buffer.getNumChannels())
            break;

        // With mono in and stereo out, the single input is copied to the right. Other outputs
        // without an input may hold leftover data and are silenced.
        if (numInputs == 1 && channel == 1)
            buffer.copyFrom (1, 0, buffer, 0, 0, buffer.getNumSamples());
        else
            buffer.clear (channel, 0, buffer.getNumSamples());
    }

    // Fallbacks for a missing parameter, in the parameters' fixed order.
    static constexpr float continuousFallbacks[15] { 2.5f, 10.0f, 100.0f, 6000.0f, -12.0f, 300.0f, 1.0f, 100.0f,
                                                     0.0f, 100.0f, 100.0f, 0.5f, 20.0f, 20.0f, 10000.0f };

    dsp_engines::EngineParams params;
    params.category = raw.category != nullptr ? juce::roundToInt (raw.category->load (std::memory_order_relaxed)) : 0;
    params.mode = raw.mode != nullptr ? juce::roundToInt (raw.mode->load (std::memory_order_relaxed)) : 0;

    // Walks fifteen floats in a row from decay on, so the field order in EngineParams, the
    // fallbacks and continuousRows() must agree.
    float* fields = &params.decay;
    for (int i = 0; i < 15; ++i)
        fields[i] = readRaw (raw.continuous[i], continuousFallbacks[i]);

    engineHost.process (buffer, params, bypassed);
}

double VarnelReverbAudioProcessor::getTailLengthSeconds() const
{
    const auto category = juce::roundToInt (readRawParameter (parameters, ParameterIds::category, 0.0, 0.0, 3.0));
    const auto mode = juce::roundToInt (readRawParameter (parameters, ParameterIds::mode, 0.0, 0.0, 2.0));

    double tailFactor = 1.0;
    if ((category == 0 && mode == 2) || (category == 2 && mode == 1))
        tailFactor = 1.15;
    else if (category == 2 && mode == 2)
        tailFactor = 1.35;
    else if (category == 3 && mode == 2)
        tailFactor = 1.2;

    const auto decay = readRawParameter (parameters, ParameterIds::decay, 3.99, 0.2, 20.0);
    // The lower limit is 1 although the parameter goes down to 0.25, so a bass multiplier below 1
    // does not shorten the reported tail.
    const auto bassMult = readRawParameter (parameters, ParameterIds::bass_mult, 1.5, 1.0, 4.0);

    // The defaults give 2 * 3.99 * 1.5 * 1 + 1 = 12.97 s. The largest inputs give 2 * 20 * 4 *
    // 1.35 + 1 = 217 s, just below the upper limit.
    return juce::jlimit (1.0, 220.0, 2.0 * decay * bassMult * tailFactor + 1.0);
}

juce::AudioProcessorParameter* VarnelReverbAudioProcessor::getBypassParameter() const
{
    return parameters.getParameter (ParameterIds::bypass);
}

juce::AudioProcessorEditor* VarnelReverbAudioProcessor::createEditor()
{
    return new VarnelReverbAudioProcessorEditor (*this);
}

bool VarnelReverbAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();

    // Stereo in with mono out is refused.
    return (in == mono && out == mono) || (in == stereo && out == stereo) || (in == mono && out == stereo);
}

void VarnelReverbAudioProcessor::setEditorState (juce::String text)
{
    {
        const juce::ScopedLock lock (editorStateLock);
        std::swap (text, storedEditorState);
    }
    // the previous text is released here, outside the lock
}

juce::String VarnelReverbAudioProcessor::getEditorState() const
{
    const juce::ScopedLock lock (editorStateLock);
    return storedEditorState;
}

void VarnelReverbAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto copy = parameters.copyState();
    // Set on the copy, so saving leaves the live parameter tree unchanged.
    copy.setProperty (StateKeys::editorState, getEditorState(), nullptr);
    stampPlateStyleVersion (copy);

    if (const auto xml = copy.createXml())
        writeStateBinary (*xml, destData);
}

void VarnelReverbAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return;

    const auto xml = readStateBinary (data, sizeInBytes);
    if (xml == nullptr || ! xml->hasTagName (parameters.state.getType().toString()))
        return;

    auto tree = juce::ValueTree::fromXml (*xml);
    // Nothing has been changed up to here, so rejected data leaves the session as it was.
    if (! isValidStateTree (tree, parameters))
        return;

    // Migration runs on the loaded tree before it goes live, so the parameters and the editor text
    // are both taken from the migrated form.
    migrateStateTree (tree);
    setEditorState (tree.getProperty (StateKeys::editorState).toString());
    parameters.replaceState (tree);
    // Only a flag, because the host may load state on another thread while a block is being
    // rendered; the audio callback does the reset itself.
    resetPending = true;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VarnelReverbAudioProcessor();
}
