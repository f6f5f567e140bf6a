// A GTK module for tests: the editor host puts it into GTK_MODULES, so that the
// browser helper loads it at start. It connects to the Unix socket named by
// VARNEL_EDITORHOST_PROBE and lets the test run scripts in the page (the body of an
// async function, whose result comes back as JSON) and see every message the page
// posts to the editor, with the time it arrived. The helper itself knows nothing of it.
//
// It also adds a recorder to every document, run right after the editor's own start
// script and before the page: window.__editorhostProbe notes when the page sends its
// "initialize" and keeps every "varnelFrame" event with its arrival time. With
// VARNEL_EDITORHOST_HOLD_INITIALIZE_MS set, the first "initialize" (the page's own) is
// held back that long, so that a test can watch the time before it.

#include <HelperProtocol.h>

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace protocol = webview::protocol;

namespace
{
    // Minus one means no connection: send() then drops what it is given. A failed connect and the
    // end of the stream both bring it back to that value.
    int probeSocket = -1;
    // Lives across reads, because a frame may arrive in pieces and its first bytes must wait here
    // for the rest.
    protocol::Decoder decoder;

    // Encodes one frame and writes it whole, or gives up without telling the caller. A late script
    // result may therefore still call it after the test has hung up.
    void send (protocol::Kind kind, uint32_t id, std::string_view text = {}, std::string_view body = {})
    {
        if (probeSocket < 0)
            return;
        const auto frame = protocol::encode (kind, id, text, body);
        std::size_t written = 0;
        while (written < frame.size())
        {
            // A stream socket may take only part of the frame, so the loop goes on from the
            // written offset. MSG_NOSIGNAL turns a closed peer into an error return, where SIGPIPE
            // would end the helper.
            const auto n = ::send (probeSocket, frame.data() + written, frame.size() - written, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return;
            written += (std::size_t) n;
        }
    }

    std::string recorderScript (long holdMs)
    {
        // The raw string is split to insert the number, so 250 gives "holdMs: 250,". The script
        // wraps emitEvent and emitByBackend and still passes calls on; only the first "initialize"
        // can wait, as held is set before its timer starts. When the 3001st frame arrives the
        // oldest 1000 go, leaving 2001 and dropped at 1000, so frames[i] is arrival number i +
        // dropped, counted from zero.
        return R"js(
(function () {
  const juce = window.__JUCE__;
  if (!juce || !juce.backend || window.__editorhostProbe) return;
  const backend = juce.backend;
  const probe = window.__editorhostProbe = {
    installedAt: performance.now(), holdMs: )js" + std::to_string (holdMs) + R"js(,
    held: false, initializeSentAt: null, frames: [], dropped: 0,
  };
  const emit = backend.emitEvent.bind(backend);
  backend.emitEvent = function (eventId, object) {
    const initialize = eventId === "__juce__invoke" && object && Array.isArray(object.params)
      && object.params[0] === "initialize";
    if (initialize) {
      const send = () => {
        if (probe.initializeSentAt === null) probe.initializeSentAt = performance.now();
        emit(eventId, object);
      };
      if (probe.holdMs > 0 && !probe.held) { probe.held = true; setTimeout(send, probe.holdMs); return; }
      send();
      return;
    }
    emit(eventId, object);
  };
  const fromBackend = backend.emitByBackend.bind(backend);
  backend.emitByBackend = function (eventId, text) {
    if (eventId === "varnelFrame") {
      probe.frames.push({ at: performance.now(), text });
      if (probe.frames.length > 3000) { probe.frames.splice(0, 1000); probe.dropped += 1000; }
    }
    fromBackend(eventId, text);
  };
})();
)js";
    }

    // Zero holds nothing back. gtk_module_init sets it before it installs the load hook, which
    // copies it into the script text.
    long heldInitializeMs = 0;

    // Emission hook for "load-changed" on any web view: values[0] is the view and values[1] the
    // load event. Returning TRUE keeps the hook installed, also after its work is done.
    gboolean onLoadChanged (GSignalInvocationHint*, guint count, const GValue* values, gpointer)
    {
        // The script stays with the content manager for later documents, so adding it on every
        // load would only pile up copies.
        static bool added = false;
        if (added || count < 2 || g_value_get_enum (&values[1]) != WEBKIT_LOAD_STARTED)
            return TRUE;

        auto* view = WEBKIT_WEB_VIEW (g_value_get_object (&values[0]));
        auto* manager = webkit_web_view_get_user_content_manager (view);
        // User scripts run in the order they were added. Adding this one as the load starts puts
        // it behind those already present, which matters because it returns at once if
        // window.__JUCE__ does not exist yet.
        const auto source = recorderScript (heldInitializeMs);
        auto* script = webkit_user_script_new (source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script (manager, script);
        // The manager keeps its own reference, so the one from the constructor is given up here.
        webkit_user_script_unref (script);
        added = true;
        return TRUE;
    }

    // Walks down a chain of single-child containers. Containers that are not a GtkBin end the
    // search, so a view placed inside a box would not be found.
    WebKitWebView* findView (GtkWidget* widget)
    {
        if (WEBKIT_IS_WEB_VIEW (widget))
            return WEBKIT_WEB_VIEW (widget);
        if (GTK_IS_BIN (widget))
            if (auto* child = gtk_bin_get_child (GTK_BIN (widget)))
                return findView (child);
        return nullptr;
    }

    // Searches anew for each request, so no pointer is kept to a view that may since have been
    // destroyed. Null means that no window holds one yet.
    WebKitWebView* theView()
    {
        WebKitWebView* found = nullptr;
        GList* windows = gtk_window_list_toplevels();
        for (GList* w = windows; w != nullptr && found == nullptr; w = w->next)
            found = findView (GTK_WIDGET (w->data));
        // The caller owns the list but not the windows in it, so only the list is freed.
        g_list_free (windows);
        return found;
    }

    void onScriptFinished (GObject* source, GAsyncResult* result, gpointer data)
    {
        // The request's id travels inside the user data pointer itself, so there is nothing to
        // free. It lets the test match answers that come back in another order than the scripts
        // were sent.
        const auto id = (uint32_t) GPOINTER_TO_UINT (data);
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish (WEBKIT_WEB_VIEW (source), result, &error);

        // A null value means the script failed or threw. The test still gets an answer under its
        // id, so it need not wait for a timeout.
        if (value == nullptr)
        {
            send (protocol::Kind::evaluateResult, id, "error", error != nullptr ? error->message : "failed");
            if (error != nullptr)
                g_error_free (error);
            return;
        }

        gchar* json = jsc_value_to_json (value, 0);
        // A result without JSON text is reported as "null", so an "ok" answer still carries a body
        // that parses.
        send (protocol::Kind::evaluateResult, id, "ok", json != nullptr ? json : "null");
        g_free (json);
        g_object_unref (value);
    }

    // Runs on the main loop when the probe socket has data or is closed. Scripts are only started
    // here; their results leave later through onScriptFinished.
    gboolean onProbeReadable (gint fd, GIOCondition, gpointer)
    {
        char buffer[65536];
        const auto n = ::read (fd, buffer, sizeof (buffer));
        // Zero is the end of the stream. Returning G_SOURCE_REMOVE drops the watch along with the
        // descriptor, which would otherwise keep waking the loop.
        if (n <= 0)
        {
            ::close (fd);
            probeSocket = -1;
            return G_SOURCE_REMOVE;
        }

        decoder.append (buffer, (std::size_t) n);
        // One read may complete several frames or none, so the decoder is emptied before returning
        // to the loop.
        while (auto frame = decoder.next())
        {
            if (frame->kind != protocol::Kind::evaluate)
                continue;
            auto* view = theView();
            if (view == nullptr)
            {
                send (protocol::Kind::evaluateResult, frame->id, "error", "no web view yet");
                continue;
            }
            // The length is passed explicitly, so the script need not end in a null byte.
            webkit_web_view_call_async_javascript_function (view, frame->body.data(), (gssize) frame->body.size(),
                                                            nullptr, nullptr, nullptr, nullptr,
                                                            onScriptFinished, GUINT_TO_POINTER (frame->id));
        }
        return G_SOURCE_CONTINUE;
    }

    // Sees messages for every handler name, because the hook is installed with detail 0. It only
    // observes: the regular signal handlers still receive the message.
    gboolean onScriptMessage (GSignalInvocationHint*, guint count, const GValue* values, gpointer)
    {
        // Taken before the text is converted, so that the cost of a long message does not count.
        // The clock is monotonic and in microseconds.
        const auto arrived = std::to_string (g_get_monotonic_time());
        if (count >= 2)
        {
            auto* result = static_cast<WebKitJavascriptResult*> (g_value_get_boxed (&values[1]));
            // Borrowed from the result, unlike the value in onScriptFinished, so it is not
            // released here.
            JSCValue* value = result != nullptr ? webkit_javascript_result_get_js_value (result) : nullptr;
            if (value != nullptr && jsc_value_is_string (value))
            {
                gchar* text = jsc_value_to_string (value);
                const std::string_view body (text != nullptr ? text : "");
                // At most 1048576 bytes of a message are passed on; what lies beyond is cut off.
                send (protocol::Kind::pageMessage, 0, arrived, body.substr (0, 1u << 20));
                g_free (text);
            }
        }
        return TRUE;
    }
}

// Without a socket path, under another program name or when the connection fails, it returns
// before any hook is installed and the helper runs as usual.
extern "C" G_MODULE_EXPORT void gtk_module_init (gint*, gchar***)
{
    // Only the helper itself is probed, not the WebKit processes it starts.
    g_unsetenv ("GTK_MODULES");
    const char* path = std::getenv ("VARNEL_EDITORHOST_PROBE");
    if (path == nullptr || *path == '\0' || g_strcmp0 (g_get_prgname(), "varnel-webview-helper") != 0)
        return;

    probeSocket = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    g_strlcpy (address.sun_path, path, sizeof (address.sun_path));
    if (::connect (probeSocket, reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0)
    {
        ::close (probeSocket);
        probeSocket = -1;
        return;
    }

    // Signals are registered when their class is initialised. Without this reference the lookup
    // could run too early and return 0; the web view class below needs the same.
    g_type_class_ref (WEBKIT_TYPE_USER_CONTENT_MANAGER);
    const auto signal = g_signal_lookup ("script-message-received", WEBKIT_TYPE_USER_CONTENT_MANAGER);
    g_signal_add_emission_hook (signal, 0, onScriptMessage, nullptr, nullptr);

    if (const char* hold = std::getenv ("VARNEL_EDITORHOST_HOLD_INITIALIZE_MS"))
        heldInitializeMs = std::strtol (hold, nullptr, 10);
    g_type_class_ref (WEBKIT_TYPE_WEB_VIEW);
    g_signal_add_emission_hook (g_signal_lookup ("load-changed", WEBKIT_TYPE_WEB_VIEW), 0, onLoadChanged, nullptr, nullptr);
    // Hang-up and error are watched too, so that the read in onProbeReadable notices the end and
    // closes the socket.
    g_unix_fd_add (probeSocket, (GIOCondition) (G_IO_IN | G_IO_HUP | G_IO_ERR), onProbeReadable, nullptr);
    // Sent last, with the process id in the id field: once the test receives it, the hooks and the
    // socket watch are in place.
    send (protocol::Kind::ready, (uint32_t) ::getpid());
}
