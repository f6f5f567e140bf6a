#pragma once

#include "ParameterOrder.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

/** The built bundle, loaded through JUCE's VST3 hosting as a host would load it. */
namespace hosted
{

/** The bundle path given on the command line (--bundle). */
juce::File& bundlePath();

/** The plug-in's description as the VST3 scan reports it. */
juce::PluginDescription describe();

/** A fresh instance, prepared for stereo in and out at the rate and block size. */
std::unique_ptr<juce::AudioPluginInstance> createInstance (double sampleRate = 48000.0, int blockSize = 512);

/** The hosted parameter that the plug-in knows by this ID, or null. */
juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& instance, const juce::String& id);

/** Sets a parameter from a plain value typed as text, as a user would in a host. */
void setFromText (juce::AudioProcessorParameter& parameter, const juce::String& text);

struct Audio
{
    std::vector<float> left, right;
    explicit Audio (size_t n = 0) : left (n, 0.0f), right (n, 0.0f) {}
    size_t size() const { return left.size(); }
};

/** Runs the input through the instance in blocks; the callback may change
    parameters before each block (block index, first sample). */
Audio process (juce::AudioPluginInstance& instance, const Audio& input, int blockSize = 512,
               const std::function<void (int, size_t)>& beforeBlock = {});

Audio sine (size_t n, double frequency, float amplitude, double sampleRate = 48000.0);

double energy (const std::vector<float>& x, size_t from, size_t to);

/** The largest sample-to-sample step of x within [from, to). */
float largestStep (const std::vector<float>& x, size_t from, size_t to);

} // namespace hosted
