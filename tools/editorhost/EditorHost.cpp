/*
 * Loads a plug-in bundle as a host would, opens its editor and looks into the editor's page from
 * outside. The browser helper that starts with the editor connects to ProbeServer's socket, and
 * accept turns that connection into a PageProbe, which runs JavaScript in the page. HostedPlugin
 * creates and destroys the instance and its editor on the message thread, while AudioThread calls
 * processBlock from a thread of its own. Screenshots come from the X server, process and memory
 * figures from /proc. The waiting is done on the calling thread, which therefore must not be the
 * message thread that the editor needs to run.
 */
#include "EditorHost.h"
#include "ParameterOrder.h"

#include <BoundedJson.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <iostream>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <unordered_set>

namespace protocol = webview::protocol;

namespace editorhost
{
    // Tries the condition about every 10 ms. The condition's own running time counts too, so a
    // slow one can carry the call past the given seconds.
    bool waitUntil (const std::function<bool()>& condition, double seconds)
    {
        const auto deadline = Clock::now() + std::chrono::duration<double> (seconds);
        for (;;)
        {
            // Tested before the clock, so the condition runs at least once even with zero seconds,
            // and once more after the last sleep.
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
        // Handed back so that a caller can stop at a failed check, as openReadyPage does.
        return condition;
    }

    // The text comes from a function because it is built after the wait: it then reports the
    // values that ended the wait, not those from before it.
    bool Checks::expectWithin (double seconds, const std::function<bool()>& condition, const std::function<juce::String()>& what)
    {
        const auto held = waitUntil (condition, seconds);
        return expect (held, what());
    }

    void Checks::printSummary() const
    {
        std::cout << "editorhost: " << passed << " passed, " << failed << " failed" << std::endl;
    }

    //==============================================================================
    PageProbe::PageProbe (int socketFd, int pid) : fd (socketFd), helperPid (pid) {}

    // The probe owns the connection that ProbeServer::accept handed to it.
    PageProbe::~PageProbe()
    {
        ::close (fd);
    }

    // Does at most one poll and one read, then sorts every complete frame into results or
    // messages. A timeout of 0 takes only what has already arrived.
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
        // One read can bring several frames or just part of one; an incomplete rest stays in the
        // decoder until a later pump completes it.
        while (auto frame = decoder.next())
        {
            if (frame->kind == protocol::Kind::evaluateResult)
            {
                // The frame's text says whether the script succeeded, and the body is then its
                // JSON value or else the error message. A body that does not parse leaves ok true
                // with a void value.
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
                // The text is a time in microseconds, kept as milliseconds: 1500 becomes 1.5.
                const auto micros = std::stoll (frame->text);
                messages.push_back ({ (double) micros / 1000.0,
                                      juce::String::fromUTF8 (frame->body.data(), (int) frame->body.size()) });
            }
        }
    }

    // Sends the script under a fresh id and pumps until the result with that id is in. A late
    // answer to an earlier call that timed out is filed under its own id, so it cannot be taken
    // for this one, and page messages that arrive meanwhile are kept.
    PageProbe::Result PageProbe::evaluate (const juce::String& functionBody, double timeoutSeconds)
    {
        const auto id = nextId++;
        const auto frame = protocol::encode (protocol::Kind::evaluate, id, {}, functionBody.toStdString());
        // With MSG_NOSIGNAL a helper that has gone gives an error here; otherwise SIGPIPE would by
        // default end the whole host.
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

    // Only a real boolean true counts, not 1 or "true". A script that fails or times out is simply
    // tried again, which lets this be used while the page is still loading. Each try may take 2 s,
    // so the last one can overrun the timeout by about that much.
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
        // Takes in what has arrived without waiting. The list is not emptied, so each call returns
        // the earlier messages again along with the new ones.
        pump (0);
        return messages;
    }

    //==============================================================================
    ProbeServer::ProbeServer (const juce::File& socketPath) : path (socketPath)
    {
        // A socket file left by an earlier run would make bind fail, as the path must not exist
        // yet.
        path.deleteFile();
        listening = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        // sun_path holds 108 bytes on Linux including the terminator, so the socket's full path
        // has to be shorter than that.
        path.getFullPathName().copyToUTF8 (address.sun_path, sizeof (address.sun_path));
        if (::bind (listening, reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0 || ::listen (listening, 8) != 0)
        {
            std::cerr << "editorhost: cannot listen on " << path.getFullPathName() << std::endl;
            ::close (listening);
            // The value -1 marks a server that is not listening; accept and the destructor both
            // test for it.
            listening = -1;
        }
    }

    ProbeServer::~ProbeServer()
    {
        if (listening >= 0)
            ::close (listening);
        path.deleteFile();
    }

    // Waits up to the timeout for a connection and then up to 5 s more for its ready frame. The
    // returned probe owns the connection; in every other case the connection is closed here and
    // the result is null.
    std::unique_ptr<PageProbe> ProbeServer::accept (double timeoutSeconds)
    {
        pollfd p { listening, POLLIN, 0 };
        // The -1 is tested first because poll ignores a negative descriptor and would just sit out
        // the whole timeout.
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
            // Waiting in steps of 100 ms lets the loop notice its deadline even when the other
            // side connects and then stays silent.
            if (::poll (&c, 1, 100) <= 0)
                continue;
            char buffer[256];
            const auto n = ::read (connection, buffer, sizeof (buffer));
            if (n <= 0)
                break;
            decoder.append (buffer, (std::size_t) n);
            // The ready frame carries the helper's process id in its id field; closeAndWait later
            // watches that process. A first frame of another kind is dropped and the loop reads
            // on.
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
            // Only the first plug-in found in the bundle is loaded. The rate and block size are
            // the ones AudioThread runs with, so the two places have to change together. After a
            // failure the instance stays null.
            instance = format.createInstanceFromDescription (*types[0], 48000.0, 512, error);
            if (instance == nullptr)
                std::cerr << "editorhost: cannot load the plug-in: " << error << std::endl;
            else
                instance->prepareToPlay (48000.0, 512);
        });
    }

    HostedPlugin::~HostedPlugin()
    {
        // The editor goes before the instance it refers to. An AudioThread on this instance must
        // have ended by now: bridgeScenario declares it after the plugin, so it is destroyed
        // first.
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
            // A second call with the editor still open changes nothing; after closeEditor a new
            // one can be opened.
            if (instance == nullptr || editor != nullptr)
                return;
            // Taken before the editor is created, so that times measured from here include its
            // creation.
            editorRequestedAtMs = juce::Time::getMillisecondCounterHiRes();
            editor.reset (instance->createEditorIfNeeded());
            if (editor == nullptr)
                return;
            // Side by side, so that a screenshot of one never shows another.
            static int windowsOpened = 0;
            // The left edge alternates: the first window is at 20, the second at 20 + 1240 = 1260,
            // the third at 20 again. The counter needs no lock, as it is touched only on the
            // message thread.
            editor->setTopLeftPosition (20 + 1240 * (windowsOpened++ % 2), 20);
            // Gives the editor a native window of its own, the one getWindowId reports.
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
            // The processor has to forget its active editor before that is deleted;
            // createEditorIfNeeded would otherwise hand out the dead one at the next opening.
            if (editor != nullptr && instance != nullptr)
                instance->editorBeingDeleted (editor.get());
            editor.reset();
        });
    }

    // Gives the X window's id, or 0 while there is no editor or no native window; captureWindow
    // answers 0 with a null image.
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
        // The loop sees the flag between blocks, so join waits for the current block and its
        // sleep, normally under 11 ms. After it no processBlock is running, and the instance may
        // be released.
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
        // One block lasts 512 / 48000 s = 10.67 ms, which makes 93.75 blocks a second.
        const auto period = std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> (blockSize / rate));
        auto next = Clock::now();

        while (! stop)
        {
            // Refilled for each block because processBlock writes its output into the same buffer.
            // A sine of amplitude 0.3 has an RMS of about 0.21, well above the 0.01 bridgeScenario
            // asks of the dry meter.
            for (int i = 0; i < blockSize; ++i)
            {
                const auto sample = 0.3f * (float) std::sin (phase);
                // The phase carries on from block to block, so the sine has no jumps at block
                // edges, and the wrap at two pi keeps it small and exact on long runs.
                phase = std::fmod (phase + juce::MathConstants<double>::twoPi * 440.0 / rate, juce::MathConstants<double>::twoPi);
                buffer.setSample (0, i, sample);
                buffer.setSample (1, i, sample);
            }
            instance.processBlock (buffer, midi);
            ++blocks;
            // Counted from the previous due time and not from now, so that late wake-ups do not
            // add up. After a stall sleep_until returns at once and the blocks run back to back
            // until they have caught up.
            next += period;
            std::this_thread::sleep_until (next);
        }
    }

    //==============================================================================
    juce::Image captureWindow (unsigned long window, const juce::File& pngFile)
    {
        // A connection of its own, apart from the one JUCE's message thread uses, since captures
        // run on the calling thread.
        Display* display = XOpenDisplay (nullptr);
        if (display == nullptr || window == 0)
            return {};

        XWindowAttributes attributes {};
        XGetWindowAttributes (display, (Window) window, &attributes);

        // From the root window, so that the embedded helper's pixels are included
        // exactly as the screen shows them.
        int x = 0, y = 0;
        Window child = 0;
        // Turns the window's top left corner into screen coordinates. Whatever lies over the
        // window at that place is captured too, so windows must not overlap.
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
                // Reads the pixel as 0xRRGGBB: 0xff00ff gives red 255, green 0, blue 255, the
                // colour of the mark in captureCurrent.
                const auto p = XGetPixel (pixels, col, row);
                image.setPixelAt (col, row, juce::Colour ((juce::uint8) ((p >> 16) & 0xff), (juce::uint8) ((p >> 8) & 0xff),
                                                          (juce::uint8) (p & 0xff)));
            }

        XDestroyImage (pixels);
        XCloseDisplay (display);

        pngFile.getParentDirectory().createDirectory();
        // A FileOutputStream writes on at the end of an existing file, so an older picture has to
        // go first.
        pngFile.deleteFile();
        juce::FileOutputStream out (pngFile);
        juce::PNGImageFormat().writeImageToStream (image, out);
        return image;
    }

    //==============================================================================
    bool processExists (int pid)
    {
        // A process that is gone reads as an empty file. The name stands in brackets and may
        // itself contain spaces or brackets, hence the cut at the last one: "42 (my) app) S 7"
        // leaves "S 7", and the state is "S".
        const auto status = juce::File ("/proc/" + juce::String (pid) + "/stat").loadFileAsString();
        if (status.isEmpty())
            return false;
        // A zombie has ended; only its entry waits for its parent.
        const auto state = status.fromLastOccurrenceOf (")", false, false).trimStart().substring (0, 1);
        return state != "Z" && state != "X";
    }

    // Walks the process tree downwards from pid, which is not itself in the result. Each process
    // found is queued and /proc scanned again for its children. A process whose parent has already
    // ended hangs under another one and is not found.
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
                // Names that are not numbers, such as "self", read as 0 and are passed over.
                if (child <= 0)
                    continue;
                const auto stat = entry.getChildFile ("stat").loadFileAsString();
                const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false), " ", "");
                // What follows the bracket starts with a space, so in " S 7 ..." token 0 is empty,
                // token 1 is the state and token 2 the parent's id.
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
        // Any part of a mapped file's path will match. A process that has ended, or whose maps
        // cannot be read, gives false.
        return juce::File ("/proc/" + juce::String (pid) + "/maps").loadFileAsString().contains (libraryPart);
    }

    // Pss splits each shared page among the processes that map it, so the figures of several
    // processes can be added up without counting shared memory twice. It is 0 when the file cannot
    // be read.
    long proportionalSetSizeKb (int pid)
    {
        juce::StringArray lines;
        juce::File ("/proc/" + juce::String (pid) + "/smaps_rollup").readLines (lines);
        for (const auto& line : lines)
            if (line.startsWith ("Pss:"))
                return line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue();
        return 0;
    }

    // Collects the physical frame numbers behind every mapping of all the processes in one set, so
    // a page counts once however many of them share it. A process whose pagemap cannot be opened
    // is left out, and -1 means that no frame was seen at all.
    long uniqueResidentKb (const std::vector<int>& pids)
    {
        // In a pagemap entry bit 63 says that the page is in memory, and the low 55 bits then hold
        // its frame number.
        constexpr uint64_t present = 1ull << 63, frameMask = (1ull << 55) - 1;
        const auto pageKb = (long) ::sysconf (_SC_PAGESIZE) / 1024;
        const auto page = (uint64_t) pageKb * 1024;
        // Read in pieces: the engine reserves gigabytes it never touches.
        constexpr uint64_t pieceEntries = 65536;
        std::vector<uint64_t> entries (pieceEntries);
        std::unordered_set<uint64_t> frames;

        for (auto pid : pids)
        {
            const auto proc = "/proc/" + juce::String (pid);
            const int pagemap = ::open ((proc + "/pagemap").toRawUTF8(), O_RDONLY);
            if (pagemap < 0)
                continue;

            juce::StringArray lines;
            juce::File (proc + "/maps").readLines (lines);
            for (const auto& line : lines)
            {
                const auto range = line.upToFirstOccurrenceOf (" ", false, false);
                // A line starts with its address range in hex. For 00400000-00452000 and pages of
                // 4096 bytes the loop below covers pages 0x400 up to 0x452, which is 82 entries
                // and a single read.
                const auto start = (uint64_t) range.upToFirstOccurrenceOf ("-", false, false).getHexValue64();
                const auto end = (uint64_t) range.fromFirstOccurrenceOf ("-", false, false).getHexValue64();
                // The kernel's own mappings ([vsyscall]) have no entries.
                if (end <= start || start >= (1ull << 47))
                    continue;
                for (auto first = start / page; first < end / page; first += pieceEntries)
                {
                    const auto count = std::min (pieceEntries, end / page - first);
                    const auto bytes = (ssize_t) (count * sizeof (uint64_t));
                    // There is one 8-byte entry per virtual page, so the offset is the page number
                    // times 8. A short read gives up the rest of this mapping only.
                    if (::pread (pagemap, entries.data(), (size_t) bytes, (off_t) (first * sizeof (uint64_t))) != bytes)
                        break;
                    for (uint64_t i = 0; i < count; ++i)
                        if ((entries[i] & present) != 0 && (entries[i] & frameMask) != 0)
                            frames.insert (entries[i] & frameMask);
                }
            }
            ::close (pagemap);
        }

        // Without the right to read them the kernel gives every frame as zero.
        return frames.empty() ? -1 : (long) frames.size() * pageKb;
    }

    //==============================================================================
    juce::String callVarnel (const juce::String& paramsJson, int resultId)
    {
        // The listener is in place before the call goes out, so the answer cannot slip past. Every
        // native call completes through the same event, so resultId must differ from those of the
        // page's own pending calls. paramsJson is pasted in as JavaScript source. Without an
        // answer the script returns the string "timeout" after 4 s, which evaluate still reports
        // as a success.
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

    // Puts everything on one line, for check texts and for comparing lists of keys, where the
    // order counts.
    juce::String json (const juce::var& v) { return juce::JSON::toString (v, true); }

    bool waitForPage (PageProbe& probe)
    {
        // A complete document is not enough: callVarnel goes through window.__JUCE__.
        return probe.waitForTrue ("return document.readyState === 'complete' && !!window.__JUCE__;", 20.0);
    }

    // The editor is opened first because that starts the helper which accept waits for. A page
    // that does not load is recorded as a failed check, but the probe is still returned; null
    // means that no helper connected.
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

    // Puts click and drag in front of the given script, which can await them. Both go through hit,
    // which throws when the element is missing or something else covers its middle, so a control
    // the user could not reach is not operated. An input inside a label is hit through the label,
    // whose click the browser passes on.
    juce::String withPageActions (const juce::String& functionBody)
    {
        // The events go to the element found at the start, even when the drag leads off it.
        // Upwards means a falling y: drag with 60 pixels in 6 steps moves 10 pixels at a time,
        // with a pause of 16 ms before each move.
        return R"js(
const nextFrame = () => new Promise((resolve) => setTimeout(resolve, 16));
const hit = (selector) => {
  const named = document.querySelector(selector);
  if (!named) throw new Error("nothing is " + selector);
  const element = named.localName === "input" && named.closest("label") ? named.closest("label") : named;
  const box = element.getBoundingClientRect();
  const x = box.left + box.width / 2, y = box.top + box.height / 2;
  const target = document.elementFromPoint(x, y);
  if (!target || !(element === target || element.contains(target)))
    throw new Error(selector + " is covered by " + (target ? target.outerHTML.slice(0, 80) : "nothing"));
  return { target, x, y };
};
const send = (target, type, x, y, buttons) => {
  const common = { bubbles: true, cancelable: true, composed: true, view: window, clientX: x, clientY: y, buttons,
                   button: type.endsWith("move") ? -1 : 0 };
  const event = type.startsWith("pointer") ? new PointerEvent(type, { ...common, pointerId: 1, pointerType: "mouse", isPrimary: true })
              : new MouseEvent(type, { ...common, detail: 1 });
  target.dispatchEvent(event);
};
const click = async (selector) => {
  const { target, x, y } = hit(selector);
  send(target, "pointerdown", x, y, 1); send(target, "mousedown", x, y, 1);
  send(target, "pointerup", x, y, 0); send(target, "mouseup", x, y, 0); send(target, "click", x, y, 0);
  await nextFrame();
};
const drag = async (selector, pixels, steps) => {
  const { target, x, y } = hit(selector);
  send(target, "pointerdown", x, y, 1);
  for (let i = 1; i <= steps; ++i) { await nextFrame(); send(target, "pointermove", x, y - pixels * i / steps, 1); }
  await nextFrame();
  send(target, "pointerup", x, y - pixels, 0);
  await nextFrame();
};
)js" + functionBody;
    }

    // Asks for both signs, the nativeReady flag and the removal of the native-loading class, so a
    // page that is still showing its loading state does not pass.
    bool waitForReady (PageProbe& probe, double seconds)
    {
        return probe.waitForTrue ("return !!(window.__varnelStudio && window.__varnelStudio.nativeReady)"
                                  " && !document.documentElement.classList.contains('native-loading');", seconds);
    }

    // On null the failed check is already recorded and the caller can end its scenario. The editor
    // may still be open then; the destructor of HostedPlugin takes it down.
    std::unique_ptr<PageProbe> openReadyPage (Context& context, HostedPlugin& plugin, Checks& checks,
                                              const juce::String& readyCheck)
    {
        auto probe = openAndProbe (context, plugin, checks);
        if (probe == nullptr || ! checks.expect (waitForReady (*probe), readyCheck))
            return nullptr;
        return probe;
    }

    // An id's place in parameterOrder is used as its index in the host's list, so both must keep
    // the same order. An unknown id gives index -1 and a null pointer, which hostText does not
    // check for.
    juce::AudioProcessorParameter* hostParameter (HostedPlugin& plugin, const juce::String& id)
    {
        return plugin.getInstance().getParameters()[hosted::parameterOrder().indexOf (id)];
    }

    juce::String hostText (HostedPlugin& plugin, const juce::String& id)
    {
        return onMessageThread ([&] { return hostParameter (plugin, id)->getCurrentValueAsText(); });
    }

    namespace
    {
        // The plug-in's own state inside the host's: the framework's binary XML form,
        // its length in the word after the magic.
        std::unique_ptr<juce::XmlElement> readBinaryXml (const juce::MemoryBlock& block)
        {
            // Four bytes of magic and four of length come before the text, so anything shorter
            // than 8 bytes cannot be valid.
            if (block.getSize() < 8 || std::memcmp (block.getData(), "VC2!", 4) != 0)
                return {};
            const auto length = (int) juce::ByteOrder::littleEndianInt (static_cast<const char*> (block.getData()) + 4);
            // The sign is tested before the cast, which would turn a negative length into a huge
            // one. A stated length of 100 needs a block of at least 108 bytes.
            if (length <= 0 || (size_t) length + 8 > block.getSize())
                return {};
            return juce::parseXML (juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, length));
        }
    }

    // Unpacks the layers in turn: the host's XML, the base64 text in its IComponent element, the
    // plug-in's own XML, and the JSON in the editorState attribute. A layer that is missing or
    // does not parse gives a void value.
    juce::var readEditorState (HostedPlugin& plugin)
    {
        juce::MemoryBlock hostState;
        onMessageThread ([&] { plugin.getInstance().getStateInformation (hostState); });

        // The host keeps the component's state base64-encoded in its own XML.
        const auto host = readBinaryXml (hostState);
        auto* component = host != nullptr ? host->getChildByName ("IComponent") : nullptr;
        juce::MemoryBlock pluginState;
        // This is JUCE's own base64 form, with the size and a dot in front, so an ordinary base64
        // decoder would not read it.
        if (component == nullptr || ! pluginState.fromBase64Encoding (component->getAllSubText().trim()))
            return {};

        const auto tree = readBinaryXml (pluginState);
        if (tree == nullptr)
            return {};
        return webview::parseJson (tree->getStringAttribute ("editorState").toStdString()).value_or (juce::var());
    }

    // Makes sure that the picture is newer than the call: it puts a magenta mark in the page,
    // waits until a shot shows it, removes it and waits for a shot without it. Each wait has the
    // full time, so the call can take about twice the given seconds. A null image means that one
    // of the steps failed.
    juce::Image captureCurrent (HostedPlugin& plugin, PageProbe& probe, const juce::File& pngFile, double seconds)
    {
        // Six pixels in the window's corner, outside the page's own rounded box.
        const auto marked = [] (const juce::Image& shot)
        {
            // Pixel (2, 2) lies inside the 6 by 6 mark, and the limits leave room for small
            // differences in the drawn colour.
            const auto c = shot.getPixelAt (2, 2);
            return c.getRed() > 240 && c.getGreen() < 16 && c.getBlue() > 240;
        };
        const auto setMark = [&] (bool on)
        {
            return probe.evaluate (on ? R"js(
const mark = document.createElement("div");
mark.id = "editorhost-corner";
mark.style.cssText = "position:fixed;left:0;top:0;width:6px;height:6px;z-index:2147483647;background:#ff00ff";
document.documentElement.appendChild(mark);
return true;
)js" : "document.getElementById('editorhost-corner').remove(); return true;").ok;
        };

        juce::Image shot;
        // Every try overwrites the file, so on success it holds the same shot that is returned.
        const auto take = [&] { shot = captureWindow (plugin.getWindowId(), pngFile); return shot.isValid(); };
        if (! setMark (true) || ! waitUntil ([&] { return take() && marked (shot); }, seconds))
            return {};
        if (! setMark (false) || ! waitUntil ([&] { return take() && ! marked (shot); }, seconds))
            return {};
        return shot;
    }

    bool showsInterface (const juce::Image& shot, juce::String& description)
    {
        if (! shot.isValid())
        {
            description = "no screenshot";
            return false;
        }

        // Colours to four bits a channel: how many there are, and the share of the
        // commonest (a page's background may take much of it, never nearly all).
        std::map<int, int> counts;
        // Every second pixel in both directions, a quarter of them all.
        for (int y = 0; y < shot.getHeight(); y += 2)
            for (int x = 0; x < shot.getWidth(); x += 2)
            {
                const auto c = shot.getPixelAt (x, y);
                // The three 4-bit values make one key: red 255, green 0 and blue 255 become 0xf0f.
                ++counts[(c.getRed() >> 4) << 8 | (c.getGreen() >> 4) << 4 | (c.getBlue() >> 4)];
            }
        int total = 0, commonest = 0;
        for (const auto& [colour, n] : counts)
        {
            total += n;
            commonest = std::max (commonest, n);
        }
        const auto share = (double) commonest / (double) total;
        description = juce::String (shot.getWidth()) + "x" + juce::String (shot.getHeight()) + ", " + juce::String ((int) counts.size())
                    + " colours, the commonest on " + juce::String (100.0 * share, 1) + " %";
        // A blank page has one colour with a share of 1.0 and fails on both counts.
        return counts.size() >= 48 && share < 0.9;
    }

    // The helper's id is noted before closing. A helper that has ended but not yet been reaped by
    // its parent counts as gone, as processExists treats zombies that way.
    bool closeAndWait (HostedPlugin& plugin, PageProbe& probe)
    {
        const auto helper = probe.getHelperPid();
        plugin.closeEditor();
        return waitUntil ([&] { return ! processExists (helper); }, 10.0);
    }
}
