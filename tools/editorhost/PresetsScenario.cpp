// A user preset saved through the page's own save dialog: the editor writes a
// ".varnelreverb" file into the user preset folder (below this run's temporary home),
// and an editor opened later lists it under "My" presets with its sound.

#include "EditorHost.h"

namespace editorhost
{
    namespace
    {
        // Where the plug-in keeps user presets (getUserPresetFolder in the editor).
        juce::File userPresetFolder()
        {
            // The path follows the home directory that main sets before the scenario thread
            // starts. It must match the folder the plug-in writes to, or the checks below look in
            // the wrong place.
            return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                .getChildFile ("Varnel Audio").getChildFile ("Varnel Reverb").getChildFile ("Presets");
        }
    }

    // Runs on the scenario thread. The result becomes the exit code of the process: 0 only when no
    // check failed, 1 otherwise.
    int presetsScenario (Context& context)
    {
        Checks checks;
        const auto folder = userPresetFolder();
        // The folder has to be absent at the start, because the later checks for exactly one file
        // and one listed preset count on it. A failure here is recorded but does not stop the run.
        checks.expect (folder.getFullPathName().startsWith (juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName())
                           && ! folder.exists(),
                       "the user preset folder is in this run's home and not there yet: " + folder.getFullPathName());

        HostedPlugin plugin (context.bundle);
        // The comma expression prints the totals first and then returns 1.
        if (! checks.expect (plugin.isLoaded(), "the bundle loads"))
            return checks.printSummary(), 1;

        auto probe = openReadyPage (context, plugin, checks);
        if (probe == nullptr)
            return checks.printSummary(), 1;

        // A sound of its own, typed into the decay dial's field, then saved by name.
        const auto typed = probe->evaluate (R"js(
const field = document.getElementById("edit-decay");
field.focus();
field.dispatchEvent(new FocusEvent("focus"));
field.value = "3.3";
field.dispatchEvent(new Event("change", { bubbles: true }));
field.blur();
return window.__varnelStudio.parameters.decay;
)js");
        // The value reaches the host some time after the script returns, hence the polling. Typed
        // "3.3" must come back as the host's own text, "3.30 s". The message is built after the
        // wait, so it shows the last value seen.
        checks.expectWithin (15.0, [&] { return hostText (plugin, "decay") == "3.30 s"; },
                             [&] { return "the typed decay reaches the host: " + hostText (plugin, "decay") + " " + json (typed.value) + typed.error; });

        const auto name = juce::String::fromUTF8 ("夜间 Hall");
        // json (name) supplies the quotes and escapes that make the name a valid script literal.
        // The loop gives the dialog up to 500 frames to close, about 8 s at 60 frames a second,
        // which fits in the 20 s limit.
        const auto saved = probe->evaluate (withPageActions (R"js(
await click("#save");
const dialog = document.getElementById("save-dialog");
const opened = dialog.open;
document.getElementById("save-name").value = )js" + json (name) + R"js(;
await click('#save-form button[type="submit"]');
for (let i = 0; i < 500 && dialog.open; ++i) await nextFrame();
return { opened, closed: !dialog.open, error: document.getElementById("save-error").textContent,
         shown: document.getElementById("preset-name").textContent };
)js"), 20.0);
        checks.expect (saved.ok && (bool) saved.value["opened"] && (bool) saved.value["closed"] && saved.value["shown"].toString() == name,
                       "the save dialog opens, saves and closes, the preset's name shown: " + json (saved.value) + saved.error);

        const auto file = folder.getChildFile (name + ".varnelreverb");
        checks.expect (waitUntil ([&] { return file.existsAsFile(); }, 10.0), "the editor wrote " + file.getFullPathName());
        const auto xml = juce::parseXML (file);
        checks.expect (xml != nullptr && folder.findChildFiles (juce::File::findFiles, false, "*.varnelreverb").size() == 1, "a readable preset file, the only one in the folder");

        //==============================================================================
        // A new editor lists it.
        checks.expect (closeAndWait (plugin, *probe), "closing the editor ends its helper");
        // The same plug-in instance stays loaded; only its editor and helper are new. The old
        // probe is needed by closeAndWait, so it is replaced only afterwards.
        probe = openReadyPage (context, plugin, checks, "the reopened page becomes ready");
        if (probe == nullptr)
            return checks.printSummary(), 1;

        const auto listed = probe->evaluate (withPageActions (R"js(
await click("#preset-open");
await click('input[name="preset-filter"][value="4"]');
return [...document.querySelectorAll("#preset-list .preset-item")].map((item) =>
  item.querySelector(".preset-item-name").textContent + " | " + item.querySelector(".preset-meta").textContent);
)js"));
        // The size is tested before the first entry is read. Only the start is compared, so
        // further text may follow the decay.
        checks.expect (listed.ok && listed.value.size() == 1 && listed.value[0].toString().startsWith (name + " | 3.30 s"),
                       "the reopened page lists it under My presets with its decay: " + json (listed.value) + listed.error);

        // Waiting here lets the helper end before main deletes the temporary home.
        checks.expect (closeAndWait (plugin, *probe), "closing the editor ends its helper");
        checks.printSummary();
        return checks.failures() == 0 ? 0 : 1;
    }
}
