#pragma once

#include "HelperProtocol.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace webview
{
    /** One running browser helper: the child process, its two pipes and the thread
        that moves frames through them. Frames that arrive are handed to the callback on
        the message thread; a failed or closed pipe reports once through onDisconnected.
        Sending never blocks the message thread. */
    class HelperProcess : private juce::AsyncUpdater
    {
    public:
        std::function<void (protocol::Frame&)> onFrame;
        std::function<void()> onDisconnected;

        HelperProcess() = default;
        ~HelperProcess() override;

        /** Starts the executable with its pipes on fds 3 and 4; false when it cannot. */
        bool start (const juce::File& executable);

        /** Queues one frame for the helper. */
        void send (std::string frame);

        /** Asks the helper to end, closes the pipes and reaps the process: after this
            returns the helper is gone (it is killed when it does not end at once). */
        void stop();

        bool isRunning() const noexcept { return pid > 0; }
        int getProcessId() const noexcept { return pid; }

        /** Where the helper is installed: beside the module that holds this code. */
        static juce::File findExecutable();

    private:
        void run();
        void handleAsyncUpdate() override;
        void wake();

        int pid = -1;
        int toHelper = -1;
        int fromHelper = -1;
        int wakeRead = -1;
        int wakeWrite = -1;
        std::thread ioThread;
        std::atomic<bool> stopping { false };

        std::mutex lock;
        std::deque<std::string> outgoing;
        std::deque<protocol::Frame> incoming;
        bool disconnected = false;
        bool disconnectReported = false;
    };
}
