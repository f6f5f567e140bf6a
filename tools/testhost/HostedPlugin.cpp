/*
 * Loads the built VST3 bundle as a host does and offers the tests a small offline audio path
 * around it. The test program must fill in bundlePath() first, since describe() scans that file
 * and createInstance() builds on the description. An instance comes back stereo and prepared,
 * which process() relies on when it feeds it two channels block by block. The signal helpers at
 * the end make the input and measure the output.
 */
#include "HostedPlugin.h"

#include <gtest/gtest.h>

#include <cmath>

namespace hosted
{

// Returns a reference to one shared object, so that assigning to the result sets the path for all
// later calls.
juce::File& bundlePath()
{
    static juce::File path;
    return path;
}

juce::PluginDescription describe()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundlePath().getFullPathName());

    if (found.isEmpty())
    {
        ADD_FAILURE() << "no plug-in found in " << bundlePath().getFullPathName();
        return {};
    }
    // Returned as a copy, because the array deletes its descriptions when it goes out of scope.
    return *found[0];
}

std::unique_ptr<juce::AudioPluginInstance> createInstance (double sampleRate, int blockSize)
{
    juce::VST3PluginFormat format;
    juce::String error;
    auto instance = format.createInstanceFromDescription (describe(), sampleRate, blockSize, error);

    if (instance == nullptr)
    {
        ADD_FAILURE() << "could not create the instance: " << error;
        return nullptr;
    }

    // The layout has to be settled before prepareToPlay, as buses cannot be changed on a prepared
    // instance.
    auto layout = instance->getBusesLayout();
    layout.inputBuses.getReference (0) = juce::AudioChannelSet::stereo();
    layout.outputBuses.getReference (0) = juce::AudioChannelSet::stereo();
    instance->setBusesLayout (layout);
    instance->prepareToPlay (sampleRate, blockSize);
    return instance;
}

// Finds the parameter by its place in parameterOrder(), so that list must match the plug-in's own
// order. An unknown id gives index -1 and therefore null.
juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& instance, const juce::String& id)
{
    const auto index = parameterOrder().indexOf (id);
    const auto& parameters = instance.getParameters();
    return juce::isPositiveAndBelow (index, parameters.size()) ? parameters[index] : nullptr;
}

// The parameter itself turns the text into a normalised value, so the text must be in a form it
// can read.
void setFromText (juce::AudioProcessorParameter& parameter, const juce::String& text)
{
    parameter.setValueNotifyingHost (parameter.getValueForText (text));
}

// Output sample i is what processBlock returned in the place of input sample i; latency is not
// compensated.
Audio process (juce::AudioPluginInstance& instance, const Audio& input, int blockSize,
               const std::function<void (int, size_t)>& beforeBlock)
{
    Audio output (input.size());
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    int block = 0;
    for (size_t start = 0; start < input.size(); start += (size_t) blockSize, ++block)
    {
        // Called before the block is processed, so a change made here can already affect the
        // sample at start.
        if (beforeBlock)
            beforeBlock (block, start);

        // The last block may be short: 48000 samples in blocks of 512 leave 384 for block 93. The
        // buffer shrinks without a new allocation.
        const auto n = (int) std::min ((size_t) blockSize, input.size() - start);
        buffer.setSize (2, n, false, false, true);
        buffer.copyFrom (0, 0, input.left.data() + start, n);
        buffer.copyFrom (1, 0, input.right.data() + start, n);
        instance.processBlock (buffer, midi);
        std::copy_n (buffer.getReadPointer (0), n, output.left.data() + start);
        std::copy_n (buffer.getReadPointer (1), n, output.right.data() + start);
    }
    return output;
}

Audio sine (size_t n, double frequency, float amplitude, double sampleRate)
{
    Audio audio (n);
    for (size_t i = 0; i < n; ++i)
        audio.left[i] = audio.right[i] = amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * frequency * (double) i / sampleRate);
    return audio;
}

// The sum of squares over from up to, but not including, to. The end is clamped to the signal, and
// an empty range gives 0.
double energy (const std::vector<float>& x, size_t from, size_t to)
{
    double e = 0.0;
    for (size_t i = from; i < std::min (to, x.size()); ++i)
        e += (double) x[i] * x[i];
    return e;
}

float largestStep (const std::vector<float>& x, size_t from, size_t to)
{
    float largest = 0.0f;
    // Starts at 1 at the earliest, because each sample is compared with its predecessor. For a
    // later start the step from sample from - 1 into the range counts too.
    for (size_t i = std::max<size_t> (from, 1); i < std::min (to, x.size()); ++i)
        largest = std::max (largest, std::abs (x[i] - x[i - 1]));
    return largest;
}

} // namespace hosted
