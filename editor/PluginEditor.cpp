#include <PluginEditorFactory.h>
#include <PluginProcessor.h>

juce::AudioProcessorEditor* createVarnelEditor (VarnelReverbAudioProcessor& processor)
{
    return new juce::GenericAudioProcessorEditor (processor);
}
