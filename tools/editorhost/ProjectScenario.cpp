// The interface state travels with the project: the page's A/B comparison and undo
// history, stored through its "ui" request, are in the state the host saves, and a
// fresh instance that the host restores opens an editor showing them again (slot B
// chosen, undo possible, slot A holding the sound it had).

#include "EditorHost.h"

namespace editorhost
{
    namespace
    {
        // Types a value into a dial's field and commits it, as a user would.
        juce::String typeInto (const juce::String& key, const juce::String& text)
        {
            return R"js(
const field = document.getElementById("edit-)js" + key + R"js(");
field.focus();
field.dispatchEvent(new FocusEvent("focus"));
field.value = )js" + json (text) + R"js(;
field.dispatchEvent(new Event("change", { bubbles: true }));
field.blur();
return window.__varnelStudio.parameters.)js" + key + ";";
        }

        const juce::String pageSlots = R"js(
return { slot: document.querySelector('input[name="compare"]:checked').value,
         undo: !document.getElementById("undo").disabled, decay: window.__varnelStudio.parameters.decay };
)js";
    }

    int projectScenario (Context& context)
    {
        Checks checks;
        juce::MemoryBlock project;
        juce::String soundOfA;
        {
            HostedPlugin plugin (context.bundle);
            if (! checks.expect (plugin.isLoaded(), "the bundle loads"))
                return checks.printSummary(), 1;
            auto probe = openReadyPage (context, plugin, checks);
            if (probe == nullptr)
                return checks.printSummary(), 1;

            // Slot B gets a sound of its own; A keeps the first one.
            soundOfA = hostText (plugin, "decay");
            const auto chosen = probe->evaluate (withPageActions ("await click('input[name=\"compare\"][value=\"B\"]');" + typeInto ("decay", "4.2")));
            checks.expectWithin (15.0, [&] { return hostText (plugin, "decay") == "4.20 s"; },
                                 [&] { return "on slot B the decay goes from " + soundOfA + " to " + hostText (plugin, "decay") + " " + chosen.error; });

            const auto stored = [&]
            {
                const auto ui = readEditorState (plugin);
                return ui["slot"].toString() == "B" && ui["history"].size() >= 1 && (double) ui["snapshot"]["values"]["decay"] == 4.2
                    && (double) ui["slots"]["A"]["values"]["decay"] != 4.2;
            };
            checks.expectWithin (15.0, stored, [&] { return "the page has stored slot B, its history and both slots in the host's state: "
                                                            + json (readEditorState (plugin)).substring (0, 300); });
            onMessageThread ([&] { plugin.getInstance().getStateInformation (project); });
            checks.expect (closeAndWait (plugin, *probe), "closing the editor ends its helper");
        }

        //==============================================================================
        // The project opened again, in a fresh instance.
        HostedPlugin restored (context.bundle);
        onMessageThread ([&] { restored.getInstance().setStateInformation (project.getData(), (int) project.getSize()); });
        checks.expect (hostText (restored, "decay") == "4.20 s", "the restored instance has the saved decay");
        auto probe = openReadyPage (context, restored, checks, "its page becomes ready");
        if (probe == nullptr)
            return checks.printSummary(), 1;

        const auto shown = probe->evaluate (pageSlots).value;
        checks.expect (shown["slot"].toString() == "B" && (bool) shown["undo"] && (double) shown["decay"] == 4.2,
                       "the page shows slot B with its decay, and undo is possible: " + json (shown));

        const auto back = probe->evaluate (withPageActions ("await click('input[name=\"compare\"][value=\"A\"]');" + pageSlots));
        checks.expectWithin (15.0, [&] { return hostText (restored, "decay") == soundOfA; },
                             [&] { return "slot A brings back its own sound, " + soundOfA + ", to the host: " + hostText (restored, "decay") + " " + json (back.value); });

        checks.expect (closeAndWait (restored, *probe), "closing the editor ends its helper");
        checks.printSummary();
        return checks.failures() == 0 ? 0 : 1;
    }
}
