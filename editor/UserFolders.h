#pragma once

#include <juce_core/juce_core.h>

/** The current user's application-data folder (~/.config here), as the framework
    reports it, without creating it. The empty file when the system cannot tell the
    user's home: callers then fail rather than write below the root folder. */
juce::File getRoamingAppDataFolder();

/** Creates folder and any missing parents. Another instance creating the same
    folders at the same moment is not a failure. */
bool createFolderWithParents (const juce::File& folder);
