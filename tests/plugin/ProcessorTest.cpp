/*
 * Checks the processor through its public calls: which channel layouts it accepts, how long a tail
 * it reports, and what it does to audio before preparation and under bypass. Parameters are set in
 * plain units through setPlain, and sineBlock supplies repeatable input, so outputs can be
 * compared exactly with the input or with a second processor. Each test builds its own processors
 * and shares no state with the others.
 */
#include <ParameterIds.h>
#include <PluginProcessor.h>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    // The host-facing setter takes a position from 0 to 1, hence the conversion. The id must
    // exist, because the parameter is used without a null check.
    void setPlain (VarnelReverbAudioProcessor& p, const juce::String& id, float value)
    {
        auto* parameter = p.getParameters().getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    // The phase starts at zero on each call and is the same in all channels, so two calls with
    // equal arguments give identical samples.
    juce::AudioBuffer<float> sineBlock (int channels, int n, double frequency = 440.0)
    {
        juce::AudioBuffer<float> buffer (channels, n);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < n; ++i)
                buffer.setSample (c, i, 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * frequency * i / 48000.0));
        return buffer;
    }
}

TEST (Processor, AcceptsOnlyMonoMonoStereoStereoAndMonoStereo)
{
    VarnelReverbAudioProcessor processor;
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    const auto disabled = juce::AudioChannelSet::disabled();

    struct Case { juce::AudioChannelSet in, out; bool accepted; };
    for (const auto& c : { Case { mono, mono, true }, Case { stereo, stereo, true }, Case { mono, stereo, true },
                           Case { stereo, mono, false }, Case { disabled, stereo, false }, Case { stereo, disabled, false },
                           Case { disabled, disabled, false }, Case { juce::AudioChannelSet::createLCR(), stereo, false },
                           Case { stereo, juce::AudioChannelSet::quadraphonic(), false } })
    {
        // The layout is only asked about here and never applied, so one processor can serve for
        // all cases.
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.accepted) << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}

TEST (Processor, TailLengthFollowsFamilyDecayAndBass)
{
    struct Case { float category, mode, decay, bassMult; double seconds; };
    // The expected seconds follow 1 + 2 * decay * bassMult * factor, where the factor depends on
    // category and mode. For category 2, mode 2 it is 1.35: 1 + 2 * 20 * 4 * 1.35 = 217. With
    // factor 1, a decay of 2 gives 1 + 2 * 2 = 5.
    const Case cases[] {
        { 2, 2, 3.99f, 1.5f, 1.0 + 2.0 * 3.99 * 1.5 * 1.35 },
        { 2, 2, 20.0f, 4.0f, 217.0 },
        { 0, 0, 2.0f, 1.0f, 5.0 },
        { 0, 1, 2.0f, 1.0f, 5.0 },
        { 0, 2, 2.0f, 1.0f, 1.0 + 4.0 * 1.15 },
        { 2, 1, 2.0f, 1.0f, 1.0 + 4.0 * 1.15 },
        { 3, 2, 2.0f, 1.0f, 1.0 + 4.0 * 1.2 },
        { 1, 2, 2.0f, 0.25f, 5.0 }, // a bass multiplier under 1 counts as 1
    };

    for (const auto& c : cases)
    {
        VarnelReverbAudioProcessor processor;
        setPlain (processor, ParameterIds::category, c.category);
        setPlain (processor, ParameterIds::mode, c.mode);
        setPlain (processor, ParameterIds::decay, c.decay);
        setPlain (processor, ParameterIds::bass_mult, c.bassMult);
        // The small tolerance allows for float parameters that pass through the 0 to 1 range.
        EXPECT_NEAR (processor.getTailLengthSeconds(), c.seconds, 1e-4) << c.category << "/" << c.mode;
    }
}

// No prepareToPlay call is made, so the block arrives while the engines are not set up.
TEST (Processor, ABlockBeforePrepareLeavesTheInputAndCopiesMonoToBothOutputs)
{
    VarnelReverbAudioProcessor processor;
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::mono());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    ASSERT_TRUE (processor.setBusesLayout (layout));

    auto buffer = sineBlock (2, 256);
    // The second channel starts silent. The signal found there afterwards must have been copied
    // from the first one.
    buffer.clear (1, 0, 256);
    const auto input = sineBlock (1, 256);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);

    for (int i = 0; i < 256; ++i)
    {
        ASSERT_EQ (buffer.getSample (0, i), input.getSample (0, i));
        ASSERT_EQ (buffer.getSample (1, i), input.getSample (0, i));
    }
}

// Compares the processor's own bypass with the host's bypass call, sample for sample, including
// the fade to the dry signal.
TEST (Processor, BypassedBlocksMatchTheBypassParameter)
{
    VarnelReverbAudioProcessor viaParameter, viaHostBypass;
    for (auto* p : { &viaParameter, &viaHostBypass })
    {
        p->setPlayConfigDetails (2, 2, 48000.0, 512);
        p->prepareToPlay (48000.0, 512);
    }
    // Set after prepareToPlay, so the switch to bypass happens while blocks are running and is not
    // part of the prepared state.
    setPlain (viaParameter, ParameterIds::bypass, 1.0f);

    juce::MidiBuffer midi;
    for (int block = 0; block < 8; ++block)
    {
        // Processing overwrites its buffer, so each processor gets its own copy and a third one
        // stays untouched as the dry reference.
        auto a = sineBlock (2, 512);
        auto b = sineBlock (2, 512);
        const auto dry = sineBlock (2, 512);
        viaParameter.processBlock (a, midi);
        viaHostBypass.processBlockBypassed (b, midi);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
            {
                ASSERT_EQ (a.getSample (c, i), b.getSample (c, i));
                // Block 2 starts at sample 2 * 512 = 1024, past the 960 samples of the fade. Block
                // 1 covers 512 to 1023 and still contains its end, so it is compared between the
                // two processors only.
                if (block >= 2) // 20 ms = 960 samples later the output is the dry input
                {
                    ASSERT_EQ (a.getSample (c, i), dry.getSample (c, i));
                }
            }
    }
}
