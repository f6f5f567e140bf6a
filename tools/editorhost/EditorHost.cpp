#include "EditorHost.h"

#include <BoundedJson.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cerrno>
#include <cmath>
#include <iostream>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace protocol = webview::protocol;

namespace editorhost
{
    bool waitUntil (const std::function<bool()>& condition, double seconds)
    {
        const auto deadline = Clock::now() + std::chrono::duration<double> (seconds);
        for (;;)
        {
            if (condition())
                return true;
            if (Clock::now() > deadline)
                return false;
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }
    }

    //==============================================================================
    bool Checks::expect (bool condition, const juce::String& what)
    {
        if (condition)
        {
            ++passed;
            std::cout << "  ok    " << what << std::endl;
        }
        else
        {
            ++failed;
            std::cout << "  FAIL  " << what << std::endl;
        }
        return condition;
    }

    void Checks::printSummary() const
    {
        std::cout << "editorhost: " << passed << " passed, " << failed << " failed" << std::endl;
    }

    //==============================================================================
    PageProbe::PageProbe (int socketFd, int pid) : fd (socketFd), helperPid (pid) {}

    PageProbe::~PageProbe()
    {
        ::close (fd);
    }

    void PageProbe::pump (int timeoutMs)
    {
        pollfd p { fd, POLLIN, 0 };
        if (::poll (&p, 1, timeoutMs) <= 0)
            return;

        char buffer[65536];
        const auto n = ::read (fd, buffer, sizeof (buffer));
        if (n <= 0)
            return;

        decoder.append (buffer, (std::size_t) n);
        while (auto frame = decoder.next())
        {
            if (frame->kind == protocol::Kind::evaluateResult)
            {
                Result r;
                r.ok = frame->text == "ok";
                if (r.ok)
                    r.value = webview::parseJson (frame->body).value_or (juce::var());
                else
                    r.error = juce::String::fromUTF8 (frame->body.data(), (int) frame->body.size());
                results[frame->id] = r;
            }
            else if (frame->kind == protocol::Kind::pageMessage)
            {
                const auto micros = std::stoll (frame->text);
                messages.push_back ({ (double) micros / 1000.0,
                                      juce::String::fromUTF8 (frame->body.data(), (int) frame->body.size()) });
            }
        }
    }

    PageProbe::Result PageProbe::evaluate (const juce::String& functionBody, double timeoutSeconds)
    {
        const auto id = nextId++;
        const auto frame = protocol::encode (protocol::Kind::evaluate, id, {}, functionBody.toStdString());
        if (::send (fd, frame.data(), frame.size(), MSG_NOSIGNAL) != (ssize_t) frame.size())
            return { false, {}, "probe connection lost" };

        const auto deadline = Clock::now() + std::chrono::duration<double> (timeoutSeconds);
        while (results.count (id) == 0 && Clock::now() < deadline)
            pump (20);

        if (results.count (id) == 0)
            return { false, {}, "timed out" };
        auto result = results[id];
        results.erase (id);
        return result;
    }

    bool PageProbe::waitForTrue (const juce::String& functionBody, double timeoutSeconds)
    {
        return waitUntil ([&]
        {
            const auto r = evaluate (functionBody, 2.0);
            return r.ok && r.value.isBool() && (bool) r.value;
        }, timeoutSeconds);
    }

    std::vector<PageProbe::Message> PageProbe::pageMessages()
    {
        pump (0);
        return messages;
    }

    //==============================================================================
    ProbeServer::ProbeServer (const juce::File& socketPath) : path (socketPath)
    {
        path.deleteFile();
        listening = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        path.getFullPathName().copyToUTF8 (address.sun_path, sizeof (address.sun_path));
        if (::bind (listening, reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0 || ::listen (listening, 8) != 0)
        {
            std::cerr << "editorhost: cannot listen on " << path.getFullPathName() << std::endl;
            ::close (listening);
            listening = -1;
        }
    }

    ProbeServer::~ProbeServer()
    {
        if (listening >= 0)
            ::close (listening);
        path.deleteFile();
    }

    std::unique_ptr<PageProbe> ProbeServer::accept (double timeoutSeconds)
    {
        pollfd p { listening, POLLIN, 0 };
        if (listening < 0 || ::poll (&p, 1, (int) (timeoutSeconds * 1000)) <= 0)
            return {};

        const int connection = ::accept4 (listening, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            return {};

        // The probe's first frame names the helper it runs in.
        protocol::Decoder decoder;
        const auto deadline = Clock::now() + std::chrono::seconds (5);
        while (Clock::now() < deadline)
        {
            pollfd c { connection, POLLIN, 0 };
            if (::poll (&c, 1, 100) <= 0)
                continue;
            char buffer[256];
            const auto n = ::read (connection, buffer, sizeof (buffer));
            if (n <= 0)
                break;
            decoder.append (buffer, (std::size_t) n);
            if (auto frame = decoder.next(); frame && frame->kind == protocol::Kind::ready)
                return std::make_unique<PageProbe> (connection, (int) frame->id);
        }

        ::close (connection);
        return {};
    }

    //==============================================================================
    HostedPlugin::HostedPlugin (const juce::File& bundle)
    {
        onMessageThread ([&]
        {
            juce::VST3PluginFormat format;
            juce::OwnedArray<juce::PluginDescription> types;
            format.findAllTypesForFile (types, bundle.getFullPathName());
            if (types.isEmpty())
            {
                std::cerr << "editorhost: no plug-in in " << bundle.getFullPathName() << std::endl;
                return;
            }

            juce::String error;
            instance = format.createInstanceFromDescription (*types[0], 48000.0, 512, error);
            if (instance == nullptr)
                std::cerr << "editorhost: cannot load the plug-in: " << error << std::endl;
            else
                instance->prepareToPlay (48000.0, 512);
        });
    }

    HostedPlugin::~HostedPlugin()
    {
        onMessageThread ([&]
        {
            editor.reset();
            if (instance != nullptr)
                instance->releaseResources();
            instance.reset();
        });
    }

    void HostedPlugin::openEditor()
    {
        onMessageThread ([&]
        {
            if (instance == nullptr || editor != nullptr)
                return;
            editorRequestedAtMs = juce::Time::getMillisecondCounterHiRes();
            editor.reset (instance->createEditorIfNeeded());
            if (editor == nullptr)
                return;
            // Side by side, so that a screenshot of one never shows another.
            static int windowsOpened = 0;
            editor->setTopLeftPosition (20 + 1240 * (windowsOpened++ % 2), 20);
            editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
            editor->setVisible (true);
        });
    }

    void HostedPlugin::closeEditor()
    {
        // JUCE's hosting embeds the plug-in's window with the framework's embedding
        // component, which answers a resize with a message pointing back at itself:
        // the X events of a last resize are let in and their messages run first.
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
        onMessageThread ([] {});
        onMessageThread ([&]
        {
            if (editor != nullptr && instance != nullptr)
                instance->editorBeingDeleted (editor.get());
            editor.reset();
        });
    }

    unsigned long HostedPlugin::getWindowId() const
    {
        return onMessageThread ([&]
        {
            auto* peer = editor != nullptr ? editor->getPeer() : nullptr;
            return peer != nullptr ? (unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle() : 0ul;
        });
    }

    //==============================================================================
    AudioThread::AudioThread (juce::AudioPluginInstance& instanceToRun)
        : instance (instanceToRun), thread ([this] { run(); })
    {
    }

    AudioThread::~AudioThread()
    {
        stop = true;
        thread.join();
    }

    void AudioThread::run()
    {
        constexpr int blockSize = 512;
        constexpr double rate = 48000.0;
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        double phase = 0.0;
        const auto period = std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> (blockSize / rate));
        auto next = Clock::now();

        while (! stop)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                const auto sample = 0.3f * (float) std::sin (phase);
                phase = std::fmod (phase + juce::MathConstants<double>::twoPi * 440.0 / rate, juce::MathConstants<double>::twoPi);
                buffer.setSample (0, i, sample);
                buffer.setSample (1, i, sample);
            }
            instance.processBlock (buffer, midi);
            ++blocks;
            next += period;
            std::this_thread::sleep_until (next);
        }
    }

    //==============================================================================
    juce::Image captureWindow (unsigned long window, const juce::File& pngFile)
    {
        Display* display = XOpenDisplay (nullptr);
        if (display == nullptr || window == 0)
            return {};

        XWindowAttributes attributes {};
        XGetWindowAttributes (display, (Window) window, &attributes);

        // From the root window, so that the embedded helper's pixels are included
        // exactly as the screen shows them.
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates (display, (Window) window, DefaultRootWindow (display), 0, 0, &x, &y, &child);
        XImage* pixels = XGetImage (display, DefaultRootWindow (display), x, y,
                                    (unsigned) attributes.width, (unsigned) attributes.height, AllPlanes, ZPixmap);
        if (pixels == nullptr)
        {
            XCloseDisplay (display);
            return {};
        }

        juce::Image image (juce::Image::RGB, attributes.width, attributes.height, false);
        for (int row = 0; row < attributes.height; ++row)
            for (int col = 0; col < attributes.width; ++col)
            {
                const auto p = XGetPixel (pixels, col, row);
                image.setPixelAt (col, row, juce::Colour ((juce::uint8) ((p >> 16) & 0xff), (juce::uint8) ((p >> 8) & 0xff),
                                                          (juce::uint8) (p & 0xff)));
            }

        XDestroyImage (pixels);
        XCloseDisplay (display);

        pngFile.getParentDirectory().createDirectory();
        pngFile.deleteFile();
        juce::FileOutputStream out (pngFile);
        juce::PNGImageFormat().writeImageToStream (image, out);
        return image;
    }

    //==============================================================================
    bool processExists (int pid)
    {
        const auto status = juce::File ("/proc/" + juce::String (pid) + "/stat").loadFileAsString();
        if (status.isEmpty())
            return false;
        // A zombie has ended; only its entry waits for its parent.
        const auto state = status.fromLastOccurrenceOf (")", false, false).trimStart().substring (0, 1);
        return state != "Z" && state != "X";
    }

    std::vector<int> descendantsOf (int pid)
    {
        std::vector<int> found;
        std::vector<int> frontier { pid };
        while (! frontier.empty())
        {
            const auto parent = frontier.back();
            frontier.pop_back();
            for (const auto& entry : juce::File ("/proc").findChildFiles (juce::File::findDirectories, false))
            {
                const auto child = entry.getFileName().getIntValue();
                if (child <= 0)
                    continue;
                const auto stat = entry.getChildFile ("stat").loadFileAsString();
                const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false), " ", "");
                if (fields.size() > 2 && fields[2].getIntValue() == parent)
                {
                    found.push_back (child);
                    frontier.push_back (child);
                }
            }
        }
        return found;
    }

    bool processMapsLibrary (int pid, const juce::String& libraryPart)
    {
        return juce::File ("/proc/" + juce::String (pid) + "/maps").loadFileAsString().contains (libraryPart);
    }

    long proportionalSetSizeKb (int pid)
    {
        juce::StringArray lines;
        juce::File ("/proc/" + juce::String (pid) + "/smaps_rollup").readLines (lines);
        for (const auto& line : lines)
            if (line.startsWith ("Pss:"))
                return line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue();
        return 0;
    }

    //==============================================================================
    juce::String callVarnel (const juce::String& paramsJson, int resultId)
    {
        return R"js(
const juce = window.__JUCE__;
return await new Promise((resolve) => {
  const id = )js" + juce::String (resultId) + R"js(;
  const token = juce.backend.addEventListener("__juce__complete", (event) => {
    if (event.promiseId === id) { juce.backend.removeEventListener(token); resolve(event.result); }
  });
  juce.backend.emitEvent("__juce__invoke", { name: "varnel", params: )js" + paramsJson + R"js(, resultId: id });
  setTimeout(() => resolve("timeout"), 4000);
});
)js";
    }

    juce::String json (const juce::var& v) { return juce::JSON::toString (v, true); }

    bool waitForPage (PageProbe& probe)
    {
        return probe.waitForTrue ("return document.readyState === 'complete' && !!window.__JUCE__;", 20.0);
    }

    std::unique_ptr<PageProbe> openAndProbe (Context& context, HostedPlugin& plugin, Checks& checks)
    {
        plugin.openEditor();
        checks.expect (plugin.getEditor() != nullptr, "the host opens the plug-in's editor");
        auto probe = context.probes != nullptr ? context.probes->accept (20.0) : nullptr;
        checks.expect (probe != nullptr, "a browser helper starts for the editor");
        if (probe != nullptr)
            checks.expect (waitForPage (*probe), "the page loads");
        return probe;
    }
}
