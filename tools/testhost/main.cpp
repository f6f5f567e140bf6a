#include "HostedPlugin.h"

#include <gtest/gtest.h>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    for (int i = 1; i + 1 < argc; ++i)
        if (juce::String (argv[i]) == "--bundle")
            hosted::bundlePath() = juce::File (juce::String (argv[i + 1]));

    juce::ScopedJuceInitialiser_GUI juce;

    if (! hosted::bundlePath().isDirectory())
    {
        std::fprintf (stderr, "usage: varnel_testhost --bundle 'path/to/Varnel Reverb.vst3' [gtest options]\n");
        // gtest_discover_tests lists the tests without a bundle
        if (! ::testing::GTEST_FLAG (list_tests))
            return 2;
    }

    return RUN_ALL_TESTS();
}
