#pragma once

#include "PreferenceFileLock.h"

#include <juce_core/juce_core.h>

/** True when key is one of the interface preferences kept per user and value passes
    that key's rule. Everything else of the interface state stays in the project. */
bool isAcceptedPreference (const juce::String& key, const juce::var& value);

/** The per-user interface preferences (theme, language, scale, window size, …),
    one JSON file shared by every instance on the machine. Read without a lock when
    an editor opens; every save that changes something merges this instance's changed
    keys over the file's current content under an inter-process lock and replaces the
    file whole. Message thread only. */
class UiPreferencesStore
{
public:
    /** The file is storeName + ".json" in folderOverride, or, when that is the empty
        file, in getDefaultFolder (). Reads nothing. */
    UiPreferencesStore (const juce::String& storeName, const juce::File& folderOverride = {});

    /** defaults (a deep copy; an empty object when it is no object) with the file's
        accepted values on top. */
    juce::var load (const juce::var& defaults);

    /** True when nothing needed writing or the write succeeded. */
    bool save (const juce::var& preferences);

    /** A new object with value's accepted properties in their order. */
    static juce::var sanitise (const juce::var& value);

    /** VARNEL_TEST_PREFERENCES_DIR when set and not empty, else
        "Application Support/Varnel Audio/Preferences" in the user's application-data
        folder; the empty file when neither can be found. */
    static juce::File getDefaultFolder();

    /** The file parsed as JSON; void when it is missing, unreadable, larger than
        32,768 bytes or not JSON. */
    juce::var readFile() const;

    const juce::File& getFile() const noexcept { return preferencesFile; }

private:
    juce::File preferencesFile;
    PreferenceFileLock fileLock;
    juce::var cachedPreferences;

    JUCE_DECLARE_NON_COPYABLE (UiPreferencesStore)
};
