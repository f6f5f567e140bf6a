// The page's conversation with the editor of the built bundle, in a host that runs
// audio through the instance on a thread of its own: "initialize" and its state, the
// host's parameters moved by "patch" inside change gestures that the host hears, host
// automation arriving in the next "varnelFrame", and the frames themselves, every
// 33 ms with the meter data and never before "initialize".

#include "EditorHost.h"
#include "HostRecorder.h"

#include <cstdlib>
#include <thread>

namespace editorhost
{
    namespace
    {
        constexpr const char* recorder = "window.__editorhostProbe";
    }

    int bridgeScenario (Context& context)
    {
        Checks checks;
        HostedPlugin plugin (context.bundle);
        if (! checks.expect (plugin.isLoaded(), "the bundle loads"))
            return checks.printSummary(), 1;

        hosted::HostRecorder host (plugin.getInstance());
        AudioThread audio (plugin.getInstance());

        // The page's own "initialize" waits 400 ms in the page, so that the time
        // before it can be watched (not longer: the page gives up on a request after 5 s).
        onMessageThread ([] { ::setenv ("VARNEL_EDITORHOST_HOLD_INITIALIZE_MS", "400", 1); });
        auto probe = openAndProbe (context, plugin, checks);
        onMessageThread ([] { ::unsetenv ("VARNEL_EDITORHOST_HOLD_INITIALIZE_MS"); });
        if (probe == nullptr)
            return checks.printSummary(), 1;

        checks.expect (probe->waitForTrue ("return !!(window.__varnelStudio && window.__varnelStudio.nativeReady);", 15.0),
                       "the page has had its answer to initialize");

        //==============================================================================
        // Before and just after "initialize".
        const auto start = probe->evaluate (juce::String (R"js(
const p = )js") + recorder + R"js(;
if (!p) return null;
const after = p.frames.filter((f) => f.at >= p.initializeSentAt);
const first = after.length ? JSON.parse(after[0].text) : null;
return { heldFor: p.initializeSentAt - p.installedAt, before: p.frames.length - after.length,
         firstAfter: after.length ? after[0].at - p.initializeSentAt : -1, backlog: first ? first.frames.length : -1 };
)js");
        const auto& s = start.value;
        checks.expect (s.isObject(), "the recorder runs in the page ahead of it: " + json (s) + start.error);
        checks.expect ((double) s["heldFor"] >= 380.0, "the page's initialize was held back for " + juce::String ((double) s["heldFor"], 0) + " ms");
        checks.expect (s.hasProperty ("before") && (int) s["before"] == 0, "no frame reaches the page before initialize: " + json (s["before"]));
        // The page's clock also counts its own stalls (a page starting on a software
        // renderer can be busy for a while), hence the wide bound.
        checks.expect ((double) s["firstAfter"] >= 0.0 && (double) s["firstAfter"] < 5000.0,
                       "frames start after it: the first after " + juce::String ((double) s["firstAfter"], 1) + " ms");
        checks.expect ((int) s["backlog"] >= 30 && (int) s["backlog"] <= 127,
                       "the first frame carries the meter frames collected while the page was starting: " + json (s["backlog"]));

        //==============================================================================
        // A script of ours asks for the state.
        const auto initialize = probe->evaluate (callVarnel (R"(["initialize", {}])", 900001)).value;
        checks.expect (initialize["values"].getDynamicObject() != nullptr && initialize["values"].getDynamicObject()->getProperties().size() == 15,
                       "initialize answers with the 15 values: " + json (initialize["values"]));
        checks.expect ((int) initialize["mode"] == 2 && initialize["bypass"].isBool() && (double) initialize["sampleRate"] == 48000.0
                           && (int) initialize["channels"] == 2,
                       "with the page mode, bypass and the host's audio set-up");
        checks.expect (initialize["presets"].size() == 28 && initialize["build"].toString() == "2026.09.10" && initialize["ui"].isObject(),
                       "and the presets, the stored interface state and the build");

        //==============================================================================
        // "patch" moves the host's parameter inside one gesture of its own.
        host.clear();
        const auto patched = probe->evaluate (callVarnel (R"(["patch", {"values": {"decay": 7.25}}])", 900002)).value;
        checks.expect ((double) patched["values"]["decay"] == 7.25, "patch answers with the new state: " + json (patched["values"]["decay"]));
        checks.expect (hostText (plugin, "decay") == "7.25 s", "the host's decay parameter moved: " + hostText (plugin, "decay"));
        auto events = host.events();
        checks.expect (host.count ("begin decay") == 1 && host.count ("end decay") == 1 && host.count ("set decay") >= 1
                           && events.indexOf ("begin decay") < events.indexOf ("set decay")
                           && events.indexOf ("set decay") < events.indexOf ("end decay"),
                       "the host hears begin, the value and end of decay once: " + events.joinIntoString (", "));

        // Held open over several requests, from "begin" to "end".
        host.clear();
        for (const auto* params : { R"(["begin", {}])", R"(["patch", {"values": {"mix": 30}}])", R"(["patch", {"values": {"mix": 35}}])",
                                    R"(["patch", {"values": {"mix": 40}}])" })
            probe->evaluate (callVarnel (params, 900003));
        checks.expect (host.count ("begin mix") == 1 && host.count ("end mix") == 0,
                       "a gesture opened by the first change stays open: " + host.events().joinIntoString (", "));
        probe->evaluate (callVarnel (R"(["end", {}])", 900004));
        events = host.events();
        checks.expect (host.count ("begin mix") == 1 && host.count ("end mix") == 1 && events.indexOf ("end mix") == events.size() - 1,
                       "end closes it once, after the last value: " + events.joinIntoString (", "));
        checks.expect (hostText (plugin, "mix") == "40.0 %", "the host's mix is 40 %: " + hostText (plugin, "mix"));

        //==============================================================================
        // Frames: every 33 ms, with the meters of the audio that runs.
        std::this_thread::sleep_for (std::chrono::milliseconds (2000));
        const auto cadence = probe->evaluate (juce::String (R"js(
const p = )js") + recorder + R"js(;
const frames = p.frames.filter((f) => f.at >= p.initializeSentAt).slice(1).slice(-60);
const at = frames.map((f) => f.at);
const gaps = at.slice(1).map((t, i) => t - at[i]).sort((a, b) => a - b);
const parsed = frames.map((f) => JSON.parse(f.text));
let meters = 0;
for (const f of parsed.slice(1)) meters += f.frames.length;
const withMeters = parsed.find((f) => f.frames.length > 0);
return { count: frames.length, median: gaps[gaps.length >> 1], worst: gaps[gaps.length - 1],
         metersPerSecond: meters / ((at[at.length - 1] - at[0]) / 1000),
         keys: Object.keys(parsed[parsed.length - 1]), valueKeys: Object.keys(parsed[parsed.length - 1].values), frameKeys: withMeters ? Object.keys(withMeters.frames[0]) : [],
         dryRms: withMeters ? withMeters.frames[0].dryRms : 0, bands: withMeters ? withMeters.frames[0].dry.length : 0 };
)js");
        const auto& c = cadence.value;
        checks.expect ((int) c["count"] == 60, "the page has had frames for two seconds: " + json (c["count"]) + cadence.error);
        checks.expect ((double) c["median"] >= 25.0 && (double) c["median"] <= 45.0,
                       "they arrive every " + juce::String ((double) c["median"], 1) + " ms (median; longest gap "
                           + juce::String ((double) c["worst"], 1) + " ms)");
        checks.expect ((double) c["metersPerSecond"] > 60.0 && (double) c["metersPerSecond"] < 130.0,
                       "carrying " + juce::String ((double) c["metersPerSecond"], 1) + " meter frames a second (48000 / 512 = 93.75)");
        checks.expect (json (c["keys"]) == json (juce::JSON::parse (R"(["values", "mode", "bypass", "sampleRate", "channels", "frames"])")),
                       "each frame is the state with its meter frames: " + json (c["keys"]));
        checks.expect (json (c["valueKeys"]) == json (juce::JSON::parse (R"(["decay", "predelay", "mix", "highHz", "highDb", "bassHz", "bassMult", "size", "attack", "early", "late", "rate", "depth", "lowCut", "highCut"])")),
                       "its values under the page keys in their order: " + json (c["valueKeys"]));
        checks.expect (json (c["frameKeys"]) == json (juce::JSON::parse (R"(["dry", "wet", "peaks", "duration", "dryRms", "wetRms", "peak", "pan", "wetPan", "correlation"])")),
                       "a meter frame's keys in order: " + json (c["frameKeys"]));
        checks.expect ((double) c["dryRms"] > 0.01 && (int) c["bands"] == 4, "the meters hear the sine: dryRms " + json (c["dryRms"]));

        //==============================================================================
        // Host automation reaches the page with the next frame.
        onMessageThread ([&]
        {
            auto* mix = hostParameter (plugin, "mix");
            mix->setValue (mix->getValueForText ("55"));
        });
        const auto automated = probe->evaluate (juce::String (R"js(
const p = )js") + recorder + R"js(;
const start = p.frames.length, t0 = performance.now();
await new Promise((resolve) => { const wait = () => p.frames.length >= start + 5 ? resolve() : setTimeout(wait, 2); wait(); });
await new Promise((resolve) => setTimeout(resolve, 50));
const mixes = p.frames.slice(start, start + 5).map((f) => JSON.parse(f.text).values.mix);
return { mixes, after: p.frames.slice(start, start + 5).map((f) => f.at - t0), shown: window.__varnelStudio.parameters.mix,
         firstNew: mixes.indexOf(55), steady: mixes.slice(mixes.indexOf(55)).every((m) => m === 55) };
)js");
        // Frames already on their way when the host moved the value may still arrive
        // first; from the first that carries it on, every frame does.
        const auto firstNew = (int) automated.value["firstNew"];
        checks.expect (firstNew >= 0 && firstNew <= 2 && (bool) automated.value["steady"],
                       "the host's mix of 55 % is in the next frames the page gets: " + json (automated.value));
        checks.expect ((double) automated.value["shown"] == 55.0, "and the page shows it: " + json (automated.value["shown"]));

        //==============================================================================
        // A gesture still open when the host closes the window ends with it.
        host.clear();
        probe->evaluate (callVarnel (R"(["begin", {}])", 900005));
        probe->evaluate (callVarnel (R"(["patch", {"values": {"attack": 12}}])", 900006));
        checks.expect (host.count ("begin attack") == 1 && host.count ("end attack") == 0, "a gesture is open: " + host.events().joinIntoString (", "));
        plugin.closeEditor();
        checks.expect (waitUntil ([&] { return host.count ("end attack") == 1; }, 2.0),
                       "closing the editor ends it once: " + host.events().joinIntoString (", "));
        checks.expect (audio.blocks > 100, "the audio ran all along (" + juce::String (audio.blocks.load()) + " blocks)");

        checks.printSummary();
        return checks.failures() == 0 ? 0 : 1;
    }
}
