/*
 * Tests the preference file from the single value up to competing processes: which keys and values
 * are accepted, where the folder is, how loading lays the file over the defaults, and how saving
 * merges changes back under a lock. Each fixture test gets a fresh folder, named through an
 * environment variable that the stores and the worker setup rely on. A store compares each save
 * with what it last loaded or saved, so most tests call load() before save(). The last tests use a
 * helper program to hold the lock or to save at the same time.
 */
#include "FileTestSupport.h"

#include <PreferenceFileLock.h>
#include <UiPreferencesStore.h>

#include <cmath>
#include <limits>

using namespace editor_test;

namespace
{
    juce::var json (const char* text)
    {
        const auto parsed = juce::JSON::parse (utf8 (text));
        EXPECT_FALSE (parsed.isVoid()) << text;
        return parsed;
    }

    // Gives the properties in their stored order, so comparisons through this text also check the
    // order of the keys.
    juce::String oneLine (const juce::var& v)
    {
        return juce::JSON::toString (v, true);
    }

    // The helper program has to lie beside the test executable; the tests that need it assert this
    // first.
    juce::File worker()
    {
        return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("varnel_preferences_worker");
    }
}

/** A preference folder of its own, named through the test variable. */
class UiPreferences : public ::testing::Test
{
protected:
    // The order of these members matters: each is built from the ones above it. Destruction runs
    // the other way, so the variable is restored before the folder is removed.
    TempFolder root;
    // Only a path. The folder is not created here, so a store's first save has to make it.
    const juce::File folder = root / "Preferences";
    ScopedEnvironment folderVariable { "VARNEL_TEST_PREFERENCES_DIR", folder.getFullPathName() };
    const juce::File file = folder.getChildFile ("Varnel Reverb.json");

    void writeFile (const juce::String& text)
    {
        folder.createDirectory();
        // A failed ASSERT leaves only this helper; the calling test carries on.
        ASSERT_TRUE (file.replaceWithText (text));
    }

    juce::var fileContent() const { return juce::JSON::parse (file.loadFileAsString()); }
};

TEST (UiPreferenceKeys, OnlyKnownKeysWithValuesTheyAllow)
{
    struct Case { const char* key; const char* value; bool accepted; };
    // Numeric limits are tested from both sides, as with width 720 and 719. Where whole numbers
    // are wanted the value decides and not its type, so layoutVersion 2.0 passes while
    // spectrumResolution 2.5 does not. Keys are case-sensitive.
    const Case cases[] {
        { "theme", "\"light\"", true }, { "theme", "\"dark\"", true }, { "theme", "\"Dark\"", false }, { "theme", "1", false },
        { "language", "\"en\"", true }, { "language", "\"zh\"", true }, { "language", "\"fr\"", false },
        { "tips", "\"follow\"", true }, { "tooltipLanguage", "\"auto\"", true }, { "tooltipLanguage", "\"off\"", true },
        { "tooltipLanguage", "\"none\"", false }, { "view", "\"overlay\"", true }, { "view", "\"both\"", false },
        { "history", "true", true }, { "history", "[1, 2]", false }, { "outputLink", "false", true },
        { "visualsEnabled", "\"false\"", false }, { "spectrum", "1", false },
        { "range", "\"auto\"", true }, { "range", "12", true }, { "range", "30", true }, { "range", "24.0", true },
        { "range", "\"12\"", false }, { "range", "18", false },
        { "scale", "0.5", true }, { "scale", "2", true }, { "scale", "2.01", false }, { "scale", "\"1\"", false },
        { "scale", "true", false }, { "uiScale", "1.25", true }, { "uiScale", "3", false },
        { "width", "720", true }, { "width", "719", false }, { "width", "1920", true }, { "width", "5000000000", false },
        { "height", "595", true }, { "height", "594", false }, { "height", "1440", true }, { "height", "1441", false },
        { "layoutVersion", "2", true }, { "layoutVersion", "2.0", true }, { "layoutVersion", "3", false },
        { "spectrumRange", "90", true }, { "spectrumRange", "100", false },
        { "spectrumResolution", "3", true }, { "spectrumResolution", "2.5", false }, { "spectrumResolution", "-1", false },
        { "spectrumSpeed", "2", true }, { "spectrumSpeed", "3", false },
        { "spectrumTilt", "6", true }, { "spectrumTilt", "0.5", true }, { "spectrumTilt", "6.5", false },
        { "grRange", "0", false }, { "grRange", "0.5", true }, { "grRange", "60", true }, { "grRange", "61", false },
        { "levelRange", "30", true }, { "levelRange", "45", false },
        { "layers", "{\"input\": true, \"gr\": false}", true }, { "layers", "{}", true },
        { "layers", "{\"input\": 1}", false }, { "layers", "{\"input\": true, \"bogus\": true}", false },
        { "layers", "[true]", false }, { "layers", "true", false },
        { "Theme", "\"dark\"", false }, { "visualsenabled", "true", false }, { "snapshots", "{}", false },
    };

    for (const auto& c : cases)
    {
        // Wrapped in a one-element array, because juce::JSON::parse() takes only an object or an
        // array at the top level.
        const auto value = juce::JSON::parse (juce::String ("[") + c.value + "]")[0];
        EXPECT_EQ (isAcceptedPreference (c.key, value), c.accepted) << c.key << " = " << c.value;
    }

    // JSON has no way to write these, so they are passed directly. NaN compares false with
    // everything, so a check that only looks for values below the minimum or above the maximum
    // would let it through.
    for (const auto* key : { "scale", "width", "grRange", "spectrumTilt" })
    {
        EXPECT_FALSE (isAcceptedPreference (key, std::numeric_limits<double>::infinity())) << key;
        EXPECT_FALSE (isAcceptedPreference (key, std::numeric_limits<double>::quiet_NaN())) << key;
    }
}

TEST_F (UiPreferences, FolderComesFromTheVariableElseTheUsersApplicationData)
{
    EXPECT_EQ (UiPreferencesStore::getDefaultFolder(), folder);
    EXPECT_EQ (UiPreferencesStore ("Varnel Reverb").getFile(), file);

    // A folder passed to the constructor wins over the variable, which is still set here.
    const juce::File other = root / "Elsewhere";
    EXPECT_EQ (UiPreferencesStore ("Varnel Reverb", other).getFile(), other.getChildFile ("Varnel Reverb.json"));

    TempFolder home;
    const ScopedEnvironment homeVariable ("HOME", home.get().getFullPathName());
    const auto appData = home / ".config/Application Support/Varnel Audio/Preferences";
    {
        // A variable that is set but empty counts the same as one that is not set.
        const ScopedEnvironment empty ("VARNEL_TEST_PREFERENCES_DIR", juce::String());
        EXPECT_EQ (UiPreferencesStore::getDefaultFolder(), appData);
    }
    {
        const ScopedEnvironment unset ("VARNEL_TEST_PREFERENCES_DIR", std::nullopt);
        EXPECT_EQ (UiPreferencesStore::getDefaultFolder(), appData);

        // Without a home folder nothing is read or written, least of all below the root.
        const ScopedEnvironment noHome ("HOME", juce::String());
        EXPECT_EQ (UiPreferencesStore::getDefaultFolder(), juce::File());
        UiPreferencesStore homeless ("Varnel Reverb");
        // Loading without a folder still returns the defaults; only saving reports failure.
        EXPECT_EQ (oneLine (homeless.load (json ("{\"theme\": \"dark\"}"))), "{\"theme\": \"dark\"}");
        EXPECT_FALSE (homeless.save (json ("{\"theme\": \"light\"}")));
        EXPECT_FALSE (juce::File ("/.config/Application Support/Varnel Audio").exists());
    }
}

TEST_F (UiPreferences, LoadPutsTheFilesAcceptedValuesOnACopyOfTheDefaults)
{
    // One key of each kind: an accepted value, an unknown key, a value out of range and a key the
    // defaults lack.
    writeFile ("{\"theme\": \"dark\", \"secret\": 1, \"uiScale\": 3, \"width\": 1000}");

    UiPreferencesStore store ("Varnel Reverb");
    const auto defaults = json ("{\"theme\": \"light\", \"history\": [1, 2], \"uiScale\": 1.0, \"nested\": {\"a\": 1}}");
    const auto loaded = store.load (defaults);

    // The refused uiScale of 3 leaves the default 1.0, and width is added at the end. The history
    // array passes although a file could not supply it, since the defaults are not filtered.
    EXPECT_EQ (oneLine (loaded), "{\"theme\": \"dark\", \"history\": [1, 2], \"uiScale\": 1.0, \"nested\": {\"a\": 1}, \"width\": 1000}");
    // Copying a juce::var shares its nested object, so these changes would show up in the defaults
    // if load() made only a shallow copy.
    loaded["nested"].getDynamicObject()->setProperty ("a", 2);
    loaded["history"].getArray()->add (3);
    EXPECT_EQ (oneLine (defaults), "{\"theme\": \"light\", \"history\": [1, 2], \"uiScale\": 1.0, \"nested\": {\"a\": 1}}");

    // Defaults that are not an object count as an empty one, which leaves just the file's accepted
    // values.
    for (const auto& notAnObject : { juce::var(), juce::var (5), juce::var ("text") })
        EXPECT_EQ (oneLine (UiPreferencesStore ("Varnel Reverb").load (notAnObject)), "{\"theme\": \"dark\", \"width\": 1000}");
}

TEST_F (UiPreferences, OversizedOrBrokenFilesCountAsAbsent)
{
    // Spaces after the closing brace keep the JSON valid, so size is all that changes: 17
    // characters of text and 32751 spaces make 32768.
    const auto padded = [] (int size)
    {
        const juce::String body = "{\"theme\": \"dark\"}";
        return body + juce::String::repeatedString (" ", size - body.length());
    };

    struct Case { juce::String content; const char* loaded; };
    // 32768 bytes is the last size that is read; one more and the file's theme is ignored.
    const Case cases[] {
        { padded (32768), "{\"language\": \"en\", \"theme\": \"dark\"}" },
        { padded (32769), "{\"language\": \"en\"}" },
        { "{\"theme\": \"dark\"", "{\"language\": \"en\"}" },
        { "[\"theme\", \"dark\"]", "{\"language\": \"en\"}" },
        { "", "{\"language\": \"en\"}" },
    };

    for (const auto& c : cases)
    {
        writeFile (c.content);
        // A new store for each case, since a store remembers the preferences of earlier calls.
        UiPreferencesStore store ("Varnel Reverb");
        EXPECT_EQ (oneLine (store.load (json ("{\"language\": \"en\"}"))), c.loaded) << c.content.length() << " bytes";

        // A write over an unreadable file starts again from this instance's preferences.
        EXPECT_TRUE (store.save (json ("{\"language\": \"zh\", \"view\": \"wet\"}")));
        // Only the file that could be read keeps its theme; the changed keys are added after it.
        EXPECT_EQ (oneLine (fileContent()), c.content.length() == 32768 ? "{\"theme\": \"dark\", \"language\": \"zh\", \"view\": \"wet\"}"
                                                                       : "{\"language\": \"zh\", \"view\": \"wet\"}");
    }
}

TEST_F (UiPreferences, SaveWritesOnlyAcceptedKeysAsCrlfJson)
{
    UiPreferencesStore store ("Varnel Reverb");
    store.load ({});
    // Refused entries are left out without failing the save.
    EXPECT_TRUE (store.save (json ("{\"theme\": \"dark\", \"history\": [1], \"width\": 1000, \"junk\": 1, \"uiScale\": 1.15}")));

    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    const auto text = bytes.toString();
    EXPECT_EQ (text[0], '{'); // no byte-order mark
    EXPECT_TRUE (text.contains ("\r\n"));
    // With every CR LF pair removed, any CR or LF still found stood alone.
    EXPECT_EQ (text.replace ("\r\n", "").indexOfAnyOf ("\r\n"), -1) << "a line end other than CR LF";
    EXPECT_EQ (oneLine (fileContent()), "{\"theme\": \"dark\", \"width\": 1000, \"uiScale\": 1.15}");
    // The second name is the lock file, which stays after the save. Any leftover temporary file
    // would appear here too.
    EXPECT_EQ (fileNamesIn (folder), juce::StringArray ({ "Varnel Reverb.json", "VarnelUiPreferences-Varnel Reverb" }));
}

TEST_F (UiPreferences, UnchangedPreferencesAreNotWrittenAgainWhileTheFileExists)
{
    UiPreferencesStore store ("Varnel Reverb");
    store.load ({});
    const auto preferences = json ("{\"theme\": \"dark\"}");
    ASSERT_TRUE (store.save (preferences));

    writeFile ("{\"theme\": \"light\"}"); // another instance's change
    // Nothing changed since this store's last save, so it reports success and leaves the other
    // instance's theme alone.
    EXPECT_TRUE (store.save (preferences));
    EXPECT_EQ (oneLine (fileContent()), "{\"theme\": \"light\"}");

    ASSERT_TRUE (file.deleteFile());
    // The same preferences are written after all once the file is gone.
    EXPECT_TRUE (store.save (preferences));
    EXPECT_EQ (oneLine (fileContent()), "{\"theme\": \"dark\"}");
}

TEST_F (UiPreferences, SaveMergesWithWhatAnotherInstanceWroteMeanwhile)
{
    UiPreferencesStore a ("Varnel Reverb"), b ("Varnel Reverb");
    // No file exists yet, so a remembers light from its defaults. Its later save with light is
    // therefore no change and must not overwrite b's dark.
    a.load (json ("{\"theme\": \"light\"}"));
    b.load ({});

    ASSERT_TRUE (b.save (json ("{\"theme\": \"dark\", \"view\": \"wet\"}")));
    ASSERT_TRUE (a.save (json ("{\"theme\": \"light\", \"language\": \"zh\"}")));

    // a changed only the language; b's theme and view survive.
    EXPECT_EQ (oneLine (fileContent()), "{\"theme\": \"dark\", \"view\": \"wet\", \"language\": \"zh\"}");
}

TEST_F (UiPreferences, FailedWriteLeavesTheFileAndKeepsTheKeysPending)
{
    UiPreferencesStore store ("Varnel Reverb");
    store.load ({});
    ASSERT_TRUE (store.save (json ("{\"theme\": \"light\"}")));
    // A read-only folder prevents files from being created or replaced in it, while the existing
    // one can still be read.
    ASSERT_TRUE (folder.setReadOnly (true));

    {
        // Limited to this block, so the checks and the cleanup run with the original rights again.
        const ScopedOrdinaryFileAccess ordinaryUser;
        EXPECT_FALSE (store.save (json ("{\"theme\": \"dark\"}")));
    }
    EXPECT_EQ (oneLine (fileContent()), "{\"theme\": \"light\"}");
    EXPECT_EQ (fileNamesIn (folder), juce::StringArray ({ "Varnel Reverb.json", "VarnelUiPreferences-Varnel Reverb" }));

    ASSERT_TRUE (folder.setReadOnly (false));
    // The same value as in the failed save. Had that save recorded dark as stored, this one would
    // find no change and the file would keep light.
    EXPECT_TRUE (store.save (json ("{\"theme\": \"dark\"}")));
    EXPECT_EQ (oneLine (fileContent()), "{\"theme\": \"dark\"}");
}

TEST_F (UiPreferences, LockExcludesOtherInstancesAndProcesses)
{
    // The locks are used here without a store, so the test makes their folder itself.
    ASSERT_TRUE (folder.createDirectory());

    // Two holders in one process exclude each other too.
    PreferenceFileLock first (folder.getChildFile ("VarnelUiPreferences-Varnel Reverb"));
    PreferenceFileLock second (folder.getChildFile ("VarnelUiPreferences-Varnel Reverb"));
    ASSERT_TRUE (first.enter (100));
    EXPECT_FALSE (second.enter (100));
    first.exit();
    EXPECT_TRUE (second.enter (100));
    second.exit();

    // Another process holds the store's lock: a save gives up after its wait.
    ASSERT_TRUE (worker().existsAsFile()) << worker().getFullPathName();
    juce::ChildProcess holder;
    // Placed beside the preference folder, so the signal file never mixes with the store's own
    // files.
    const auto release = folder.getSiblingFile (folder.getFileName() + "-release");
    ASSERT_TRUE (holder.start (juce::StringArray { worker().getFullPathName(), "hold", folder.getFullPathName(), release.getFullPathName() },
                               juce::ChildProcess::wantStdOut));

    char buffer[16] {};
    // Waits for the 5 bytes of "held" and its line end, so the test goes on only once the worker
    // reports the lock. The zeroed buffer keeps the text terminated.
    ASSERT_GT (holder.readProcessOutput (buffer, 5), 0);
    ASSERT_STREQ (buffer, "held\n");

    UiPreferencesStore store ("Varnel Reverb");
    store.load ({});
    EXPECT_FALSE (store.save (json ("{\"theme\": \"dark\"}")));
    // Without the lock not even a new file is created.
    EXPECT_FALSE (file.exists());

    // Creating this file tells the worker to let go; the read below then lasts until its output
    // ends.
    ASSERT_TRUE (release.create());
    EXPECT_EQ (holder.readAllProcessOutput(), "released\n");
    release.deleteFile();
    EXPECT_TRUE (holder.waitForProcessToFinish (10000));
    // The same store tries again, and the theme that could not be saved before is written now.
    EXPECT_TRUE (store.save (json ("{\"theme\": \"dark\"}")));
    EXPECT_EQ (oneLine (fileContent()), "{\"theme\": \"dark\"}");
}

TEST_F (UiPreferences, TwoProcessesSavingAtOnceLoseNoUpdate)
{
    ASSERT_TRUE (worker().existsAsFile()) << worker().getFullPathName();

    juce::ChildProcess widths, heights;
    const auto start = [this] (juce::ChildProcess& process, const char* key, const char* low, const char* high)
    {
        return process.start (juce::StringArray { worker().getFullPathName(), "save", folder.getFullPathName(), key, low, high, "3" },
                              juce::ChildProcess::wantStdOut);
    };
    // Each process changes its own key within the accepted range, so an update lost by the other
    // shows as a missing or old value.
    ASSERT_TRUE (start (widths, "width", "720", "1920"));
    ASSERT_TRUE (start (heights, "height", "595", "1440"));

    // Each worker checks after every save that the file is whole and still holds its value.
    const auto widthReport = widths.readAllProcessOutput();
    const auto heightReport = heights.readAllProcessOutput();
    // The output is read to its end before waiting, so a worker cannot hang on a full pipe.
    ASSERT_TRUE (widths.waitForProcessToFinish (30000));
    ASSERT_TRUE (heights.waitForProcessToFinish (30000));
    ASSERT_EQ (widths.getExitCode(), 0u) << widthReport;
    ASSERT_EQ (heights.getExitCode(), 0u) << heightReport;

    // Reads the number after a word in the report, so "saves 25" gives 25. A missing word gives 0
    // and fails the checks below.
    const auto field = [] (const juce::String& report, const char* name)
    {
        return report.fromFirstOccurrenceOf (juce::String (name) + " ", false, false).getIntValue();
    };
    // A handful of saves might never overlap, so both workers must have made more than 20.
    EXPECT_GT (field (widthReport, "saves"), 20) << widthReport;
    EXPECT_GT (field (heightReport, "saves"), 20) << heightReport;

    // The file ends with each process's last value.
    const auto final = fileContent();
    EXPECT_EQ (final.getDynamicObject()->getProperties().size(), 2) << oneLine (final);
    EXPECT_EQ ((int) final["width"], field (widthReport, "last")) << widthReport;
    EXPECT_EQ ((int) final["height"], field (heightReport, "last")) << heightReport;
    EXPECT_EQ (fileNamesIn (folder), juce::StringArray ({ "Varnel Reverb.json", "VarnelUiPreferences-Varnel Reverb" }));
}
