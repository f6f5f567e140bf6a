// The full page while audio runs through the plug-in on a thread of the host, as a
// real host's audio thread would: the meters rise, the particle field moves (or,
// where the browser has no WebGL, the page says so instead) and the status line says
// the reverb is playing (kept as a screenshot); once the audio stops it says so no more.

#include "EditorHost.h"

#include <iostream>

namespace editorhost
{
    // Returns 0 only if every check passed. A bundle that does not load or a page that does not
    // open ends the run early, since all later steps need both; other failures are recorded and
    // the run goes on.
    int audioScenario (Context& context)
    {
        Checks checks;
        HostedPlugin plugin (context.bundle);
        if (! checks.expect (plugin.isLoaded(), "the bundle loads"))
            return checks.printSummary(), 1;

        // Held by pointer so that the audio can be stopped halfway while the plug-in and page stay
        // open. Declared after the plug-in, it is also destroyed first on an early return.
        auto audio = std::make_unique<AudioThread> (plugin.getInstance());
        auto probe = openReadyPage (context, plugin, checks);
        if (probe == nullptr)
            return checks.printSummary(), 1;

        // The page's read-outs, as the frames of "varnelFrame" leave them.
        const juce::String readOuts = R"js(
const meters = [0, 1, 2, 3].map((n) => Number(document.getElementById("meter-" + n).parentElement.getAttribute("aria-valuenow")));
const scene = window.__varnelStudio.scene;
return { meters, inputPeak: document.getElementById("input-peak").textContent,
         outputPeak: document.getElementById("output-peak").textContent,
         status: document.getElementById("status").textContent, audio: document.getElementById("audio-state").textContent,
         live: document.querySelector(".status-dot").classList.contains("live"),
         scene: scene ? { revision: scene.revision, frames: scene.frameCount, born: scene.life.bornTotal, alive: scene.life.count } : null,
         canvases: document.querySelectorAll("#stage > canvas").length,
         notice: document.getElementById("notification").textContent };
)js";
        // Runs the script afresh on each call. The waits below store each reading in "last", and
        // their messages are lambdas, so a message can show the latest reading rather than the one
        // from before the wait.
        const auto read = [&] { return probe->evaluate (readOuts).value; };

        // The sine is at 0.3, about -10.5 dB on the input meters.
        juce::var last;
        checks.expectWithin (20.0, [&]
        {
            const auto r = last = read();
            // 20 log10 (0.3) is about -10.5, so -14 leaves some 3.5 dB of slack for the first two
            // meters. The other two need only rise above -60. The peak text is compared with a
            // true minus sign, hence fromUTF8.
            return r.isObject() && (double) r["meters"][0] > -14.0 && (double) r["meters"][1] > -14.0
                && (double) r["meters"][2] > -60.0 && (double) r["meters"][3] > -60.0 && r["inputPeak"].toString() != juce::String::fromUTF8 ("−∞");
        }, [&] { return "the meters rise with the audio: " + json (last); });

        // The baseline for the field's counters, and the choice of branch: the script returns null
        // for the scene when the page has none.
        const auto first = read();
        if (first["scene"].isObject())
        {
            std::cout << "  (the particle field runs on three.js revision " << first["scene"]["revision"].toString() << ")" << std::endl;
            checks.expectWithin (20.0, [&]
            {
                const auto r = last = read();
                // Compares with the baseline, so a field that drew once and froze does not pass:
                // from 40 frames it must reach at least 51, with new particles born and some
                // alive.
                return (int) r["scene"]["frames"] > (int) first["scene"]["frames"] + 10
                    && (int) r["scene"]["born"] > (int) first["scene"]["born"] && (int) r["scene"]["alive"] > 0;
            }, [&] { return "the particle field draws and its particles are born: from " + json (first["scene"]) + " to " + json (last["scene"]); });
        }
        else
        {
            std::cout << "  (no WebGL in this browser: the page runs without its particle field)" << std::endl;
            // Without a scene, no canvas may be left in the stage and the notice must name the
            // particle field.
            checks.expect ((int) first["canvases"] == 0 && first["notice"].toString().contains ("particle field"),
                           "the page says it cannot start the particle field: " + json (first["notice"]));
        }

        // The text and the live dot must agree within one reading.
        checks.expectWithin (20.0, [&] { last = read(); return last["status"].toString() == "Playing" && (bool) last["live"]; },
                             [&] { return "the status line says the reverb is playing: " + json (last["status"]); });
        checks.expect (read()["audio"].toString() == juce::String::fromUTF8 ("48 kHz · Stereo · DAW"),
                       "the audio line shows the host's set-up: " + json (read()["audio"]));

        juce::String description;
        const auto png = context.artifacts.getChildFile ("audio.png");
        // A statement of its own because it fills in the description: inside the expect call, the
        // message could be built before the text was there.
        const auto shown = showsInterface (captureCurrent (plugin, *probe, png), description);
        checks.expect (shown, "the screenshot " + png.getFileName() + " shows the playing interface (" + description + ")");

        // Read before the reset, which destroys the object holding the counter.
        const auto blocks = audio->blocks.load();
        audio.reset();
        checks.expectWithin (20.0, [&] { last = read(); return last["status"].toString() != "Playing"; },
                             [&] { return "once the audio stops the status line moves on: " + json (last["status"]); });
        checks.expect (blocks > 100, "the audio ran all along (" + juce::String (blocks) + " blocks)");

        checks.expect (closeAndWait (plugin, *probe), "closing the editor ends its helper");
        checks.printSummary();
        return checks.failures() == 0 ? 0 : 1;
    }
}
