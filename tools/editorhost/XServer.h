#pragma once

// X for programs that open editors: an X server of their own and X prepared as real
// hosts prepare it before JUCE touches it: thread support, a logging error handler,
// and the window-manager atoms interned on a connection kept open (without a window
// manager nothing else would create them).

#include <X11/Xlib.h>

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace editorhost
{
    inline int logXError (Display* display, XErrorEvent* event)
    {
        char text[256] {};
        XGetErrorText (display, event->error_code, text, sizeof (text));
        std::cerr << "editorhost: X error " << (int) event->error_code << " (" << text << "), request "
                  << (int) event->request_code << std::endl;
        return 0;
    }

    inline Display* prepareX()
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

    // Starts Xvfb on a display of its own; its pid, or -1. The numbers start well
    // above 0: a JUCE program without a DISPLAY tries :0, and other tests running
    // beside this one must never find our server there and lose it when it ends.
    inline int startXvfb()
    {
        for (int display = 90; display < 190; ++display)
        {
            const auto number = std::to_string (display);
            if (::access (std::string ("/tmp/.X").append (number).append ("-lock").c_str(), F_OK) == 0)
                continue;

            int ready[2];
            if (::pipe (ready) != 0)
                return -1;

            const auto pid = ::fork();
            if (pid == 0)
            {
                ::close (ready[0]);
                const auto name = std::string (":").append (number);
                const auto fd = std::to_string (ready[1]);
                ::execlp ("Xvfb", "Xvfb", name.c_str(), "-displayfd", fd.c_str(), "-screen", "0", "2560x1600x24",
                          "-nolisten", "tcp", "-noreset", (char*) nullptr);
                ::_exit (127);
            }

            ::close (ready[1]);
            std::string shown;
            char c = 0;
            while (::read (ready[0], &c, 1) == 1 && c != '\n')
                shown += c;
            ::close (ready[0]);

            if (! shown.empty())
            {
                ::setenv ("DISPLAY", std::string (":").append (shown).c_str(), 1);
                return pid;
            }

            // another server took this number first: try the next
            ::kill (pid, SIGTERM);
            ::waitpid (pid, nullptr, 0);
        }
        return -1;
    }
}
