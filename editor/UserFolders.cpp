/*
 * Finds the per-user data folder and creates folder chains, reporting failure through an empty
 * file or false.
 */
#include "UserFolders.h"

#include <sys/stat.h>

juce::File getRoamingAppDataFolder()
{
    // Without a home folder the framework would expand "~/.config" to "/.config".
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    if (home == juce::File() || home.isRoot())
        return {};

    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
}

bool createFolderWithParents (const juce::File& folder)
{
    if (folder.isDirectory())
        return true;

    // Parents are made first, since mkdir creates one level; the climb stops at a folder that
    // exists or is its own parent.
    const auto parent = folder.getParentDirectory();
    if (folder == juce::File() || parent == folder || ! createFolderWithParents (parent))
        return false;

    return ::mkdir (folder.getFullPathName().toRawUTF8(), 0777) == 0 || folder.isDirectory();
}
