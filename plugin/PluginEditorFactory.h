#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class VarnelReverbAudioProcessor;

/** The editor for a processor; defined by the editor's sources. */
juce::AudioProcessorEditor* createVarnelEditor (VarnelReverbAudioProcessor& processor);
