// The full page in the plug-in, worked as a user works it: it becomes ready, a drag
// on the decay dial moves the host's decay inside one change gesture, a click on a
// family button changes the host's category, and the finished interface is kept as
// a screenshot that shows it.

#include "EditorHost.h"
#include "HostRecorder.h"

namespace editorhost
{
    int controlsScenario (Context& context)
    {
        Checks checks;
        HostedPlugin plugin (context.bundle);
        if (! checks.expect (plugin.isLoaded(), "the bundle loads"))
            return checks.printSummary(), 1;

        hosted::HostRecorder host (plugin.getInstance());
        auto probe = openReadyPage (context, plugin, checks);
        if (probe == nullptr)
            return checks.printSummary(), 1;

        //==============================================================================
        // A drag upwards on the decay dial.
        const auto decayBefore = hostText (plugin, "decay");
        host.clear();
        const auto dragged = probe->evaluate (withPageActions (R"js(
const before = window.__varnelStudio.parameters.decay;
await drag("#knob-decay", 60, 6);
return { before, after: window.__varnelStudio.parameters.decay };
)js"));
        const auto pageDecay = (double) dragged.value["after"];
        checks.expect (dragged.ok && pageDecay > (double) dragged.value["before"],
                       "the drag turns the dial up on the page: " + json (dragged.value) + dragged.error);

        // The host has the page's value once the gesture has closed.
        const auto hostMatches = [&] { return std::abs (hostText (plugin, "decay").getDoubleValue() - pageDecay) < 0.006; };
        checks.expectWithin (15.0, [&] { return host.count ("end decay") >= 1 && hostMatches(); },
                             [&] { return "the host's decay follows it: " + decayBefore + " to " + hostText (plugin, "decay"); });
        // Anything still on its way would come within the page's frame or two.
        probe->evaluate ("await new Promise((resolve) => setTimeout(resolve, 300)); return true;");
        const auto events = host.events();
        juce::StringArray gestures;
        int lastSet = -1;
        for (int i = 0; i < events.size(); ++i)
        {
            if (! events[i].startsWith ("set "))
                gestures.add (events[i]);
            else if (events[i] == "set decay")
                lastSet = i;
        }
        checks.expect (gestures.joinIntoString (", ") == "begin decay, end decay" && host.count ("set decay") >= 1
                           && events.indexOf ("begin decay") < events.indexOf ("set decay")
                           && lastSet < events.indexOf ("end decay"),
                       "one gesture opened and closed around every value: " + events.joinIntoString (", "));

        //==============================================================================
        // A click on the room family.
        const auto categoryBefore = hostText (plugin, "category");
        host.clear();
        const auto clicked = probe->evaluate (withPageActions (R"js(
await click('input[name="family"][value="2"]');
return { checked: document.querySelector('input[name="family"][value="2"]').checked,
         family: document.querySelector(".instrument").dataset.family };
)js"));
        checks.expect (clicked.ok && (bool) clicked.value["checked"] && clicked.value["family"].toString() == "2",
                       "the click selects the room family on the page: " + json (clicked.value) + clicked.error);
        checks.expectWithin (15.0, [&] { return categoryBefore != "ROOM" && hostText (plugin, "category") == "ROOM"; },
                             [&] { return "the host's category goes from " + categoryBefore + " to " + hostText (plugin, "category"); });
        checks.expect (host.count ("set category") >= 1 && host.count ("begin category") == host.count ("end category"),
                       "as a change the host hears: " + host.events().joinIntoString (", "));

        //==============================================================================
        // What a user sees now.
        juce::String description;
        const auto png = context.artifacts.getChildFile ("controls.png");
        const auto shown = showsInterface (captureCurrent (plugin, *probe, png), description);
        checks.expect (shown, "the screenshot " + png.getFileName() + " shows the finished interface (" + description + ")");

        checks.expect (closeAndWait (plugin, *probe), "closing the editor ends its helper");
        checks.printSummary();
        return checks.failures() == 0 ? 0 : 1;
    }
}

