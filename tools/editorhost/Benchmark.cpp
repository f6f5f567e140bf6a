// The editor benchmarks. "benchmark": how long the page takes from createEditor to its
// first call of the native function, and how much memory an open editor adds (the
// host's own growth plus the helper and its web processes, as proportional set
// sizes). "bridge-benchmark": the round trip of a "patch" from the page to its reply,
// while audio runs and frames flow. They print figures and check nothing.

#include "EditorHost.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <map>
#include <thread>
#include <unistd.h>

namespace editorhost
{
    namespace
    {
        double median (std::vector<double> values)
        {
            std::sort (values.begin(), values.end());
            return values.empty() ? 0.0 : values[values.size() / 2];
        }
    }

    int benchmarkScenario (Context& context)
    {
        // VARNEL_BENCHMARK_ROUNDS=<n> runs fewer or more rounds than seven.
        const auto* roundsText = std::getenv ("VARNEL_BENCHMARK_ROUNDS");
        const int rounds = roundsText != nullptr && std::atoi (roundsText) > 0 ? std::atoi (roundsText) : 7;
        HostedPlugin plugin (context.bundle);
        if (! plugin.isLoaded() || context.probes == nullptr)
        {
            std::cerr << "benchmark: the bundle and the probe are needed" << std::endl;
            return 1;
        }

        const auto self = (int) ::getpid();
        std::vector<double> firstCallMs, addedMb, fieldFps, heldMb;

        for (int round = 0; round < rounds; ++round)
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (500));
            const auto hostBefore = proportionalSetSizeKb (self);

            plugin.openEditor();
            const auto requestedAt = plugin.editorRequestedAtMs;
            auto probe = context.probes->accept (20.0);
            if (probe == nullptr)
                return 1;

            double firstCallAt = 0.0;
            waitUntil ([&]
            {
                for (const auto& message : probe->pageMessages())
                    if (message.text.contains ("__juce__invoke"))
                    {
                        firstCallAt = message.arrivedMs;
                        return true;
                    }
                return false;
            }, 20.0);

            // The page settles before its memory is counted: the full page once it is
            // ready and its particle field has drawn, then two seconds more.
            const auto full = probe->evaluate ("return !!window.__varnelStudio;");
            const auto fullPage = full.ok && (bool) full.value;
            if (round == 0)
                // The bundle carries whichever page it was built with (VARNEL_PAGE_DIST_DIR).
                std::cout << "page: " << (fullPage ? "the full page from web/" : "not the full page (a start-up shell?)") << std::endl;
            if (fullPage)
                probe->waitForTrue ("const s = window.__varnelStudio; return !!s.nativeReady && (!s.scene || s.scene.frameCount >= 3);", 30.0);
            std::this_thread::sleep_for (std::chrono::milliseconds (2000));
            long helperKb = proportionalSetSizeKb (probe->getHelperPid());
            const auto webProcesses = descendantsOf (probe->getHelperPid());
            juce::String breakdown = "helper " + juce::String (helperKb / 1024.0, 1);
            for (auto pid : webProcesses)
            {
                const auto kb = proportionalSetSizeKb (pid);
                helperKb += kb;
                breakdown << ", " << juce::File ("/proc/" + juce::String (pid) + "/comm").loadFileAsString().trim()
                          << " " << juce::String (kb / 1024.0, 1);
            }
            const auto hostAfter = proportionalSetSizeKb (self);
            auto helperTree = webProcesses;
            helperTree.insert (helperTree.begin(), probe->getHelperPid());
            const auto uniqueKb = uniqueResidentKb (helperTree);

            // VARNEL_BENCHMARK_SMAPS=<folder> keeps each process's mappings at the
            // moment it was counted, to see where its memory goes.
            if (const auto* smapsDir = std::getenv ("VARNEL_BENCHMARK_SMAPS"); smapsDir != nullptr && *smapsDir != 0)
            {
                const juce::File folder (smapsDir);
                folder.createDirectory();
                auto pids = webProcesses;
                pids.insert (pids.begin(), probe->getHelperPid());
                for (auto pid : pids)
                {
                    const juce::File proc ("/proc/" + juce::String (pid));
                    const auto name = proc.getChildFile ("comm").loadFileAsString().trim();
                    folder.getChildFile ("round" + juce::String (round + 1) + "-" + name + "-" + juce::String (pid) + ".smaps")
                        .replaceWithText (proc.getChildFile ("smaps").loadFileAsString());
                }
            }

            // The particle field's drawing rate over a second, after the memory was
            // counted: a cheaper set-up must not draw fewer frames.
            const auto field = probe->evaluate (R"js(
const scene = window.__varnelStudio && window.__varnelStudio.scene;
if (!scene) return { fps: -1, width: 0, height: 0 };
const frames = scene.frameCount, started = performance.now();
await new Promise((resolve) => setTimeout(resolve, 1000));
return { fps: (scene.frameCount - frames) * 1000 / (performance.now() - started), width: scene.canvas.width, height: scene.canvas.height };
)js", 10.0);
            const auto fps = field.ok ? (double) field.value["fps"] : -1.0;
            fieldFps.push_back (fps);

            const auto callMs = firstCallAt > 0.0 ? firstCallAt - requestedAt : -1.0;
            const auto mb = (double) (hostAfter - hostBefore + helperKb) / 1024.0;
            firstCallMs.push_back (callMs);
            addedMb.push_back (mb);
            if (uniqueKb >= 0)
                heldMb.push_back (uniqueKb / 1024.0);

            std::cout << "round " << round + 1 << ": first native call after " << juce::String (callMs, 1) << " ms; "
                      << "memory added " << juce::String (mb, 1) << " MB (host " << juce::String ((hostAfter - hostBefore) / 1024.0, 1)
                      << " MB, helper and " << webProcesses.size() << " web processes " << juce::String (helperKb / 1024.0, 1) << " MB: "
                      << breakdown << "); field " << juce::String (fps, 1) << " frames/s";
            if (field.ok)
                std::cout << " at " << (int) field.value["width"] << "x" << (int) field.value["height"];
            if (uniqueKb >= 0)
                std::cout << "; the helper's processes hold " << juce::String (uniqueKb / 1024.0, 1) << " MB of pages together";
            std::cout << std::endl;

            // VARNEL_BENCHMARK_HOLD=<seconds> keeps each editor open that much longer,
            // to look at its processes from outside.
            if (const auto* hold = std::getenv ("VARNEL_BENCHMARK_HOLD"); hold != nullptr)
                std::this_thread::sleep_for (std::chrono::duration<double> (std::atof (hold)));

            const auto helper = probe->getHelperPid();
            plugin.closeEditor();
            waitUntil ([&] { return ! processExists (helper); }, 2.0);
        }

        std::cout << "createEditor to first native call: first " << juce::String (firstCallMs.front(), 1) << " ms, median "
                  << juce::String (median (firstCallMs), 1) << " ms, worst "
                  << juce::String (*std::max_element (firstCallMs.begin(), firstCallMs.end()), 1) << " ms (target < 1500 ms)" << std::endl;
        std::cout << "memory per open editor: median " << juce::String (median (addedMb), 1) << " MB, worst "
                  << juce::String (*std::max_element (addedMb.begin(), addedMb.end()), 1) << " MB (target < 300 MB)" << std::endl;
        // Pages the helper's processes share with other programs count in full here,
        // so this is above the proportional figure, but it moves only with them: the
        // figure to compare two builds by on a machine where other WebKit programs run.
        if (! heldMb.empty())
            std::cout << "pages the helper's processes hold together: median " << juce::String (median (heldMb), 1) << " MB, worst "
                      << juce::String (*std::max_element (heldMb.begin(), heldMb.end()), 1) << " MB" << std::endl;
        std::cout << "particle field: median " << juce::String (median (fieldFps), 1) << " frames/s" << std::endl;
        return 0;
    }

    int bridgeBenchmarkScenario (Context& context)
    {
        HostedPlugin plugin (context.bundle);
        if (! plugin.isLoaded() || context.probes == nullptr)
        {
            std::cerr << "bridge benchmark: the bundle and the probe are needed" << std::endl;
            return 1;
        }

        AudioThread audio (plugin.getInstance());
        plugin.openEditor();
        auto probe = context.probes->accept (20.0);
        if (probe == nullptr || ! probe->waitForTrue ("return !!(window.__varnelStudio && window.__varnelStudio.nativeReady);", 30.0))
        {
            std::cerr << "bridge benchmark: the page did not start" << std::endl;
            return 1;
        }

        // The figures are for a page that is being drawn. Where OpenGL runs in software
        // with an empty shader cache, the engine composites no frame (and so runs no
        // animation frame) for some seconds after the first while it compiles the
        // shaders that paint the page; the round trips are timed after that.
        const auto animating = probe->evaluate (R"js(
const started = performance.now();
const deadline = started + 60000;
let count = 0;
await new Promise((resolve) => {
  const frame = () => { count += 1; if (count >= 10) resolve(); else requestAnimationFrame(frame); };
  requestAnimationFrame(frame);
  const check = () => { if (performance.now() > deadline) resolve(); else if (count < 10) setTimeout(check, 100); };
  check();
});
return { waitedMs: performance.now() - started, sincePageStart: performance.now(), frames: count };
)js", 70.0);
        if (! animating.ok || (int) animating.value["frames"] < 10)
        {
            std::cerr << "bridge benchmark: the page's animation frames did not start" << animating.error << std::endl;
            return 1;
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (1000));

        // Each round trip from the call leaving the page to its completion event
        // handled there. The page's own clock counts whole milliseconds here, so the
        // page also posts a mark once the reply has been handled, and the helper's
        // microsecond arrival times of the call and of its mark give the figure.
        const auto result = probe->evaluate (R"js(
const backend = window.__JUCE__.backend;
const post = (text) => window.webkit.messageHandlers.varnelBridge.postMessage(text);
let nextId = 950000;
const roundTrip = (params) => new Promise((resolve) => {
  const id = nextId++;
  const token = backend.addEventListener("__juce__complete", (event) => {
    if (event.promiseId !== id) return;
    backend.removeEventListener(token);
    post("editorhost-mark " + id);
    resolve();
  });
  backend.emitEvent("__juce__invoke", { name: "varnel", params, resultId: id });
});
for (let i = 0; i < 30; ++i) await roundTrip(["patch", { values: { decay: 2 + (i % 2) } }]);
const started = performance.now();
for (let i = 0; i < 500; ++i)
  await roundTrip(["patch", { values: { decay: 2 + (i % 10) * 0.5, mix: 30 + (i % 40) } }]);
return { first: 950030, count: 500, meanFromPage: (performance.now() - started) / 500 };
)js", 120.0);

        // The particle field's drawing rate over two seconds while the sound moves it,
        // and the page's animation frames over the same time: the field waits for one
        // after each drawing, so with none the field stands still however fast it could draw.
        // Also how long each drawing call holds the page's thread (software GL does
        // the vertex work there) and how long after it the animation frame came that
        // took it: the field rests between frames only after a late one, so drawing
        // calls taken at once keep the page's thread busy and the round trips above wait.
        const auto field = probe->evaluate (R"js(
const scene = window.__varnelStudio && window.__varnelStudio.scene;
let animationFrames = 0, pending = 0;
const count = () => { animationFrames += 1; pending = requestAnimationFrame(count); };
pending = requestAnimationFrame(count);
const drawing = [], taking = [];
let render = null, taken = null;
if (scene) {
  render = scene.renderer.render;
  taken = scene.pacer.taken;
  scene.renderer.render = (...args) => { const t = performance.now(); render.apply(scene.renderer, args); drawing.push(performance.now() - t); };
  scene.pacer.taken = (now) => { if (scene.pacer.waiting) taking.push(now - scene.pacer.submitted); taken.call(scene.pacer, now); };
}
const frames = scene ? scene.frameCount : 0, started = performance.now();
await new Promise((resolve) => setTimeout(resolve, 2000));
cancelAnimationFrame(pending);
if (scene) {
  scene.renderer.render = render;
  scene.pacer.taken = taken;
}
const seconds = (performance.now() - started) / 1000;
const median = (values) => values.length ? values.sort((a, b) => a - b)[values.length >> 1] : -1;
return { fps: scene ? (scene.frameCount - frames) / seconds : -1, animationFrames: animationFrames / seconds,
         drawingMs: median(drawing), takenAfterMs: median(taking) };
)js", 10.0);

        std::this_thread::sleep_for (std::chrono::milliseconds (200));
        const auto messages = probe->pageMessages();
        plugin.closeEditor();
        if (! result.ok)
        {
            std::cerr << "bridge benchmark: " << result.error << std::endl;
            return 1;
        }

        std::map<int, double> sent, marked;
        for (const auto& message : messages)
        {
            if (message.text.startsWith ("editorhost-mark "))
                marked[message.text.fromFirstOccurrenceOf (" ", false, false).getIntValue()] = message.arrivedMs;
            else if (message.text.contains ("\"resultId\":"))
                sent[message.text.fromLastOccurrenceOf ("\"resultId\":", false, false).getIntValue()] = message.arrivedMs;
        }

        std::vector<double> times;
        const int first = (int) result.value["first"];
        for (int id = first; id < first + (int) result.value["count"]; ++id)
            if (sent.count (id) != 0 && marked.count (id) != 0)
                times.push_back (marked[id] - sent[id]);
        std::sort (times.begin(), times.end());
        if (times.empty())
        {
            std::cerr << "bridge benchmark: no round trip was seen" << std::endl;
            return 1;
        }

        std::cout << "the page's animation frames ran from " << juce::String ((double) animating.value["sincePageStart"], 0)
                  << " ms after it started (waited " << juce::String ((double) animating.value["waitedMs"], 0)
                  << " ms after it was ready)" << std::endl;
        std::cout << "patch round trip through the browser view (" << times.size() << " calls, audio running): median "
                  << juce::String (times[times.size() / 2], 3) << " ms, 95th percentile "
                  << juce::String (times[times.size() * 95 / 100], 3) << " ms, worst " << juce::String (times.back(), 3)
                  << " ms; mean on the page's clock " << juce::String ((double) result.value["meanFromPage"], 3)
                  << " ms (target: median < 5 ms)" << std::endl;
        std::cout << "particle field while audio runs: " << juce::String (field.ok ? (double) field.value["fps"] : -1.0, 1)
                  << " frames/s; the page's animation frames: " << juce::String (field.ok ? (double) field.value["animationFrames"] : -1.0, 1)
                  << " a second" << std::endl;
        if (field.ok)
            std::cout << "each drawing call of the field holds the page's thread " << juce::String ((double) field.value["drawingMs"], 1)
                      << " ms, and the animation frame that takes it comes " << juce::String ((double) field.value["takenAfterMs"], 1)
                      << " ms after it (medians)" << std::endl;
        return 0;
    }
}
