// The browser helper: a small GTK program that the plug-in starts for each open editor.
// It shows one WebKit view inside a GtkPlug, which the editor embeds through XEmbed,
// so that the host process never loads GTK or WebKit. It talks to the plug-in over
// two pipes (commands in on fd 3, events out on fd 4) in the frames of
// HelperProtocol.h, and it ends as soon as the command pipe closes: when the editor
// closes, when the host dies, or when the pipe breaks.

#include "../HelperProtocol.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <gdk/gdkx.h>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <gtk/gtkx.h>
#include <webkit2/webkit2.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <map>
#include <string>
#include <sys/prctl.h>
#include <unistd.h>

namespace protocol = webview::protocol;

namespace
{
    constexpr int commandFd = 3;
    constexpr int eventFd = 4;
    constexpr const char* scheme = "varnel";
    constexpr const char* pageRoot = "varnel://app/";
    constexpr const char* bridgeHandlerName = "varnelBridge";

    struct Helper
    {
        WebKitWebView* view = nullptr;
        WebKitUserContentManager* contentManager = nullptr;
        protocol::Decoder decoder;
        uint32_t nextRequestId = 1;
        std::map<uint32_t, WebKitURISchemeRequest*> resourceRequests;
        std::map<uint32_t, WebKitPolicyDecision*> policyDecisions;
        std::string lastUrl;
    };

    Helper helper;

    [[noreturn]] void quitNow (int code)
    {
        // WebKit's own processes notice the closed connection and end themselves;
        // nothing here needs an orderly teardown.
        _exit (code);
    }

    void sendFrame (protocol::Kind kind, uint32_t id, std::string_view text = {}, std::string_view body = {})
    {
        const auto frame = protocol::encode (kind, id, text, body);
        std::size_t written = 0;

        while (written < frame.size())
        {
            const auto n = ::write (eventFd, frame.data() + written, frame.size() - written);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                quitNow (0); // the plug-in's end is gone
            written += (std::size_t) n;
        }
    }

    // The part of a page URL after the root: the path with its query, without the
    // fragment, exactly as requested (no decoding, so no separator can be smuggled in).
    bool pathUnderRoot (const char* uri, std::string& path)
    {
        const std::string_view full (uri != nullptr ? uri : "");
        const std::string_view root (pageRoot);
        if (full.substr (0, root.size()) != root)
            return false;

        auto rest = full.substr (root.size() - 1);
        rest = rest.substr (0, rest.find ('#'));
        if (rest.size() > protocol::maxTextBytes)
            return false;
        path.assign (rest);
        return true;
    }

    void onResourceRequest (WebKitURISchemeRequest* request, gpointer)
    {
        std::string path;
        if (! pathUnderRoot (webkit_uri_scheme_request_get_uri (request), path))
        {
            GError* error = g_error_new_literal (G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
            webkit_uri_scheme_request_finish_error (request, error);
            g_error_free (error);
            return;
        }

        const auto id = helper.nextRequestId++;
        helper.resourceRequests[id] = WEBKIT_URI_SCHEME_REQUEST (g_object_ref (request));
        sendFrame (protocol::Kind::resourceRequest, id, path);
    }

    void finishResource (const protocol::Frame& frame)
    {
        const auto it = helper.resourceRequests.find (frame.id);
        if (it == helper.resourceRequests.end())
            return;

        auto* request = it->second;
        helper.resourceRequests.erase (it);

        if (frame.text.empty())
        {
            GError* error = g_error_new_literal (G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
            webkit_uri_scheme_request_finish_error (request, error);
            g_error_free (error);
        }
        else
        {
            GBytes* bytes = g_bytes_new (frame.body.data(), frame.body.size());
            GInputStream* stream = g_memory_input_stream_new_from_bytes (bytes);
            WebKitURISchemeResponse* response = webkit_uri_scheme_response_new (stream, (gint64) frame.body.size());
            webkit_uri_scheme_response_set_content_type (response, frame.text.c_str());
            webkit_uri_scheme_response_set_status (response, 200, nullptr);

            // The type also as a header, so that scripts reading the response see it.
            SoupMessageHeaders* headers = soup_message_headers_new (SOUP_MESSAGE_HEADERS_RESPONSE);
            soup_message_headers_replace (headers, "Content-Type", frame.text.c_str());
            webkit_uri_scheme_response_set_http_headers (response, headers);
            webkit_uri_scheme_request_finish_with_response (request, response);
            g_object_unref (response);
            g_object_unref (stream);
            g_bytes_unref (bytes);
        }

        g_object_unref (request);
    }

    gboolean onDecidePolicy (WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer)
    {
        if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
        {
            webkit_policy_decision_ignore (decision);
            return TRUE;
        }

        if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION)
            return FALSE;

        auto* action = webkit_navigation_policy_decision_get_navigation_action (WEBKIT_NAVIGATION_POLICY_DECISION (decision));
        const char* uri = webkit_uri_request_get_uri (webkit_navigation_action_get_request (action));
        const std::string url (uri != nullptr ? uri : "");

        if (url.size() > protocol::maxTextBytes)
        {
            webkit_policy_decision_ignore (decision);
            return TRUE;
        }

        // The editor decides; the navigation waits for its answer.
        const auto id = helper.nextRequestId++;
        helper.policyDecisions[id] = WEBKIT_POLICY_DECISION (g_object_ref (decision));
        sendFrame (protocol::Kind::policyRequest, id, url);
        return TRUE;
    }

    void finishPolicy (const protocol::Frame& frame)
    {
        const auto it = helper.policyDecisions.find (frame.id);
        if (it == helper.policyDecisions.end())
            return;

        auto* decision = it->second;
        helper.policyDecisions.erase (it);

        if (frame.text == "1")
            webkit_policy_decision_use (decision);
        else
            webkit_policy_decision_ignore (decision);

        g_object_unref (decision);
    }

    GtkWidget* onCreateWindow (WebKitWebView*, WebKitNavigationAction*, gpointer)
    {
        return nullptr; // the page never opens windows of its own
    }

    void onLoadChanged (WebKitWebView* view, WebKitLoadEvent event, gpointer)
    {
        if (event != WEBKIT_LOAD_FINISHED)
            return;
        const char* uri = webkit_web_view_get_uri (view);
        helper.lastUrl = uri != nullptr ? uri : "";
        if (helper.lastUrl.size() <= protocol::maxTextBytes)
            sendFrame (protocol::Kind::loaded, 0, helper.lastUrl);
    }

    gboolean onWebProcessTerminated (WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer)
    {
        // A crashed page comes back rather than leaving the editor blank.
        if (! helper.lastUrl.empty())
            webkit_web_view_load_uri (view, helper.lastUrl.c_str());
        return FALSE;
    }

    void onScriptMessage (WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer)
    {
        JSCValue* value = webkit_javascript_result_get_js_value (result);
        if (value == nullptr || ! jsc_value_is_string (value))
            return;

        gchar* text = jsc_value_to_string (value);
        if (text == nullptr)
            return;

        const std::string_view message (text);
        if (message.size() <= protocol::maxPageMessageBytes)
            sendFrame (protocol::Kind::pageMessage, 0, {}, message);
        g_free (text);
    }

    void handleFrame (const protocol::Frame& frame)
    {
        switch (frame.kind)
        {
            case protocol::Kind::setup:
            {
                webkit_user_content_manager_remove_all_scripts (helper.contentManager);
                auto* script = webkit_user_script_new (frame.body.c_str(),
                                                       WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                                                       nullptr, nullptr);
                webkit_user_content_manager_add_script (helper.contentManager, script);
                webkit_user_script_unref (script);
                break;
            }
            case protocol::Kind::load:
                webkit_web_view_load_uri (helper.view, frame.text.c_str());
                break;
            case protocol::Kind::evaluate:
                webkit_web_view_evaluate_javascript (helper.view, frame.body.data(), (gssize) frame.body.size(),
                                                     nullptr, nullptr, nullptr, nullptr, nullptr);
                break;
            case protocol::Kind::resourceReply:
                finishResource (frame);
                break;
            case protocol::Kind::policyReply:
                finishPolicy (frame);
                break;
            case protocol::Kind::quit:
                quitNow (0);
            default:
                break;
        }
    }

    gboolean onCommandsReadable (gint fd, GIOCondition, gpointer)
    {
        char buffer[65536];

        for (;;)
        {
            const auto n = ::read (fd, buffer, sizeof (buffer));
            if (n > 0)
            {
                helper.decoder.append (buffer, (std::size_t) n);
                while (auto frame = helper.decoder.next())
                    handleFrame (*frame);
                if (helper.decoder.isBroken())
                    quitNow (1);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return G_SOURCE_CONTINUE;
            quitNow (0); // end of file or error: the editor is gone
        }
    }

    // glibc keeps a freed block in its heap for reuse and gives memory back only
    // from the top of a heap, so the pixel buffers, textures and scratch space that
    // painting allocates and frees leave each heap as large as its peak. Blocks of
    // 64 kB and more are mapped apart, and given back when freed, and a heap's
    // free top goes back beyond 128 kB: thirty to fifty megabytes less in the web
    // process. For this process and, through the environment (read when a process
    // starts; a value the user set stays), for WebKit's processes, which start
    // later. Called before any other thread exists.
    void keepHeapsLean()
    {
        constexpr int largeBlockBytes = 64 * 1024;
        constexpr int trimBytes = 128 * 1024;
        mallopt (M_MMAP_THRESHOLD, largeBlockBytes);
        mallopt (M_TRIM_THRESHOLD, trimBytes);
        setenv ("MALLOC_MMAP_THRESHOLD_", std::to_string (largeBlockBytes).c_str(), 0);
        setenv ("MALLOC_TRIM_THRESHOLD_", std::to_string (trimBytes).c_str(), 0);
    }

    // Whether OpenGL on this display is drawn by the processor (Mesa's llvmpipe or
    // softpipe, as on a machine without a graphics card or under Xvfb).
    bool drawsGlInSoftware()
    {
        auto* display = gdk_display_get_default();
        if (display == nullptr || ! GDK_IS_X11_DISPLAY (display))
            return false;

        const auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC> (eglGetProcAddress ("eglGetPlatformDisplayEXT"));
        if (getPlatformDisplay == nullptr)
            return false;

        auto* egl = getPlatformDisplay (EGL_PLATFORM_X11_KHR, gdk_x11_display_get_xdisplay (display), nullptr);
        if (egl == EGL_NO_DISPLAY || ! eglInitialize (egl, nullptr, nullptr))
            return false;

        bool software = false;
        const char* extensions = eglQueryString (egl, EGL_EXTENSIONS);
        using DriverName = const char* (*) (EGLDisplay);
        const auto driverName = reinterpret_cast<DriverName> (eglGetProcAddress ("eglGetDisplayDriverName"));
        if (extensions != nullptr && std::strstr (extensions, "EGL_MESA_query_driver") != nullptr && driverName != nullptr)
        {
            const char* name = driverName (egl);
            software = name != nullptr && (std::strcmp (name, "swrast") == 0 || std::strcmp (name, "kms_swrast") == 0);
        }

        eglTerminate (egl);
        return software;
    }

    // Read by the web process when it starts, which inherits this environment; a
    // value the user set stays.
    void tuneWebProcessForSoftwareGl()
    {
        if (! drawsGlInSoftware())
            return;

        // Skia paints the layer tiles into memory on its processor threads, rather than
        // through OpenGL, which here is the processor as well; OpenGL still composites
        // the layers and draws the particle field. Painting through llvmpipe kept a
        // context of its own with Skia's texture caches and glyph atlases and the code
        // it compiled for Skia's shaders, some fifty megabytes per open editor, and
        // compiling those shaders held the page's first frames back by seconds. The
        // page looks the same: the two paint the same shapes, and differ only in the
        // rounding of a few edge and gradient pixels.
        g_setenv ("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", FALSE);

        // Where the user turned that off: one thread paints through OpenGL instead of
        // two. Under llvmpipe each has its own context, texture pool and allocator
        // arena, some twenty megabytes per open editor, and the second draws no faster
        // since llvmpipe already spreads each tile over every core.
        g_setenv ("WEBKIT_SKIA_GPU_PAINTING_THREADS", "1", FALSE);
    }

    // When WebKit releases memory in the web process: its pressure handler measures
    // the process every five seconds and, above the conservative share of the limit
    // (about 100 MB, which the page always passes), drops caches it can rebuild and
    // hands glibc's free pages back (malloc_trim), eight to eighteen megabytes per open
    // editor from the second measurement on. The strict share (512 MB) also collects
    // garbage and discards compiled code; the page stays well below it, and it freed no
    // more when tried. The process is never killed (threshold 0).
    // VARNEL_WEBKIT_MEMORY_PRESSURE="off" keeps WebKit's defaults, and
    // "<limit MB>:<conservative>:<strict>:<poll seconds>" sets other values.
    WebKitMemoryPressureSettings* createMemoryPressureSettings()
    {
        unsigned limitMb = 1024;
        double conservative = 0.1, strict = 0.5, pollSeconds = 5.0;

        if (const char* user = g_getenv ("VARNEL_WEBKIT_MEMORY_PRESSURE"); user != nullptr)
        {
            if (std::strcmp (user, "off") == 0)
                return nullptr;

            unsigned l = 0;
            double c = 0.0, s = 0.0, p = 0.0;
            if (std::sscanf (user, "%u:%lf:%lf:%lf", &l, &c, &s, &p) == 4 && l > 0 && c > 0.0 && c < s && s < 1.0 && p > 0.0)
            {
                limitMb = l;
                conservative = c;
                strict = s;
                pollSeconds = p;
            }
            else
            {
                std::fprintf (stderr, "varnel-webview-helper: VARNEL_WEBKIT_MEMORY_PRESSURE is not \"off\" or "
                                      "<limit MB>:<conservative>:<strict>:<poll seconds> with 0 < conservative < strict < 1\n");
            }
        }

        auto* settings = webkit_memory_pressure_settings_new();
        webkit_memory_pressure_settings_set_memory_limit (settings, limitMb);
        // Each threshold must stay on its side of the other at every step (defaults 0.33, 0.5).
        if (conservative < webkit_memory_pressure_settings_get_strict_threshold (settings))
        {
            webkit_memory_pressure_settings_set_conservative_threshold (settings, conservative);
            webkit_memory_pressure_settings_set_strict_threshold (settings, strict);
        }
        else
        {
            webkit_memory_pressure_settings_set_strict_threshold (settings, strict);
            webkit_memory_pressure_settings_set_conservative_threshold (settings, conservative);
        }
        webkit_memory_pressure_settings_set_kill_threshold (settings, 0.0);
        webkit_memory_pressure_settings_set_poll_interval (settings, pollSeconds);
        return settings;
    }

    WebKitWebContext* createContext()
    {
        // Local storage and caches persist per user, apart from any other WebKit program.
        gchar* dataDir = g_build_filename (g_get_user_data_dir(), "Varnel Audio", "Varnel Reverb", "WebKit", nullptr);
        gchar* cacheDir = g_build_filename (g_get_user_cache_dir(), "Varnel Audio", "Varnel Reverb", "WebKit", nullptr);
        auto* dataManager = webkit_website_data_manager_new ("base-data-directory", dataDir,
                                                             "base-cache-directory", cacheDir, nullptr);
        g_free (dataDir);
        g_free (cacheDir);

        auto* pressure = createMemoryPressureSettings();
        auto* context = WEBKIT_WEB_CONTEXT (g_object_new (WEBKIT_TYPE_WEB_CONTEXT,
                                                          "website-data-manager", dataManager,
                                                          "memory-pressure-settings", pressure,
                                                          nullptr));
        if (pressure != nullptr)
            webkit_memory_pressure_settings_free (pressure);
        g_object_unref (dataManager);

        // One local page without history: no page or back-forward caches to keep.
        webkit_web_context_set_cache_model (context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);

        webkit_web_context_register_uri_scheme (context, scheme, onResourceRequest, nullptr, nullptr);
        auto* security = webkit_web_context_get_security_manager (context);
        webkit_security_manager_register_uri_scheme_as_secure (security, scheme);
        webkit_security_manager_register_uri_scheme_as_cors_enabled (security, scheme);
        return context;
    }
}

int main (int argc, char** argv)
{
    std::signal (SIGPIPE, SIG_IGN);
    prctl (PR_SET_PDEATHSIG, SIGTERM);
    keepHeapsLean();

    if (fcntl (commandFd, F_SETFD, FD_CLOEXEC) != 0 || fcntl (eventFd, F_SETFD, FD_CLOEXEC) != 0)
    {
        std::fprintf (stderr, "varnel-webview-helper: started without its pipes\n");
        return 2;
    }
    fcntl (commandFd, F_SETFL, fcntl (commandFd, F_GETFL) | O_NONBLOCK);

    if (! gtk_init_check (&argc, &argv))
    {
        std::fprintf (stderr, "varnel-webview-helper: no display\n");
        return 3;
    }

    tuneWebProcessForSoftwareGl();
    auto* context = createContext();
    helper.contentManager = webkit_user_content_manager_new();
    g_signal_connect (helper.contentManager, "script-message-received::varnelBridge", G_CALLBACK (onScriptMessage), nullptr);
    webkit_user_content_manager_register_script_message_handler (helper.contentManager, bridgeHandlerName);

    helper.view = WEBKIT_WEB_VIEW (g_object_new (WEBKIT_TYPE_WEB_VIEW,
                                                 "web-context", context,
                                                 "user-content-manager", helper.contentManager,
                                                 nullptr));

    auto* settings = webkit_web_view_get_settings (helper.view);
    webkit_settings_set_allow_file_access_from_file_urls (settings, FALSE);
    webkit_settings_set_allow_universal_access_from_file_urls (settings, FALSE);
    webkit_settings_set_javascript_can_open_windows_automatically (settings, FALSE);
    webkit_settings_set_enable_developer_extras (settings, FALSE);

    g_signal_connect (helper.view, "decide-policy", G_CALLBACK (onDecidePolicy), nullptr);
    g_signal_connect (helper.view, "create", G_CALLBACK (onCreateWindow), nullptr);
    g_signal_connect (helper.view, "load-changed", G_CALLBACK (onLoadChanged), nullptr);
    g_signal_connect (helper.view, "web-process-terminated", G_CALLBACK (onWebProcessTerminated), nullptr);

    GtkWidget* plug = gtk_plug_new (0);
    gtk_container_add (GTK_CONTAINER (plug), GTK_WIDGET (helper.view));
    gtk_widget_show_all (plug);

    g_unix_fd_add (commandFd, (GIOCondition) (G_IO_IN | G_IO_HUP | G_IO_ERR), onCommandsReadable, nullptr);
    sendFrame (protocol::Kind::ready, (uint32_t) gtk_plug_get_id (GTK_PLUG (plug)));

    gtk_main();
    return 0;
}
