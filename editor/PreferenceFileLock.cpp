/*
 * Holds a flock on its own file, polling because flock has no timeout; enter keeps the descriptor
 * in handle until exit or the destructor gives it back.
 */
#include "PreferenceFileLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

PreferenceFileLock::PreferenceFileLock (juce::File file) : lockFile (std::move (file)) {}

PreferenceFileLock::~PreferenceFileLock()
{
    exit();
}

bool PreferenceFileLock::enter (int timeoutMs)
{
    jassert (handle < 0); // not re-entrant

    if (lockFile == juce::File())
        return false;

    const int fd = ::open (lockFile.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;

    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;

    for (;;)
    {
        if (::flock (fd, LOCK_EX | LOCK_NB) == 0)
        {
            handle = fd;
            return true;
        }

        if (errno != EWOULDBLOCK && errno != EINTR)
            break;

        // Tested after a try, so a timeout of 0 still gets one attempt.
        if (juce::Time::getMillisecondCounterHiRes() >= deadline)
            break;

        juce::Thread::sleep (1);
    }

    ::close (fd);
    return false;
}

void PreferenceFileLock::exit()
{
    // Leaving without the lock does nothing, so the destructor may follow an explicit exit.
    if (handle < 0)
        return;

    ::flock (handle, LOCK_UN);
    ::close (handle);
    handle = -1;
}
