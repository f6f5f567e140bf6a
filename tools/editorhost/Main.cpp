// varnel_editorhost: opens the editor of the built bundle in a real VST3 host process
// and runs one scripted scenario against it.
//
//   varnel_editorhost --bundle <Varnel Reverb.vst3> --scenario <name>
//                     [--artifacts <folder>] [--probe <libvarnel_page_probe.so>] [--xvfb]
//
// With --xvfb the host starts its own X server. Like real hosts it prepares X before
// JUCE touches it: thread support, a logging error handler, and the window-manager
// atoms interned on a connection it keeps open (without a window manager nothing
// else would create them).

#include "EditorHost.h"

#include <X11/Xlib.h>

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
    int logXError (Display* display, XErrorEvent* event)
    {
        char text[256] {};
        XGetErrorText (display, event->error_code, text, sizeof (text));
        std::cerr << "editorhost: X error " << (int) event->error_code << " (" << text << "), request "
                  << (int) event->request_code << std::endl;
        return 0;
    }

    Display* prepareX()
    {
        XInitThreads();
        XSetErrorHandler (logXError);

        Display* display = XOpenDisplay (nullptr);
        if (display == nullptr)
            return nullptr;

        const char* atoms[] { "WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_STATE", "WM_TAKE_FOCUS", "WM_CHANGE_STATE",
                              "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_FULLSCREEN",
                              "_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_MAXIMIZED_VERT",
                              "_NET_WM_STATE_MAXIMIZED_HORZ", "_NET_WM_NAME", "_NET_WM_ICON_NAME", "_NET_WM_PID",
                              "_NET_WM_PING", "_NET_WM_ICON", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL",
                              "_NET_WM_WINDOW_TYPE_DIALOG", "_NET_WM_WINDOW_TYPE_COMBO", "_NET_WM_WINDOW_TYPE_UTILITY",
                              "_NET_WM_USER_TIME", "_NET_WM_ALLOWED_ACTIONS", "_NET_FRAME_EXTENTS",
                              "_NET_ACTIVE_WINDOW", "_NET_SUPPORTED", "_NET_SUPPORTING_WM_CHECK", "_NET_WORKAREA",
                              "_NET_CURRENT_DESKTOP", "_MOTIF_WM_HINTS", "_XEMBED", "_XEMBED_INFO", "UTF8_STRING",
                              "CLIPBOARD", "TARGETS", "XdndAware", "XdndEnter", "XdndLeave", "XdndPosition",
                              "XdndStatus", "XdndDrop", "XdndFinished", "XdndSelection", "XdndTypeList",
                              "XdndActionList", "XdndActionCopy", "XdndActionPrivate", "JXSelectionWindowProperty" };
        for (const auto* name : atoms)
            XInternAtom (display, name, False);
        XSync (display, False);
        return display;
    }

    // Starts Xvfb on a free display; its pid, or -1.
    int startXvfb()
    {
        int ready[2];
        if (::pipe (ready) != 0)
            return -1;

        const auto pid = ::fork();
        if (pid == 0)
        {
            ::close (ready[0]);
            const auto fd = std::to_string (ready[1]);
            ::execlp ("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "2560x1600x24",
                      "-nolisten", "tcp", "-noreset", (char*) nullptr);
            ::_exit (127);
        }

        ::close (ready[1]);
        std::string number;
        char c = 0;
        while (::read (ready[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close (ready[0]);

        if (number.empty())
        {
            ::kill (pid, SIGTERM);
            ::waitpid (pid, nullptr, 0);
            return -1;
        }

        ::setenv ("DISPLAY", (":" + number).c_str(), 1);
        return pid;
    }

    juce::String argumentAfter (const juce::StringArray& args, const juce::String& name)
    {
        const auto index = args.indexOf (name);
        return index >= 0 && index + 1 < args.size() ? args[index + 1] : juce::String();
    }
}

int main (int argc, char* argv[])
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    const auto scenarioName = argumentAfter (args, "--scenario");
    const auto& table = editorhost::scenarios();
    const auto scenario = table.find (scenarioName);
    if (scenario == table.end() || argumentAfter (args, "--bundle").isEmpty())
    {
        std::cerr << "usage: varnel_editorhost --bundle <bundle> --scenario <name> [--artifacts <dir>] "
                     "[--probe <probe.so>] [--xvfb]\nscenarios:";
        for (const auto& [name, unused] : table)
            std::cerr << " " << name;
        std::cerr << std::endl;
        return 2;
    }

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    editorhost::Context context;
    context.bundle = cwd.getChildFile (argumentAfter (args, "--bundle"));
    context.artifacts = cwd.getChildFile (argumentAfter (args, "--artifacts").isNotEmpty() ? argumentAfter (args, "--artifacts")
                                                                                          : juce::String ("test-artifacts"));
    context.selfExecutable = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    context.arguments = args;

    int xvfb = -1;
    if (args.contains ("--xvfb"))
    {
        xvfb = startXvfb();
        if (xvfb < 0)
        {
            std::cerr << "editorhost: cannot start Xvfb" << std::endl;
            return 1;
        }
    }

    Display* keptOpen = prepareX();
    if (keptOpen == nullptr)
    {
        std::cerr << "editorhost: no X display" << std::endl;
        return 1;
    }

    // Everything the helpers write (WebKit's storage and caches) stays in a
    // temporary home of this run; the probe rides along in GTK_MODULES.
    const juce::TemporaryFile home;
    for (const auto* folder : { "data", "cache", "config", "preferences" })
        home.getFile().getChildFile (folder).createDirectory();
    ::setenv ("XDG_DATA_HOME", home.getFile().getChildFile ("data").getFullPathName().toRawUTF8(), 1);
    ::setenv ("XDG_CACHE_HOME", home.getFile().getChildFile ("cache").getFullPathName().toRawUTF8(), 1);
    ::setenv ("XDG_CONFIG_HOME", home.getFile().getChildFile ("config").getFullPathName().toRawUTF8(), 1);
    ::setenv ("VARNEL_TEST_PREFERENCES_DIR", home.getFile().getChildFile ("preferences").getFullPathName().toRawUTF8(), 1);
    ::setenv ("NO_AT_BRIDGE", "1", 1);

    std::unique_ptr<editorhost::ProbeServer> probes;
    if (const auto probe = argumentAfter (args, "--probe"); probe.isNotEmpty())
    {
        probes = std::make_unique<editorhost::ProbeServer> (home.getFile().getChildFile ("probe.socket"));
        ::setenv ("GTK_MODULES", cwd.getChildFile (probe).getFullPathName().toRawUTF8(), 1);
        ::setenv ("VARNEL_EDITORHOST_PROBE", probes->getPath().toRawUTF8(), 1);
    }
    context.probes = probes.get();

    int result = 1;
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        std::thread runner ([&]
        {
            result = scenario->second (context);
            juce::MessageManager::callAsync ([] { juce::MessageManager::getInstance()->stopDispatchLoop(); });
        });
        juce::MessageManager::getInstance()->runDispatchLoop();
        runner.join();
    }

    probes.reset();
    home.getFile().deleteRecursively();
    XCloseDisplay (keptOpen);

    if (xvfb > 0)
    {
        ::kill (xvfb, SIGTERM);
        ::waitpid (xvfb, nullptr, 0);
    }
    return result;
}
