#pragma once

// What the editor host's scenarios are written with. A scenario runs on its own
// thread and reads top to bottom; everything that touches JUCE or the plug-in is
// handed to the message thread through onMessageThread.

#include <HelperProtocol.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <optional>
#include <set>
#include <thread>
#include <vector>

namespace editorhost
{
    using Clock = std::chrono::steady_clock;

    /** Runs a function on the message thread and waits for its result. */
    template <typename Function>
    auto onMessageThread (Function&& function) -> decltype (function())
    {
        using Result = decltype (function());
        std::promise<Result> promise;
        auto future = promise.get_future();
        juce::MessageManager::callAsync ([&]
        {
            if constexpr (std::is_void_v<Result>)
            {
                function();
                promise.set_value();
            }
            else
            {
                promise.set_value (function());
            }
        });
        return future.get();
    }

    /** Polls a condition on the calling thread until it holds or the time is up. */
    bool waitUntil (const std::function<bool()>& condition, double seconds);

    /** Counts checks and prints failures; the totals end the run. */
    class Checks
    {
    public:
        bool expect (bool condition, const juce::String& what);
        /** Waits up to seconds for the condition, then reports it, described as it then is. */
        bool expectWithin (double seconds, const std::function<bool()>& condition, const std::function<juce::String()>& what);
        int failures() const noexcept { return failed; }
        void printSummary() const;

    private:
        int passed = 0;
        int failed = 0;
    };

    /** One page's probe, running inside its browser helper (see probe/PageProbe.cpp). */
    class PageProbe
    {
    public:
        struct Message
        {
            double arrivedMs; // on the monotonic clock, as getMillisecondCounterHiRes
            juce::String text;
        };

        PageProbe (int socketFd, int helperPid);
        ~PageProbe();

        int getHelperPid() const noexcept { return helperPid; }

        /** Runs the body of an async function in the page; its result as a var, or an
            error text. */
        struct Result
        {
            bool ok = false;
            juce::var value;
            juce::String error;
        };
        Result evaluate (const juce::String& functionBody, double timeoutSeconds = 10.0);

        /** Evaluates until the body gives true (or the time is up). */
        bool waitForTrue (const juce::String& functionBody, double timeoutSeconds);

        /** The messages the page has posted so far. */
        std::vector<Message> pageMessages();

    private:
        void pump (int timeoutMs);

        int fd;
        int helperPid;
        uint32_t nextId = 1;
        webview::protocol::Decoder decoder;
        std::map<uint32_t, Result> results;
        std::vector<Message> messages;
    };

    /** Accepts the probes of the helpers that start while it listens. */
    class ProbeServer
    {
    public:
        explicit ProbeServer (const juce::File& socketPath);
        ~ProbeServer();

        std::unique_ptr<PageProbe> accept (double timeoutSeconds);
        juce::String getPath() const { return path.getFullPathName(); }

    private:
        juce::File path;
        int listening = -1;
    };

    /** A plug-in instance of the bundle under test and its editor window. */
    class HostedPlugin
    {
    public:
        explicit HostedPlugin (const juce::File& bundle);
        ~HostedPlugin();

        bool isLoaded() const noexcept { return instance != nullptr; }
        juce::AudioPluginInstance& getInstance() { return *instance; }

        /** Opens the editor in a window of its own (message thread). */
        void openEditor();
        void closeEditor();
        juce::AudioProcessorEditor* getEditor() const noexcept { return editor.get(); }

        /** When the last openEditor asked the plug-in for its editor, on the clock of
            juce::Time::getMillisecondCounterHiRes. */
        double editorRequestedAtMs = 0.0;

        /** The X window that holds the editor, or 0. */
        unsigned long getWindowId() const;

    private:
        std::unique_ptr<juce::AudioPluginInstance> instance;
        std::unique_ptr<juce::AudioProcessorEditor> editor;
    };

    /** A sine through an instance in blocks of 512 at 48 kHz, in real time, on a
        thread of the host, from construction to destruction. */
    class AudioThread
    {
    public:
        explicit AudioThread (juce::AudioPluginInstance& instanceToRun);
        ~AudioThread();

        std::atomic<int> blocks { 0 };

    private:
        void run();

        juce::AudioPluginInstance& instance;
        std::atomic<bool> stop { false };
        std::thread thread;
    };

    /** Grabs a window's pixels from the X server (all embedded windows included) and
        writes them as PNG; the image, or an invalid one when it failed. */
    juce::Image captureWindow (unsigned long window, const juce::File& pngFile);

    // Processes
    bool processExists (int pid);
    std::vector<int> descendantsOf (int pid);
    bool processMapsLibrary (int pid, const juce::String& libraryPart);
    /** Proportional set size in kilobytes. */
    long proportionalSetSizeKb (int pid);
    /** The physical pages resident in any of the processes, each counted once, in
        kilobytes: what they hold together, whatever else runs on the machine (their
        proportional sizes fall as other programs map the same libraries). -1 where
        the page frames cannot be read (it needs root). */
    long uniqueResidentKb (const std::vector<int>& pids);

    /** What a scenario is given. */
    struct Context
    {
        juce::File bundle;
        juce::File artifacts;
        juce::File selfExecutable;
        ProbeServer* probes = nullptr;
        juce::StringArray arguments;
    };

    // What scenarios share.

    /** A page script that calls the native function "varnel" through the same events
        the page uses; it resolves with the result, or "timeout" after 4 s. */
    juce::String callVarnel (const juce::String& paramsJson, int resultId);

    /** One-line JSON for messages. */
    juce::String json (const juce::var& v);

    bool waitForPage (PageProbe& probe);

    /** Opens the plug-in's editor and takes the probe of its helper once the page has loaded. */
    std::unique_ptr<PageProbe> openAndProbe (Context& context, HostedPlugin& plugin, Checks& checks);

    /** A page script with the actions of a user's pointer in front of it: hit(selector)
        finds what the pointer meets at the centre of an element (a radio button's
        label for the button; it throws when something else covers it),
        click(selector) presses and releases there, drag(selector, pixels, steps) drags
        upwards by that many pixels in steps a frame apart. Each dispatches the pointer
        and mouse events a browser would. */
    juce::String withPageActions (const juce::String& functionBody);

    /** Until the page has had its answer to "initialize" and left its loading look. */
    bool waitForReady (PageProbe& probe, double seconds = 30.0);

    /** openAndProbe, then waitForReady checked under the given name; null when either fails. */
    std::unique_ptr<PageProbe> openReadyPage (Context& context, HostedPlugin& plugin, Checks& checks,
                                              const juce::String& readyCheck = "the page becomes ready inside the plug-in");

    /** The host's parameter of one of the plug-in's IDs ("decay", "category", ...), and
        its value as the host shows it (message thread taken care of). */
    juce::AudioProcessorParameter* hostParameter (HostedPlugin& plugin, const juce::String& id);
    juce::String hostText (HostedPlugin& plugin, const juce::String& id);

    /** The interface state inside the instance's saved state, as the host would store it. */
    juce::var readEditorState (HostedPlugin& plugin);

    /** A screenshot of the window showing the page as it is at the call, written as PNG.
        What the screen shows can be seconds behind the page (its first frame waits for
        the particle field's shaders on a software renderer), so a small mark goes
        onto the page until the screen shows it, then comes off until the screen shows
        that: the picture without it is of a frame after everything before the call.
        An invalid image when the screen never caught up. */
    juce::Image captureCurrent (HostedPlugin& plugin, PageProbe& probe, const juce::File& pngFile, double seconds = 30.0);

    /** Whether a screenshot shows an interface: not one flat colour, not nearly empty. */
    bool showsInterface (const juce::Image& shot, juce::String& description);

    /** Closes the editor and waits for its helper to end. */
    bool closeAndWait (HostedPlugin& plugin, PageProbe& probe);

    using Scenario = std::function<int (Context&)>;
    const std::map<juce::String, Scenario>& scenarios();
}
