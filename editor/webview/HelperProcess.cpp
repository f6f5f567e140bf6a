/*
 * Runs a helper program as a child process and exchanges frames with it over two pipes. start
 * forks the child and launches an I/O thread, which alone reads and writes the pipes; send and
 * stop reach that thread through a third pipe that wakes its poll. Frames cross between threads in
 * two queues under one lock, and incoming ones are handed to the callbacks by the async update.
 * stop ends the thread first, then closes the pipes, then waits for the child.
 */
#include "HelperProcess.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace webview
{
    namespace
    {
        constexpr const char* helperFileName = "varnel-webview-helper";

        // A helper that stalls this long behind its queue is treated as broken.
        constexpr std::size_t maxQueuedBytes = 256u * 1024u * 1024u;

        void closeFd (int& fd)
        {
            if (fd >= 0)
                ::close (fd);
            // Marked as closed, so that a second call cannot close a descriptor that has since
            // been given the same number.
            fd = -1;
        }

        void setNonBlocking (int fd)
        {
            ::fcntl (fd, F_SETFL, ::fcntl (fd, F_GETFL) | O_NONBLOCK);
        }

        bool hasExited (int pid)
        {
            int status = 0;
            const auto result = ::waitpid (pid, &status, WNOHANG);
            // This also reaps the child, so it leaves no zombie behind.
            if (result == pid)
                return true;
            // Hosts that ignore SIGCHLD reap children themselves.
            return result < 0 && errno == ECHILD && ::kill (pid, 0) != 0;
        }

        // Looks every 2 milliseconds and blocks the caller meanwhile. The first look comes before
        // the first sleep, so a helper that is already gone costs no wait.
        bool waitForExit (int pid, int milliseconds)
        {
            for (int waited = 0; waited <= milliseconds; waited += 2)
            {
                if (hasExited (pid))
                    return true;
                ::usleep (2000);
            }
            return false;
        }
    }

    HelperProcess::~HelperProcess()
    {
        stop();
    }

    juce::File HelperProcess::findExecutable()
    {
        return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile (helperFileName);
    }

    bool HelperProcess::start (const juce::File& executable)
    {
        jassert (! isRunning());

        int commands[2] { -1, -1 };
        int events[2] { -1, -1 };
        int wakePipe[2] { -1, -1 };

        // Close-on-exec everywhere, so that no other child of the host (another
        // editor's helper included) keeps these pipes open and hides an end of file.
        if (::pipe2 (commands, O_CLOEXEC) != 0 || ::pipe2 (events, O_CLOEXEC) != 0
            || ::pipe2 (wakePipe, O_CLOEXEC | O_NONBLOCK) != 0)
        {
            for (auto fd : { commands[0], commands[1], events[0], events[1], wakePipe[0], wakePipe[1] })
                if (fd >= 0)
                    ::close (fd);
            return false;
        }

        // Built before the fork, because the child must not allocate memory: another thread of the
        // host may have held the allocator's lock at that moment.
        const auto path = executable.getFullPathName().toStdString();
        char* const argv[] { const_cast<char*> (path.c_str()), nullptr };
        const auto parent = ::getpid();

        const auto child = ::fork();
        if (child == 0)
        {
            // Only async-signal-safe calls until exec.
            sigset_t none;
            // The signal mask and ignored signals survive an exec, so the helper would inherit the
            // host's. With SIGTERM blocked or ignored, the polite request in stop would have no
            // effect.
            sigemptyset (&none);
            ::sigprocmask (SIG_SETMASK, &none, nullptr);
            ::signal (SIGTERM, SIG_DFL);

            // The copies go to 10 or above first, since a pipe end may itself already be number 3
            // or 4 and be overwritten by dup2. Descriptors made by dup2 lack close-on-exec, so 3
            // (commands in) and 4 (events out) reach the helper; those from 5 up are closed next.
            const int in = ::fcntl (commands[0], F_DUPFD, 10);
            const int out = ::fcntl (events[1], F_DUPFD, 10);
            if (in < 0 || out < 0 || ::dup2 (in, 3) != 3 || ::dup2 (out, 4) != 4)
                ::_exit (126);
            ::syscall (SYS_close_range, 5u, ~0u, 0u);

            ::prctl (PR_SET_PDEATHSIG, SIGTERM);
            // If the host died before prctl took effect, no signal will come. The changed parent
            // id reveals that.
            if (::getppid() != parent)
                ::_exit (0);

            ::execve (argv[0], argv, environ);
            ::_exit (127);
        }

        ::close (commands[0]);
        ::close (events[1]);

        // The child's ends are closed here on both paths. While the host held the write end of
        // events, the helper's exit would not show as an end of file.
        if (child < 0)
        {
            for (auto fd : { commands[1], events[0], wakePipe[0], wakePipe[1] })
                ::close (fd);
            return false;
        }

        pid = child;
        toHelper = commands[1];
        fromHelper = events[0];
        wakeRead = wakePipe[0];
        wakeWrite = wakePipe[1];
        // Only the host's ends change; the helper's ends keep blocking as usual.
        setNonBlocking (toHelper);
        setNonBlocking (fromHelper);

        // Reset before the thread starts, as the loop tests stopping first and a restart must be
        // able to report a new disconnection.
        stopping = false;
        disconnected = false;
        disconnectReported = false;
        ioThread = std::thread ([this] { run(); });
        return true;
    }

    void HelperProcess::send (std::string frame)
    {
        if (! isRunning())
            return;
        {
            // The frame is queued before the wake, so the thread finds it when it looks. The lock
            // is held only for the push.
            const std::lock_guard<std::mutex> guard (lock);
            outgoing.push_back (std::move (frame));
        }
        wake();
    }

    void HelperProcess::wake()
    {
        const char byte = 0;
        // The result can be ignored: if the pipe is full, unread bytes are already there to wake
        // the thread.
        [[maybe_unused]] const auto n = ::write (wakeWrite, &byte, 1);
    }

    void HelperProcess::stop()
    {
        if (! isRunning())
            return;

        cancelPendingUpdate();
        // Set before the wake, so that the thread sees it when poll returns. The join must come
        // before the pipes are closed, because the thread still uses them.
        stopping = true;
        wake();
        if (ioThread.joinable())
            ioThread.join();

        // Closing the command pipe is the helper's signal to end.
        closeFd (toHelper);
        closeFd (fromHelper);
        closeFd (wakeRead);
        closeFd (wakeWrite);

        // Three steps of growing force: up to 500 ms to leave unasked, 200 ms after SIGTERM and
        // 1000 ms after SIGKILL. The caller may thus be blocked for about 1.7 seconds.
        if (! waitForExit (pid, 500))
        {
            ::kill (pid, SIGTERM);
            if (! waitForExit (pid, 200))
            {
                ::kill (pid, SIGKILL);
                waitForExit (pid, 1000);
            }
        }

        pid = -1;
        const std::lock_guard<std::mutex> guard (lock);
        outgoing.clear();
        incoming.clear();
    }

    // The I/O thread's loop: take the next frame if the last has gone out, wait for something to
    // do, then read and write what is possible.
    void HelperProcess::run()
    {
        protocol::Decoder decoder;
        std::string writing;
        std::size_t writeOffset = 0;
        // Stands for the whole connection: once false, neither pipe is polled and the thread waits
        // on the wake pipe alone until stop.
        bool readable = true;
        char buffer[65536];

        auto markDisconnected = [this]
        {
            {
                const std::lock_guard<std::mutex> guard (lock);
                disconnected = true;
            }
            triggerAsyncUpdate();
        };

        while (! stopping)
        {
            std::size_t queuedBytes = 0;
            // A new frame is taken only after the last byte of the previous one, since a pipe may
            // accept just part of a frame at a time.
            if (writeOffset >= writing.size())
            {
                const std::lock_guard<std::mutex> guard (lock);
                writing.clear();
                writeOffset = 0;
                if (! outgoing.empty())
                {
                    writing = std::move (outgoing.front());
                    outgoing.pop_front();
                }
                for (const auto& f : outgoing)
                    queuedBytes += f.size();
            }

            if (queuedBytes > maxQueuedBytes && readable)
            {
                readable = false;
                markDisconnected();
            }

            pollfd fds[3] {};
            fds[0] = { wakeRead, POLLIN, 0 };
            // poll skips negative descriptors. Room to write is asked for only while bytes are
            // waiting; otherwise an idle, writable pipe would make poll return at once, over and
            // over.
            fds[1] = { readable ? fromHelper : -1, POLLIN, 0 };
            fds[2] = { (readable && writeOffset < writing.size()) ? toHelper : -1, POLLOUT, 0 };

            if (::poll (fds, 3, -1) < 0 && errno != EINTR)
                break;

            // Emptied completely, as leftover bytes would wake the next poll again. The read end
            // does not block, so the loop ends when nothing is left.
            if ((fds[0].revents & POLLIN) != 0)
                while (::read (wakeRead, buffer, sizeof (buffer)) > 0) {}

            if ((fds[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0)
            {
                const auto n = ::read (fromHelper, buffer, sizeof (buffer));
                if (n > 0)
                {
                    decoder.append (buffer, (std::size_t) n);
                    bool any = false;
                    {
                        const std::lock_guard<std::mutex> guard (lock);
                        // One read may bring several frames or only part of one, so frames are
                        // taken until the decoder has no whole one.
                        while (auto frame = decoder.next())
                        {
                            incoming.push_back (std::move (*frame));
                            any = true;
                        }
                    }
                    if (any)
                        triggerAsyncUpdate();
                    // Comes after the queueing, so the good frames ahead of the broken data are
                    // still delivered.
                    if (decoder.isBroken())
                    {
                        readable = false;
                        markDisconnected();
                    }
                }
                else if (n == 0 || (errno != EAGAIN && errno != EINTR))
                {
                    readable = false;
                    markDisconnected();
                }
            }

            if ((fds[2].revents & (POLLOUT | POLLERR | POLLHUP)) != 0)
            {
                const auto n = ::write (toHelper, writing.data() + writeOffset, writing.size() - writeOffset);
                if (n > 0)
                    writeOffset += (std::size_t) n;
                else if (n < 0 && errno != EAGAIN && errno != EINTR)
                {
                    readable = false;
                    markDisconnected();
                }
            }
        }
    }

    void HelperProcess::handleAsyncUpdate()
    {
        std::deque<protocol::Frame> frames;
        bool reportDisconnect = false;
        {
            const std::lock_guard<std::mutex> guard (lock);
            // Swapped out so that the callbacks run without the lock; onFrame may then call send,
            // which takes it again.
            frames.swap (incoming);
            if (disconnected && ! disconnectReported)
                reportDisconnect = disconnectReported = true;
        }

        for (auto& frame : frames)
        {
            // Asked before each frame, because a callback may have called stop; the remaining
            // frames are then dropped.
            if (! isRunning())
                return;
            if (onFrame)
                onFrame (frame);
        }

        // Reported after the frames that arrived before it, and once for each start.
        if (reportDisconnect && isRunning() && onDisconnected)
            onDisconnected();
    }
}
