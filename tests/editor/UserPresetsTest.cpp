/*
 * Exercises saving, naming, listing and restoring user presets with a real processor and real
 * files. A test sets parameters, saves through replyToSavePreset or directly through
 * saveUserPreset, then reads the result back from buildPresetList, from the file or through a
 * second processor. The fixture points HOME at a temporary folder before the processor exists, and
 * the files saved there are the state that the steps of one test share. The list holds the 28
 * factory presets first, so user entries start at index 28. Tests that depend on a locked file or
 * a read-only folder first prove that the lock works.
 */
#include "FileTestSupport.h"

#include <NativeState.h>
#include <ParameterIds.h>
#include <Parameters.h>
#include <PluginProcessor.h>
#include <PluginState.h>
#include <PresetList.h>

#include <cerrno>
#include <set>
#include <sys/inotify.h>
#include <thread>

using namespace editor_test;

namespace
{
    // Found from the path of this source file at compile time, so the source tree must still be
    // there when the tests run.
    const juce::File fixtures = juce::File (__FILE__).getSiblingFile ("fixtures").getChildFile ("user-presets");

    // Takes the value in the parameter's own units, such as 7.25 for decay, and converts it
    // because setValueNotifyingHost expects 0 to 1. The id must be one of the processor's
    // parameters.
    void setPlain (VarnelReverbAudioProcessor& p, const juce::String& id, float value)
    {
        auto* parameter = p.getParameters().getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    // Builds the payload that replyToSavePreset reads. The var takes a counted reference to the
    // new object, so nobody deletes it by hand.
    juce::var nameRequest (const juce::String& name)
    {
        auto* payload = new juce::DynamicObject();
        payload->setProperty ("name", name);
        return juce::var (payload);
    }

    // The continuous ids leave out the two choices and the switch, so they are added here; a
    // restore check over the continuous ones alone would miss a lost category, mode or bypass.
    juce::StringArray allIds()
    {
        auto ids = getContinuousParameterIds();
        ids.addArray ({ ParameterIds::category, ParameterIds::mode, ParameterIds::bypass });
        return ids;
    }

    // Both messages are spelled out instead of being taken from the plug-in, so a change of
    // wording there has to be repeated here.
    const juce::String invalidName = utf8 ("请输入 1 至 60 个字符的预设名称");
    const juce::String saveFailed = utf8 ("预设保存失败，请检查目录权限");
}

/** A home folder of its own, so the presets land in a temporary folder. */
class UserPresets : public ::testing::Test
{
protected:
    // Members are built in this order: the variables and the folder need the home's path, and the
    // processor comes last so that it already sees the redirected environment.
    TempFolder home;
    ScopedEnvironment homeVariable { "HOME", home.get().getFullPathName() };
    ScopedEnvironment configVariable { "XDG_CONFIG_HOME", (home / ".config").getFullPathName() };
    const juce::File folder = home / ".config/Varnel Audio/Varnel Reverb/Presets";
    VarnelReverbAudioProcessor processor;

    juce::var list() { return buildPresetList (processor.getParameters()); }

    // Drops the 28 factory entries at the front. With one saved preset the list has 29 entries and
    // only index 28 is returned; with none the result is empty.
    juce::Array<juce::var> userEntries()
    {
        juce::Array<juce::var> entries;
        const auto all = list();
        for (int i = 28; i < all.size(); ++i)
            entries.add (all[i]);
        return entries;
    }

    // Keeps the order of the list, so comparing the names also checks the sorting.
    juce::StringArray userNames()
    {
        juce::StringArray names;
        for (const auto& entry : userEntries())
            names.add (entry["name"].toString());
        return names;
    }

    // An ASSERT inside a helper leaves only the helper: a failed copy marks the test as failed,
    // but the calling test runs on.
    void copyFixture (const juce::String& name, const juce::File& into)
    {
        into.createDirectory();
        ASSERT_TRUE (fixtures.getChildFile (name).copyFileTo (into.getChildFile (name))) << name;
    }
};

TEST_F (UserPresets, FolderIsInTheUsersApplicationDataAndListingLeavesItAlone)
{
    EXPECT_EQ (getUserPresetFolder(), folder);

    const auto entries = list();
    ASSERT_EQ (entries.size(), 28);
    for (int i = 0; i < 28; ++i)
    {
        EXPECT_EQ (entries[i]["id"].toString(), "native-factory-" + juce::String (i));
        EXPECT_FALSE ((bool) entries[i]["user"]);
    }
    // Listing has to cope with a missing folder without creating it, and neither that nor building
    // the processor may create the parent .config.
    EXPECT_FALSE (folder.exists());
    EXPECT_FALSE ((home / ".config").exists());
}

TEST_F (UserPresets, SavedPresetIsListedAndReloadsWithIdenticalValues)
{
    struct Setting { const juce::String& id; float value; };
    // Many values carry fractions, so a file format or a conversion that rounds too coarsely shows
    // up in the comparisons below.
    const Setting settings[] {
        { ParameterIds::category, 3 }, { ParameterIds::mode, 1 }, { ParameterIds::decay, 7.25f },
        { ParameterIds::predelay, 33.3f }, { ParameterIds::mix, 42.5f }, { ParameterIds::high_freq, 4321 },
        { ParameterIds::high_shelf, -7.5f }, { ParameterIds::bass_freq, 512 }, { ParameterIds::bass_mult, 2.25f },
        { ParameterIds::size, 61.2f }, { ParameterIds::attack, 12.3f }, { ParameterIds::early_diff, 45.6f },
        { ParameterIds::late_diff, 78.9f }, { ParameterIds::mod_rate, 0.77f }, { ParameterIds::mod_depth, 55.5f },
        { ParameterIds::low_cut, 123 }, { ParameterIds::high_cut, 12345 }, { ParameterIds::bypass, 1 },
    };
    for (const auto& s : settings)
        setPlain (processor, s.id, s.value);

    const auto reply = replyToSavePreset (nameRequest ("Big Stone"), processor.getParameters());
    ASSERT_FALSE (reply.hasProperty ("error")) << reply["error"].toString();
    // The id is a fixed prefix plus the whole file name with its extension, while the name shown
    // leaves the extension out.
    EXPECT_EQ (reply["id"].toString(), "native-user-Big Stone.varnelreverb");
    EXPECT_EQ (reply["name"].toString(), "Big Stone");

    const auto file = folder.getChildFile ("Big Stone.varnelreverb");
    ASSERT_TRUE (file.existsAsFile());
    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    EXPECT_TRUE (text.contains ("<Parameters plateStyleVersion=\"1\">\r\n"));

    // The reply's list and a fresh one agree: the factory table, then the new file.
    const auto presets = reply["presets"];
    ASSERT_EQ (presets.size(), 29);
    // Compared as JSON text because two vars that hold objects are equal only when they point to
    // the same object.
    EXPECT_EQ (juce::JSON::toString (presets), juce::JSON::toString (list()));

    const auto& entry = presets[28];
    const auto state = buildNativeState (processor);
    EXPECT_EQ (entry["id"].toString(), "native-user-Big Stone.varnelreverb");
    EXPECT_EQ (entry["name"].toString(), "Big Stone");
    EXPECT_TRUE ((bool) entry["user"]);
    // Category 3 and mode 1, set above, are reported to the page as the single number 7.
    EXPECT_EQ ((int) entry["mode"], 7); // Stone Chamber
    // The entry must show the numbers the page gets for the live processor, so both sides have to
    // round alike.
    EXPECT_EQ (juce::JSON::toString (entry["values"]), juce::JSON::toString (state["values"]));

    // The file restores through the plug-in state's own path into a fresh instance.
    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    juce::MemoryBlock block;
    // Wraps the XML in the binary block that JUCE plug-ins use for their state, since
    // setStateInformation takes bytes and not XML.
    juce::AudioProcessor::copyXmlToBinary (*xml, block);

    VarnelReverbAudioProcessor fresh;
    fresh.setStateInformation (block.getData(), (int) block.getSize());
    // The raw floats are compared without a tolerance, so the file has to keep enough digits to
    // restore the same float.
    for (const auto& id : allIds())
        EXPECT_EQ (fresh.getParameters().getRawParameterValue (id)->load(),
                   processor.getParameters().getRawParameterValue (id)->load()) << id;
}

TEST_F (UserPresets, NamesBecomeLegalFileNamesAndNeverReplaceAFile)
{
    // The limit counts characters, not bytes: this name takes 180 bytes in UTF-8, and 193 with the
    // extension, which still fits the 255 bytes Linux allows for a file name.
    const juce::String sixty = juce::String::repeatedString (utf8 ("长"), 60);

    struct Case { juce::String requested; juce::String fileName; juce::String error; };
    const Case cases[] {
        { "  Vocal Plate  ", "Vocal Plate", {} },
        { "Vocal Plate", "Vocal Plate(2)", {} },
        { "Vocal Plate", "Vocal Plate(3)", {} },
        { "Vocal Plate(2)", "Vocal Plate(4)", {} },  // counted on from its own number
        { "Take (4)", "Take (4)", {} },
        { "Take (4)", "Take (5)", {} },
        { "a/b:c?d<e>|*\"f", "abcdef", {} },
        { sixty, sixty, {} },
        { sixty + "x", {}, invalidName },
        { " \t\n ", {}, invalidName },
        { {}, {}, invalidName },
        { "???", {}, saveFailed },                      // nothing left once made legal
    };

    std::map<juce::String, juce::String> written; // file name -> content when written
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.requested.toStdString());
        // Gives each file its own decay, 0.20 for the first save, 0.21 for the second and so on,
        // so that a file overwritten by a later save no longer matches its recorded text. Refused
        // names do not advance the number.
        setPlain (processor, ParameterIds::decay, 0.2f + 0.01f * (float) written.size());

        const auto reply = replyToSavePreset (nameRequest (c.requested), processor.getParameters());
        if (c.error.isNotEmpty())
        {
            EXPECT_EQ (reply["error"].toString(), c.error);
            // A refusal carries the error alone, without an id, a name or a list.
            EXPECT_EQ (reply.getDynamicObject()->getProperties().size(), 1);
            continue;
        }

        ASSERT_FALSE (reply.hasProperty ("error")) << reply["error"].toString();
        const auto fileName = c.fileName + ".varnelreverb";
        EXPECT_EQ (reply["id"].toString(), "native-user-" + fileName);
        EXPECT_EQ (reply["name"].toString(), c.fileName);

        const auto& presets = *reply["presets"].getArray();
        // Looked up by id because the list is sorted by name and the new preset can land anywhere
        // among the user entries.
        const auto listed = std::find_if (presets.begin(), presets.end(),
                                          [&] (const juce::var& e) { return e["id"] == reply["id"]; });
        ASSERT_NE (listed, presets.end());
        EXPECT_EQ ((*listed)["name"].toString(), c.fileName);

        written[fileName] = folder.getChildFile (fileName).loadFileAsString();
    }

    // Every file is still there with what it was written with.
    EXPECT_EQ ((size_t) findUserPresetFiles (folder).size(), written.size());
    for (const auto& [fileName, content] : written)
        EXPECT_EQ (folder.getChildFile (fileName).loadFileAsString(), content) << fileName;
}

TEST_F (UserPresets, InstancesSavingOneNameAtOnceEachKeepTheirFile)
{
    constexpr int threads = 4, savesEach = 10;
    std::vector<std::thread> savers;
    std::atomic<int> failures { 0 };

    // Each thread has a processor of its own and they share only the folder, so the choice of a
    // free name is what gets contested.
    for (int t = 0; t < threads; ++t)
        savers.emplace_back ([&, t]
        {
            VarnelReverbAudioProcessor instance;
            for (int s = 0; s < savesEach; ++s)
            {
                // Marks each of the 40 saves with its own number from 0 to 39; thread 2 in its
                // save 3 writes 23.
                setPlain (instance, ParameterIds::predelay, (float) (t * savesEach + s));
                // An empty return means that the save failed. The counter is atomic because the
                // threads raise it together.
                if (saveUserPreset ("Same", instance.getParameters(), folder).isEmpty())
                    ++failures;
            }
        });

    for (auto& saver : savers)
        saver.join();

    EXPECT_EQ (failures.load(), 0);

    // Which thread gets which numbered name is left to chance, so only the values are compared. A
    // multiset keeps duplicates, so one value saved twice in place of another cannot pass.
    std::multiset<double> predelays;
    for (const auto& entry : userEntries())
        predelays.insert ((double) entry["values"]["predelay"]);

    std::multiset<double> expected;
    for (int i = 0; i < threads * savesEach; ++i)
        expected.insert ((double) i);
    EXPECT_EQ (predelays, expected);
}

TEST_F (UserPresets, FolderListsValidFilesInNaturalOrderAndMigratesOldOnes)
{
    for (const auto* name : { "Old Plate.varnelreverb", "Fine Decimals.varnelreverb", "Decay Out Of Range.varnelreverb",
                              "Wrong Root.varnelreverb", "Not XML.varnelreverb" })
        copyFixture (name, folder);

    // Saved out of order on purpose: the list must ignore case and compare digits as numbers,
    // which puts "hall 2" before "Hall 10".
    for (const auto* name : { "Hall 10", "Bright", "hall 2" })
        ASSERT_TRUE (saveUserPreset (name, processor.getParameters(), folder).isNotEmpty());

    ASSERT_TRUE (folder.getChildFile ("Empty.varnelreverb").create());
    // The locked, nested and renamed files are copies of a valid preset, so only their permission,
    // place or extension can keep them out of the list.
    ASSERT_TRUE (folder.getChildFile ("Bright.varnelreverb").copyFileTo (folder.getChildFile ("Locked.varnelreverb")));
    ASSERT_EQ (::chmod (folder.getChildFile ("Locked.varnelreverb").getFullPathName().toRawUTF8(), 0), 0);
    ASSERT_TRUE (folder.getChildFile ("Nested").createDirectory());
    ASSERT_TRUE (folder.getChildFile ("Bright.varnelreverb").copyFileTo (folder.getChildFile ("Nested/Inside.varnelreverb")));
    ASSERT_TRUE (folder.getChildFile ("Folder.varnelreverb").createDirectory());
    ASSERT_TRUE (folder.getChildFile ("Bright.varnelreverb").copyFileTo (folder.getChildFile ("Notes.txt")));

    // Permission bits do not hold back a privileged process, so the next check proves that the
    // lock works before the list is judged by it.
    const ScopedOrdinaryFileAccess ordinaryUser;
    ASSERT_TRUE (folder.getChildFile ("Locked.varnelreverb").loadFileAsString().isEmpty()) << "the locked file is readable";

    EXPECT_EQ (userNames(), juce::StringArray ({ "Bright", "Fine Decimals", "hall 2", "Hall 10", "Old Plate" }));

    const auto entries = userEntries();
    // Indexes 1 and 4 follow the sorted names checked just above; another preset in this test
    // would shift them.
    const auto& fine = entries[1];
    // The page gets four decimals as doubles. A float merely widened to double would differ from
    // these literals in its later digits.
    EXPECT_EQ ((double) fine["values"]["decay"], 2.3457);
    EXPECT_EQ ((double) fine["values"]["predelay"], 12.3457);
    EXPECT_EQ ((double) fine["values"]["highDb"], -0.1235);
    EXPECT_EQ ((int) fine["mode"], 5); // Room mode 2 reads as the live room

    // A plate from before the current plate format comes back as its first character.
    const auto& old = entries[4];
    EXPECT_EQ (old["id"].toString(), "native-user-Old Plate.varnelreverb");
    EXPECT_EQ ((int) old["mode"], 2);
    EXPECT_EQ ((double) old["values"]["decay"], 1.8);
    EXPECT_EQ ((double) old["values"]["highCut"], 10500.0);
}

TEST_F (UserPresets, DocumentTypesAreRefusedAndWhatTheyNameIsNeverOpened)
{
    copyFixture ("Outside Entity.varnelreverb", folder);
    copyFixture ("Inside Entity.varnelreverb", folder);
    // Placed one level above the presets, so the listing has no reason of its own to open it.
    copyFixture ("outside-values.dtd", folder.getParentDirectory());
    // A valid neighbour shows that the listing skips the refused files and does not give up on the
    // folder.
    ASSERT_TRUE (saveUserPreset ("Plain", processor.getParameters(), folder).isNotEmpty());

    const auto outside = folder.getChildFile ("Outside Entity.varnelreverb");
    const auto dtd = folder.getParentDirectory().getChildFile ("outside-values.dtd");

    // The framework's file parser would follow the document type to the file beside
    // the folder, and the preset would pass as valid.
    const int watch = ::inotify_init1 (IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE (watch, 0);
    // The watch covers this one file, which must already exist when it is added.
    ASSERT_GE (::inotify_add_watch (watch, dtd.getFullPathName().toRawUTF8(), IN_OPEN | IN_ACCESS), 0);

    // Reading removes the events from the queue, so each call returns only those since the
    // previous call.
    const auto eventsSoFar = [watch]
    {
        char buffer[4096];
        int events = 0;
        // The descriptor does not block, so an empty queue makes read return -1 and ends the loop.
        // Records vary in length, a header plus len bytes of name: two records without a name fill
        // 32 bytes, are found at 0 and 16, and count as 2.
        for (ssize_t n; (n = ::read (watch, buffer, sizeof (buffer))) > 0;)
            for (ssize_t at = 0; at < n; at += (ssize_t) sizeof (inotify_event) + ((inotify_event*) (buffer + at))->len)
                ++events;
        return events;
    };

    {
        const auto followed = juce::parseXML (outside);
        ASSERT_NE (followed, nullptr);
        EXPECT_TRUE (isValidStateTree (juce::ValueTree::fromXml (*followed), processor.getParameters()));
        // This call also empties the queue, so the zero expected below speaks for the listing
        // alone.
        EXPECT_GT (eventsSoFar(), 0) << "the watch does not see the framework open the file";
    }

    EXPECT_EQ (userNames(), juce::StringArray ({ "Plain" }));
    EXPECT_EQ (eventsSoFar(), 0) << "listing opened a file a preset named";
    ::close (watch);
}

TEST_F (UserPresets, AFileNestedFarTooDeepIsSkippedWithoutCrashing)
{
    ASSERT_TRUE (saveUserPreset ("Plain", processor.getParameters(), folder).isNotEmpty());

    // The framework's parser recurses once per level; this depth would overflow the stack.
    std::string deep = "<Parameters>";
    // Yields 600,012 characters with no closing tag, far deeper than any real preset.
    for (int i = 0; i < 200000; ++i)
        deep += "<a>";
    ASSERT_TRUE (folder.getChildFile ("Deep.varnelreverb").replaceWithText (juce::String (deep)));

    EXPECT_EQ (userNames(), juce::StringArray ({ "Plain" }));
}

TEST_F (UserPresets, ReadOnlyFolderGivesTheErrorAndLeavesNothingBehind)
{
    ASSERT_TRUE (saveUserPreset ("Existing", processor.getParameters(), folder).isNotEmpty());
    ASSERT_TRUE (folder.setReadOnly (true));

    TempFolder readOnlyHome;
    ASSERT_TRUE (readOnlyHome.get().setReadOnly (true));

    const ScopedOrdinaryFileAccess ordinaryUser;
    // The refusals below mean something only if the folder really rejects new files, so that is
    // tried first.
    ASSERT_FALSE (folder.getChildFile ("probe").create()) << "the folder is writable";

    // The name is taken, so the save would need a new numbered file; the existing one has to stay
    // as the only file.
    const auto reply = replyToSavePreset (nameRequest ("Existing"), processor.getParameters());
    EXPECT_EQ (reply["error"].toString(), saveFailed);
    EXPECT_EQ (fileNamesIn (folder), juce::StringArray ({ "Existing.varnelreverb" }));
    EXPECT_EQ (userNames(), juce::StringArray ({ "Existing" }));

    // A preset folder that cannot be created fails the same way.
    const ScopedEnvironment readOnlyHomeVariable ("HOME", readOnlyHome.get().getFullPathName());
    const auto noFolder = replyToSavePreset (nameRequest ("New"), processor.getParameters());
    EXPECT_EQ (noFolder["error"].toString(), saveFailed);
    // Even the first missing folder level must not appear.
    EXPECT_EQ (fileNamesIn (readOnlyHome.get()), juce::StringArray());
}

TEST_F (UserPresets, WithoutAHomeFolderNothingIsWrittenBelowTheRoot)
{
    // XDG_CONFIG_HOME still points into the temporary home, so an empty HOME alone must be enough
    // to leave no preset folder.
    const ScopedEnvironment noHome ("HOME", juce::String());
    EXPECT_EQ (getUserPresetFolder(), juce::File());

    const auto reply = replyToSavePreset (nameRequest ("Lost"), processor.getParameters());
    EXPECT_EQ (reply["error"].toString(), saveFailed);
    EXPECT_FALSE (juce::File ("/.config/Varnel Audio").exists());
    // The factory presets do not depend on a folder and stay available.
    EXPECT_EQ (buildPresetList (processor.getParameters()).size(), 28);
}
