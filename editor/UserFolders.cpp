#include "UserFolders.h"

juce::File getRoamingAppDataFolder()
{
    // Without a home folder the framework would expand "~/.config" to "/.config".
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    if (home == juce::File() || home.isRoot())
        return {};

    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
}
