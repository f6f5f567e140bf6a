#include "HostedPlugin.h"

#include <gtest/gtest.h>

TEST (HostedIdentity, ScanReportsNameVendorVersionAndCategory)
{
    const auto description = hosted::describe();
    EXPECT_EQ (description.name, "Varnel Reverb");
    EXPECT_EQ (description.manufacturerName, "Varnel Audio");
    EXPECT_EQ (description.version, "1.0.4");
    EXPECT_EQ (description.category, "Fx|Reverb");
    EXPECT_EQ (description.pluginFormatName, "VST3");
    EXPECT_FALSE (description.isInstrument);
    EXPECT_EQ (description.numInputChannels, 2);
    EXPECT_EQ (description.numOutputChannels, 2);
}

TEST (HostedIdentity, AcceptsExactlyTheThreeLayouts)
{
    auto instance = hosted::createInstance();
    ASSERT_NE (instance, nullptr);
    instance->releaseResources(); // a host asks about layouts while the plug-in is inactive

    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();

    struct Case { juce::AudioChannelSet in, out; bool accepted; };
    const Case cases[] {
        { mono, mono, true },
        { stereo, stereo, true },
        { mono, stereo, true },
        { stereo, mono, false },
        { juce::AudioChannelSet::createLCR(), juce::AudioChannelSet::createLCR(), false },
        { stereo, juce::AudioChannelSet::create5point1(), false },
        // A VST3 host may switch buses on and off as it likes (the VST3 wrapper
        // accepts that by design), so disabled buses are checked on the processor itself.
    };

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (instance->checkBusesLayoutSupported (layout), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}

TEST (HostedIdentity, ReportsATailAndNoMidi)
{
    auto instance = hosted::createInstance();
    ASSERT_NE (instance, nullptr);
    EXPECT_FALSE (instance->acceptsMidi());
    EXPECT_FALSE (instance->producesMidi());
    // defaults: plate, mode 1, decay 3.99 s, bass 1.5: 2 × 3.99 × 1.5 + 1
    EXPECT_NEAR (instance->getTailLengthSeconds(), 12.97, 0.01);
}
