#pragma once

#include <juce_core/juce_core.h>

/** An exclusive lock between every process and every instance on the machine, held
    as an advisory lock on a file of our own beside the preference file. It excludes
    two holders in one process too (each holds its own open file), and a lock file
    that cannot be opened means the lock is not held. */
class PreferenceFileLock
{
public:
    explicit PreferenceFileLock (juce::File lockFile);
    ~PreferenceFileLock();

    /** Waits at most timeoutMs for the lock; false when it was not had. The lock
        file's folder must exist. */
    bool enter (int timeoutMs);
    void exit();

    const juce::File& getLockFile() const noexcept { return lockFile; }

private:
    juce::File lockFile;
    int handle = -1;

    JUCE_DECLARE_NON_COPYABLE (PreferenceFileLock)
};
