/*
 * Takes the bundle path from the command line and runs the tests while JUCE's initialiser is
 * alive; without a bundle directory it prints the usage and returns 2, unless the tests are just
 * being listed.
 */
#include "HostedPlugin.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    for (int i = 1; i + 1 < argc; ++i)
        if (juce::String (argv[i]) == "--bundle")
        {
            // juce::File expects an absolute path, so a relative argument is resolved first.
            char resolved[PATH_MAX];
            if (realpath (argv[i + 1], resolved) != nullptr)
                hosted::bundlePath() = juce::File (juce::String (resolved));
        }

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
