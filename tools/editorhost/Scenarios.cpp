// The editor host's scenarios. Each opens real editors of the built bundle and checks
// what a user and the page would see; each ends with "N passed, N failed".

#include "EditorHost.h"

#include <BoundedJson.h>

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace editorhost
{
    namespace
    {
        // Replies to initialize are compared with this text exactly. The page scenario repeats it
        // as a literal inside its expected initialisation data, so a new label has to go into both
        // places.
        constexpr const char* buildLabel = "2026.09.10";

        // Each channel may differ by at most 11, and alpha is not compared. For the red channel of
        // the left half, 0xe6 or 230, values from 219 to 241 pass. The channels are promoted to
        // int before the subtraction, so a negative difference reaches std::abs intact.
        bool near (juce::Colour a, juce::Colour b)
        {
            return std::abs (a.getRed() - b.getRed()) < 12 && std::abs (a.getGreen() - b.getGreen()) < 12
                && std::abs (a.getBlue() - b.getBlue()) < 12;
        }

        // Whether the page's own pixels fill the window: a two-colour mark laid over the
        // page must show up in the screenshot, left and right, up to every corner. The
        // page as it loaded is kept beside it.
        bool captureShownPage (HostedPlugin& plugin, PageProbe& probe, const juce::String& name, juce::String& description)
        {
            // Has to come before the mark is inserted, which would otherwise cover the page in
            // this picture too. The returned image is not looked at; the result of the method
            // rests on the marked screenshots alone.
            captureWindow (plugin.getWindowId(), juce::File (name + ".png"));

            // The mark is fixed to all four edges and stacked above the page's own content, and
            // its two flex children take half the width each. The second animation frame callback
            // runs one frame after the first, so the frame that contains the mark has been through
            // the page's rendering before the script returns.
            const auto marked = probe.evaluate (R"js(
const mark = document.createElement("div");
mark.id = "editorhost-mark";
mark.style.cssText = "position:fixed;left:0;top:0;right:0;bottom:0;z-index:2147483647;display:flex";
mark.innerHTML = '<div style="flex:1;background:#e63946"></div><div style="flex:1;background:#1d3557"></div>';
document.documentElement.appendChild(mark);
await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
return true;
)js");
            if (! marked.ok)
            {
                description = "the mark could not be placed: " + marked.error;
                return false;
            }

            // The same two colours as in the script's style attributes, with full alpha in front.
            // They must be changed together, or no screenshot will match.
            const juce::Colour left (0xffe63946), right (0xff1d3557);
            // Declared outside the polling lambda so that the last screenshot, matching or not, is
            // still there for the description.
            juce::Image shot;
            const auto shown = waitUntil ([&]
            {
                shot = captureWindow (plugin.getWindowId(), juce::File (name + "-marked.png"));
                if (! shot.isValid())
                    return false;
                // The corner samples lie one pixel inside the edge, since the last column is w -
                // 1. For a window of 1100 x 700 the left colour is expected at (1, 1), (1, 698)
                // and (275, 350), the right one at (825, 350), (1098, 1) and (1098, 698). A page
                // that is shifted or smaller than the window misses at least one corner, and the
                // two quarter points show that each half lies on its own side.
                const int w = shot.getWidth(), h = shot.getHeight();
                return near (shot.getPixelAt (1, 1), left) && near (shot.getPixelAt (1, h - 2), left)
                    && near (shot.getPixelAt (w / 4, h / 2), left) && near (shot.getPixelAt (3 * w / 4, h / 2), right)
                    && near (shot.getPixelAt (w - 2, 1), right) && near (shot.getPixelAt (w - 2, h - 2), right);
            }, 10.0);

            // Only the two quarter points are reported. When a corner is what failed, the text can
            // therefore show both expected colours, and the marked picture has to be consulted.
            description = shot.isValid() ? juce::String (shot.getWidth()) + "x" + juce::String (shot.getHeight())
                                               + ", centre pixels " + shot.getPixelAt (shot.getWidth() / 4, shot.getHeight() / 2).toDisplayString (false)
                                               + " and " + shot.getPixelAt (3 * shot.getWidth() / 4, shot.getHeight() / 2).toDisplayString (false)
                                         : juce::String ("no screenshot");
            // Runs whether or not the colours were found, because a caller may go on using the
            // page, as the scenario with two editors does.
            probe.evaluate ("document.getElementById('editorhost-mark').remove(); return true;");
            return shown;
        }

        // The editor is a component, so it is read on the message thread. Without an editor the
        // result is an empty rectangle, which makes a caller's size check fail with 0 x 0 in its
        // message instead of dereferencing null.
        juce::Rectangle<int> editorBounds (HostedPlugin& plugin)
        {
            return onMessageThread ([&] { return plugin.getEditor() != nullptr ? plugin.getEditor()->getBounds()
                                                                               : juce::Rectangle<int>(); });
        }

        //==============================================================================
        int pageScenario (Context& context)
        {
            Checks checks;
            HostedPlugin plugin (context.bundle);
            // The comma operator prints the summary first and then yields 1 as the return value,
            // so an early exit still ends with the line of counts.
            if (! checks.expect (plugin.isLoaded(), "the bundle loads"))
                return checks.printSummary(), 1;

            auto probe = openAndProbe (context, plugin, checks);
            if (probe == nullptr)
                return checks.printSummary(), 1;

            // Looked at after the editor has opened, so a library that is only pulled in by
            // opening an editor would be noticed as well. The check on the helper afterwards is
            // the counterpart: the web engine has to be there and not here.
            const auto self = (int) ::getpid();
            for (const auto* library : { "libgtk-3", "libwebkit2gtk", "libjavascriptcoregtk" })
                checks.expect (! processMapsLibrary (self, library), juce::String ("the host process has not loaded ") + library);
            checks.expect (processMapsLibrary (probe->getHelperPid(), "libwebkit2gtk"), "the helper process runs WebKit");

            const auto location = probe->evaluate ("return location.href;");
            checks.expect (location.value.toString() == "varnel://app/", "the page is the root of the page scheme: " + location.value.toString());

            const auto data = probe->evaluate ("return window.__JUCE__.initialisationData;");
            // Both sides go through the same serialiser, so spacing cannot make a difference. The
            // whole object is compared, which means that an additional entry in the initialisation
            // data fails the check just as a wrong label does.
            checks.expect (json (data.value) == json (juce::JSON::parse ("{\"varnel\":[\"2026.09.10\"]}")),
                           "the initialisation data carries varnel with the build label: " + json (data.value));

            // Every request goes to the archive: entries with their types, and nothing
            // for a name outside it, however it is spelled.
            const auto fetched = probe->evaluate (R"js(
const module = document.querySelector('script[type="module"]').getAttribute("src").slice(2);
const styles = document.querySelector('link[rel="stylesheet"][crossorigin]').getAttribute("href").slice(2);
const paths = ["varnel://app/", "varnel://app/studio.html", "varnel://app/" + module, "varnel://app/" + styles,
  "varnel://app/varnel-compat.js?x=../..", "varnel://app/varnel-dialog-base.css",
  "varnel://app/missing.js", "varnel://app/assets/", "varnel://app/Studio.html",
  "varnel://app/..%2Fstudio.html", "varnel://app/assets%2F..%2Fstudio.html", "varnel://app/%2e%2e/%2e%2e/etc/passwd",
  "varnel://app/../../../../etc/passwd", "varnel://app/%2Fetc%2Fpasswd", "varnel://app/assets/..%5Cstudio.html",
  "varnel://other/studio.html", "file:///etc/passwd"];
const out = {};
for (const path of paths) {
  try {
    const response = await fetch(path);
    const body = await response.arrayBuffer();
    out[path] = response.ok ? (response.headers.get("content-type") || "?") + " " + body.byteLength : "status " + response.status;
  } catch (e) { out[path] = "refused"; }
}
return out;
)js");
            // The script returns one entry for each path: content type and byte count for a served
            // response, "status" and a number for an error response, or "refused" when fetch
            // throws. If the script itself failed there is no object, and the else branch turns
            // that into one failed check with the error.
            if (auto* results = fetched.value.getDynamicObject())
            {
                for (const auto& [name, value] : results->getProperties())
                {
                    // The key is the path as the script spelled it, before the browser resolved
                    // dots or escapes, so the decision below is made on the spelling that was
                    // tried.
                    const auto path = name.toString();
                    const auto outcome = value.toString();
                    // Lists what must be served; every other path must yield nothing, including
                    // Studio.html, which differs only in case. The names of the module and the
                    // stylesheet are read from the page at run time, so they are recognised by
                    // their common beginning. The compat script is requested with a query
                    // containing "../..", which must not affect which entry is found.
                    const bool shouldServe = path == "varnel://app/" || path == "varnel://app/studio.html"
                                          || path.contains ("/assets/studio-") || path.contains ("varnel-compat.js?")
                                          || path.endsWith ("varnel-dialog-base.css");
                    // Uses contains rather than endsWith because a query may follow the extension,
                    // as in varnel-compat.js?x=../.. here. What is neither script nor style is the
                    // root or studio.html, so HTML is the remaining case. The later startsWith
                    // leaves room for a charset and the byte count after the type.
                    const auto expectedType = path.contains (".js") ? "text/javascript"
                                            : path.contains (".css") ? "text/css" : "text/html";
                    if (shouldServe)
                        checks.expect (outcome.startsWith (expectedType), "served " + path + " as " + outcome);
                    else
                        checks.expect (outcome == "refused" || outcome.startsWith ("status"), "nothing for " + path + ": " + outcome);
                }
            }
            else
            {
                checks.expect (false, "the page could fetch: " + fetched.error);
            }

            // The native function answers through the completion event.
            const auto initialize = probe->evaluate (callVarnel ("[\"initialize\", {}]", 900001));
            checks.expect (initialize.value["build"].toString() == buildLabel, "initialize comes back with its result: " + json (initialize.value));
            // Differs from the valid request only in its capital letter, so this also shows that
            // request names are case-sensitive.
            const auto unknown = probe->evaluate (callVarnel ("[\"Initialize\", {}]", 900002));
            checks.expect (unknown.value["error"].toString() == juce::String::fromUTF8 ("未知插件请求"), "an unknown request comes back with its error: " + json (unknown.value));
            // The array holds the name but no second element. The expected error differs from the
            // one for an unknown name, so the two cases stay distinguishable for the page.
            const auto wrongCount = probe->evaluate (callVarnel ("[\"initialize\"]", 900003));
            checks.expect (wrongCount.value["error"].toString() == juce::String::fromUTF8 ("无效插件请求"), "a call without two arguments comes back with its error");

            // Broken messages are dropped; the editor carries on and answers the next call.
            const auto broken = probe->evaluate (R"js(
const post = (m) => window.webkit.messageHandlers.varnelBridge.postMessage(m);
const seen = [];
const token = window.__JUCE__.backend.addEventListener("__juce__complete", (e) => seen.push(e.promiseId));
const invoke = (payload) => JSON.stringify({ eventId: "__juce__invoke", payload });
post("not json");
post(123);
post({ eventId: "__juce__invoke" });
post(invoke({ name: "varnel", params: ["initialize", {}], resultId: 1.5 }));
post(invoke({ name: "varnel", params: ["initialize", {}], resultId: "910001" }));
post(invoke({ name: "varnel", params: "initialize", resultId: 910002 }));
post(invoke({ name: "nothing", params: [], resultId: 910003 }));
post(JSON.stringify({ eventId: "__juce__invoke", payload: { name: "varnel", params: ["initialize", {}], resultId: 910004 } }) + "x");
post('{"eventId":"__juce__invoke","payload":' + "[".repeat(5000) + "]".repeat(5000) + "}");
post('{"eventId":"__juce__invoke","payload":{"name":"varnel","params":[' + '"\\ud800"' + '],"resultId":910005}}');
post("[".repeat(200000));
post('{"eventId":"__juce__invoke","payload":{"name":"varnel","params":["initialize",{}],"resultId":910006,"pad":"' + "x".repeat(9 * 1024 * 1024) + '"}}');
await new Promise((r) => setTimeout(r, 800));
window.__JUCE__.backend.removeEventListener(token);
return seen;
)js", 20.0);
            // The listener records the id of every completion, including completions that carry an
            // error, so a dropped message is one that causes no event at all. Id 910005 is the
            // exception: its params are a valid array with a single string, so it is answered as a
            // call with the wrong number of arguments. Comparing the whole array also rules out a
            // second answer to it. The pause of 800 ms in the script gives unwanted answers time
            // to show up.
            checks.expect (broken.ok && json (broken.value) == "[910005]",
                           "malformed, oversized and deeply nested messages get no answer (a lone surrogate is text): " + json (broken.value) + broken.error);
            const auto after = probe->evaluate (callVarnel ("[\"initialize\", {}]", 900004));
            checks.expect (after.value["build"].toString() == buildLabel, "the editor still answers after them");

            const auto messages = probe->pageMessages();
            checks.expect (! messages.empty() && messages.front().text.contains ("\"initialize\""),
                           "the page's own first message to the editor is its initialize call");

            // The name is passed without an extension, since captureShownPage appends its own: the
            // results are editor-page.png and editor-page-marked.png in the artifacts folder.
            juce::String description;
            const auto showsPage = captureShownPage (plugin, *probe, context.artifacts.getChildFile ("editor-page").getFullPathName(), description);
            checks.expect (showsPage, "a screenshot of the window shows the page's pixels filling it (" + description + ")");

            // The process tree has to be recorded while the helper is alive. Once it has ended,
            // its children get another parent and can no longer be found from its pid.
            const auto helper = probe->getHelperPid();
            const auto webProcesses = descendantsOf (helper);
            checks.expect (! webProcesses.empty(), "the helper runs its web processes (" + juce::String ((int) webProcesses.size()) + ")");

            plugin.closeEditor();
            checks.expect (waitUntil ([&] { return ! processExists (helper); }, 1.0), "closing the editor ends the helper within a second");
            // Succeeds only when a single pass finds none of the recorded processes. An empty list
            // would pass at once, which is why the list was checked for entries before the editor
            // was closed.
            checks.expect (waitUntil ([&] { for (auto p : webProcesses) if (processExists (p)) return false; return true; }, 3.0),
                           "its web processes end too");

            checks.printSummary();
            return checks.failures() == 0 ? 0 : 1;
        }

        //==============================================================================
        int sizesScenario (Context& context)
        {
            Checks checks;
            // Carries the project from one instance to the next. The blocks below end the life of
            // each instance before the next one is created, so what a later editor shows about its
            // size can only come from this state.
            juce::MemoryBlock saved;
            {
                HostedPlugin plugin (context.bundle);
                if (! checks.expect (plugin.isLoaded(), "the bundle loads"))
                    return checks.printSummary(), 1;

                // The page's own start is held back, so that it stores no interface
                // scale in this first editor; this scenario starts the conversation.
                onMessageThread ([] { ::setenv ("VARNEL_EDITORHOST_HOLD_INITIALIZE_MS", "5000", 1); });
                auto probe = openAndProbe (context, plugin, checks);
                // The variable belongs to the whole process, so it is removed as soon as the first
                // page is up; otherwise the two editors opened later would be held back as well.
                // Setting and removing it on the message thread keeps the change from overlapping
                // with code that reads the environment there.
                onMessageThread ([] { ::unsetenv ("VARNEL_EDITORHOST_HOLD_INITIALIZE_MS"); });
                const auto first = editorBounds (plugin);
                checks.expect (first.getWidth() == 1100 && first.getHeight() == 700, "a first editor opens at 1100 x 700: " + first.toString());
                if (probe != nullptr)
                    checks.expect (probe->evaluate (callVarnel ("[\"initialize\", {}]", 900001)).ok, "the page has started its conversation");

                onMessageThread ([&] { plugin.getEditor()->setSize (1300, 800); });
                // Gives the new size time to reach the stored state, which is read only once
                // afterwards.
                std::this_thread::sleep_for (std::chrono::milliseconds (700));

                const auto state = readEditorState (plugin);
                // The absence of uiScale matters for the next step: with a stored scale, the
                // reopened editor would take its size from that, and the check for 1300 x 800
                // would no longer test the stored width and height.
                checks.expect ((int) state["width"] == 1300 && (int) state["height"] == 800 && (int) state["layoutVersion"] == 2
                                   && ! state.hasProperty ("uiScale"),
                               "the resized window's size is in the saved state: " + json (state));

                plugin.closeEditor();
                onMessageThread ([&] { plugin.getInstance().getStateInformation (saved); });
            }

            {
                HostedPlugin reopened (context.bundle);
                // The state is restored before the editor is opened, because the check below is
                // about the size with which the editor comes up, not about a later resize.
                onMessageThread ([&] { reopened.getInstance().setStateInformation (saved.getData(), (int) saved.getSize()); });
                auto probe = openAndProbe (context, reopened, checks);
                const auto bounds = editorBounds (reopened);
                checks.expect (bounds.getWidth() == 1300 && bounds.getHeight() == 800, "the reopened project's editor comes back at 1300 x 800: " + bounds.toString());

                // Once the page has stored its interface scale, the scale decides the
                // window of every editor that opens, before any stored width and height.
                checks.expect (probe != nullptr && probe->waitForTrue ("return !!(window.__varnelStudio && window.__varnelStudio.nativeReady);", 15.0)
                                   && waitUntil ([&] { return readEditorState (reopened).hasProperty ("uiScale"); }, 5.0),
                               "the page stores its interface state with its scale: " + json (readEditorState (reopened)));
                // The block is used again, and from here on the saved project contains the
                // interface scale that the page has just stored. The third instance depends on
                // this.
                reopened.closeEditor();
                onMessageThread ([&] { reopened.getInstance().getStateInformation (saved); });
            }

            HostedPlugin again (context.bundle);
            onMessageThread ([&] { again.getInstance().setStateInformation (saved.getData(), (int) saved.getSize()); });
            auto probe = openAndProbe (context, again, checks);
            const auto bounds = editorBounds (again);
            // The window was at 1300 x 800 when the state was saved, so coming back at 1100 x 700,
            // the size of a first editor, shows that the stored scale took precedence.
            checks.expect (bounds.getWidth() == 1100 && bounds.getHeight() == 700,
                           "then the project's editor opens at the size of the stored scale 1: " + bounds.toString());
            again.closeEditor();

            checks.printSummary();
            return checks.failures() == 0 ? 0 : 1;
        }

        //==============================================================================
        int twoEditorsScenario (Context& context)
        {
            Checks checks;
            // Both instances live in this one process and their editors stay open together, so
            // anything they shared by mistake could show up in the checks below.
            HostedPlugin first (context.bundle), second (context.bundle);
            if (! checks.expect (first.isLoaded() && second.isLoaded(), "two instances load"))
                return checks.printSummary(), 1;

            auto probeA = openAndProbe (context, first, checks);
            auto probeB = openAndProbe (context, second, checks);
            if (probeA == nullptr || probeB == nullptr)
                return checks.printSummary(), 1;

            checks.expect (probeA->getHelperPid() != probeB->getHelperPid(), "each editor has a helper of its own");
            checks.expect (probeA->evaluate (callVarnel ("[\"initialize\", {}]", 900001)).value["build"].toString() == buildLabel, "the first page is answered");
            checks.expect (probeB->evaluate (callVarnel ("[\"initialize\", {}]", 900001)).value["build"].toString() == buildLabel, "the second page is answered");

            juce::String a, b;
            const auto firstShown = captureShownPage (first, *probeA, context.artifacts.getChildFile ("editor-first").getFullPathName(), a);
            const auto secondShown = captureShownPage (second, *probeB, context.artifacts.getChildFile ("editor-second").getFullPathName(), b);
            checks.expect (firstShown && secondShown, "both windows show their page (" + a + "; " + b + ")");

            // Calls from both pages at once are each answered by their own editor.
            const auto fromA = probeA->evaluate (callVarnel ("[\"initialize\", {}]", 900002) , 10.0);
            // Uses the same id as the call from the first page but asks for something that must
            // fail. If the answers were swapped, the first page would see an error and the second
            // a build label, so the check below would notice it even though the ids are equal.
            const auto fromB = probeB->evaluate (callVarnel ("[\"Initialize\", {}]", 900002), 10.0);
            checks.expect (fromA.value["build"].toString() == buildLabel && fromB.value.hasProperty ("error"),
                           "each page gets its own editor's answer");

            const auto helperA = probeA->getHelperPid();
            first.closeEditor();
            checks.expect (waitUntil ([&] { return ! processExists (helperA); }, 1.0), "closing the first editor ends its helper");
            checks.expect (processExists (probeB->getHelperPid()), "the second helper runs on");
            // Evaluating a script needs a page that responds, so this goes further than the
            // process check before it, which a hanging helper would pass too.
            checks.expect (probeB->evaluate ("return document.readyState;").value.toString() == "complete",
                           "the second page stays loaded");

            const auto helperB = probeB->getHelperPid();
            second.closeEditor();
            checks.expect (waitUntil ([&] { return ! processExists (helperB); }, 1.0), "closing the second editor ends its helper");

            checks.printSummary();
            return checks.failures() == 0 ? 0 : 1;
        }

        //==============================================================================
        // Holds an editor open and names its helper in a file, until it is killed.
        int holdScenario (Context& context)
        {
            // The value is the argument directly after its flag, which is how hostKilledScenario
            // builds the command line.
            const auto index = context.arguments.indexOf ("--pidfile");
            const juce::File pidFile (context.arguments[index + 1]);
            HostedPlugin plugin (context.bundle);
            plugin.openEditor();
            auto probe = context.probes != nullptr ? context.probes->accept (20.0) : nullptr;
            if (probe == nullptr || ! waitForPage (*probe))
                return 1;
            // Written only once the page is ready, because the waiting process takes a positive
            // number in this file as the sign that the editor is up. The endless loop then keeps
            // the plugin in scope, so its destructor does not run and the helper stays.
            pidFile.replaceWithText (juce::String (probe->getHelperPid()));
            for (;;)
                std::this_thread::sleep_for (std::chrono::seconds (1));
        }

        // The host to be killed has to be another process, since this one must survive to look at
        // the helper. The program therefore starts itself again with the hold scenario, learns the
        // helper's pid through a file, and kills that second host with a signal it cannot handle,
        // so no closing code of the host can run.
        int hostKilledScenario (Context& context)
        {
            Checks checks;
            const auto pidFile = context.artifacts.getChildFile ("held-helper.pid");
            context.artifacts.createDirectory();
            // A file left by an earlier run would end the wait below at once, with the pid of a
            // helper that has nothing to do with this run.
            pidFile.deleteFile();

            // The strings are built before the fork so that the child has nothing to do but call
            // execl. In a process with several threads, an allocation in the child could block on
            // a lock that another thread held at the moment of the fork.
            const auto self = context.selfExecutable.getFullPathName().toStdString();
            const auto bundle = context.bundle.getFullPathName().toStdString();
            const auto probe = context.arguments[context.arguments.indexOf ("--probe") + 1].toStdString();
            const auto pidPath = pidFile.getFullPathName().toStdString();

            // The child gets 0 and replaces itself with the second host. If that does not succeed,
            // _exit ends it without running the exit handlers and destructors it inherited from
            // this process.
            const auto host = ::fork();
            if (host == 0)
            {
                ::execl (self.c_str(), self.c_str(), "--bundle", bundle.c_str(), "--scenario", "hold",
                         "--probe", probe.c_str(), "--pidfile", pidPath.c_str(), (char*) nullptr);
                ::_exit (127);
            }

            // A missing or empty file reads as 0, so polling goes on until the pid is there. The
            // limit is longer than the 20 seconds that the second host allows for its probe to
            // connect.
            checks.expect (waitUntil ([&] { return pidFile.loadFileAsString().getIntValue() > 0; }, 30.0),
                           "a second host holds an editor open");
            const auto helper = pidFile.loadFileAsString().getIntValue();
            checks.expect (helper > 0 && processExists (helper), "its helper runs");

            ::kill (host, SIGKILL);
            ::waitpid (host, nullptr, 0);
            // By now the host has been reaped with waitpid. The helper was started by that host
            // and is not a child of this process, so it cannot be waited for in the same way and
            // is polled instead. Testing for a positive pid first keeps a 0 from the timed-out
            // wait from being taken for a process.
            checks.expect (helper > 0 && waitUntil ([&] { return ! processExists (helper); }, 1.0),
                           "killing the host ends the helper within a second");

            checks.printSummary();
            return checks.failures() == 0 ? 0 : 1;
        }
    }

    // These declarations stand outside the unnamed namespace on purpose: inside it they would
    // declare separate functions local to this file, and the table could not link to definitions
    // such as the one in ProjectScenario.cpp.
    int benchmarkScenario (Context& context);
    int bridgeScenario (Context& context);
    int bridgeBenchmarkScenario (Context& context);
    int controlsScenario (Context& context);
    int audioScenario (Context& context);
    int presetsScenario (Context& context);
    int projectScenario (Context& context);

    const std::map<juce::String, Scenario>& scenarios()
    {
        // Built on the first call and kept until the program ends, so the returned reference stays
        // valid. The key "hold" is also written out in the command line that hostKilledScenario
        // builds, so renaming it means changing both. That entry does not return once its editor
        // is up, so it is not one to run in sequence with the others.
        static const std::map<juce::String, Scenario> table {
            { "page", pageScenario },
            { "sizes", sizesScenario },
            { "two-editors", twoEditorsScenario },
            { "host-killed", hostKilledScenario },
            { "hold", holdScenario },
            { "benchmark", benchmarkScenario },
            { "bridge", bridgeScenario },
            { "bridge-benchmark", bridgeBenchmarkScenario },
            { "controls", controlsScenario },
            { "audio", audioScenario },
            { "presets", presetsScenario },
            { "project", projectScenario },
        };
        return table;
    }
}
