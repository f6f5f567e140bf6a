/*
 * Keeps accepted interface preferences in a JSON file that several instances may write.
 * isAcceptedPreference is the gate in both directions: load lays the file's accepted values over
 * the defaults, and save filters what it is given. load also fills cachedPreferences, the baseline
 * from which save finds the keys this instance changed; a save before any load counts every
 * accepted key as changed. save then takes the lock, reads the file again, merges those keys and
 * replaces the file. A failure leaves the baseline alone, so the next save tries the same keys
 * again.
 */
#include "UiPreferencesStore.h"

#include "UserFolders.h"

#include <cmath>

namespace
{
    constexpr juce::int64 largestPreferenceFile = 32768;
    constexpr int lockTimeoutMs = 100;

    juce::File folderFor (const juce::File& folderOverride)
    {
        return folderOverride != juce::File() ? folderOverride : UiPreferencesStore::getDefaultFolder();
    }

    juce::File fileIn (const juce::File& folder, const juce::String& name)
    {
        return folder != juce::File() ? folder.getChildFile (name) : juce::File();
    }

    // Booleans and text fail here even where they would convert, and so do NaN and the infinities,
    // so the range checks below compare real numbers.
    bool isNumber (const juce::var& v)
    {
        return (v.isInt() || v.isInt64() || v.isDouble()) && std::isfinite ((double) v);
    }

    bool isOneOf (const juce::var& v, std::initializer_list<const char*> texts)
    {
        const auto text = v.toString();
        for (const auto* t : texts)
            if (text == t)
                return true;
        return false;
    }

    bool isNumberIn (const juce::var& v, double low, double high)
    {
        return isNumber (v) && (double) v >= low && (double) v <= high;
    }

    bool isNumberOf (const juce::var& v, std::initializer_list<double> allowed)
    {
        if (! isNumber (v))
            return false;
        for (const auto a : allowed)
            if ((double) v == a)
                return true;
        return false;
    }

    bool isWholeNumberIn (const juce::var& v, double low, double high)
    {
        return isNumberIn (v, low, high) && std::floor ((double) v) == (double) v;
    }

    // An empty object passes; a single unknown name or non-boolean value refuses the whole set.
    bool isLayerSet (const juce::var& v)
    {
        auto* object = v.getDynamicObject();
        if (object == nullptr)
            return false;

        for (const auto& property : object->getProperties())
            if (! property.value.isBool() || ! isOneOf (property.name.toString(), { "input", "output", "gr", "in", "out" }))
                return false;
        return true;
    }

    juce::String toJson (const juce::var& v)
    {
        return juce::JSON::toString (v, false, 15);
    }
}

bool isAcceptedPreference (const juce::String& key, const juce::var& value)
{
    if (key == "theme")
        return isOneOf (value, { "light", "dark" });
    if (key == "language")
        return isOneOf (value, { "en", "zh" });
    if (key == "tips" || key == "tooltipLanguage")
        return isOneOf (value, { "en", "zh", "follow", "auto", "off" });
    if (key == "view")
        return isOneOf (value, { "dry", "wet", "overlay" });
    if (key == "history" || key == "spectrum" || key == "spectrumPre" || key == "spectrumPost"
        || key == "spectrumGrab" || key == "visualsEnabled" || key == "outputLink")
        return value.isBool();
    // The text "auto" or a true number: 24 passes, the text "24" does not.
    if (key == "range")
        return isOneOf (value, { "auto" }) || isNumberOf (value, { 12, 24, 30 });
    if (key == "scale" || key == "uiScale")
        return isNumberIn (value, 0.5, 2.0);
    if (key == "width")
        return isNumberIn (value, 720, 1920);
    if (key == "height")
        return isNumberIn (value, 595, 1440);
    if (key == "layoutVersion")
        return isNumberOf (value, { 2 });
    if (key == "spectrumRange")
        return isNumberOf (value, { 60, 90, 120 });
    if (key == "spectrumResolution")
        return isWholeNumberIn (value, 0, 3);
    if (key == "spectrumSpeed")
        return isWholeNumberIn (value, 0, 2);
    if (key == "spectrumTilt")
        return isNumberIn (value, 0, 6);
    // Zero is excluded but 60 included, which isNumberIn, closed at both ends, cannot express.
    if (key == "grRange")
        return isNumber (value) && (double) value > 0.0 && (double) value <= 60.0;
    if (key == "levelRange")
        return isNumberOf (value, { 30, 60 });
    if (key == "layers")
        return isLayerSet (value);
    return false;
}

// With no folder both paths stay empty; readFile then gives void, and save returns false before it
// reaches the lock.
UiPreferencesStore::UiPreferencesStore (const juce::String& storeName, const juce::File& folderOverride)
    : preferencesFile (fileIn (folderFor (folderOverride), storeName + ".json")),
      fileLock (fileIn (folderFor (folderOverride), "VarnelUiPreferences-" + storeName))
{
}

juce::File UiPreferencesStore::getDefaultFolder()
{
    const auto testFolder = juce::SystemStats::getEnvironmentVariable ("VARNEL_TEST_PREFERENCES_DIR", {});
    // A relative value is resolved against the working directory; an absolute one is taken as it
    // stands.
    if (testFolder.isNotEmpty())
        return juce::File::getCurrentWorkingDirectory().getChildFile (testFolder);

    const auto appData = getRoamingAppDataFolder();
    if (appData == juce::File())
        return {};

    return appData.getChildFile ("Application Support").getChildFile ("Varnel Audio").getChildFile ("Preferences");
}

juce::var UiPreferencesStore::readFile() const
{
    // A missing file has size 0 and passes this test; its empty text then parses to void.
    if (preferencesFile == juce::File() || preferencesFile.getSize() > largestPreferenceFile)
        return {};

    return juce::JSON::parse (preferencesFile.loadFileAsString());
}

juce::var UiPreferencesStore::sanitise (const juce::var& value)
{
    auto* result = new juce::DynamicObject();
    juce::var resultVar (result);

    if (auto* object = value.getDynamicObject())
        for (const auto& property : object->getProperties())
            if (isAcceptedPreference (property.name.toString(), property.value))
                result->setProperty (property.name, property.value);

    return resultVar;
}

juce::var UiPreferencesStore::load (const juce::var& defaults)
{
    // The clone keeps the caller's defaults untouched. Defaults are not filtered, so the result
    // may hold keys that sanitise leaves out of the cache below.
    juce::var result = defaults.getDynamicObject() != nullptr ? defaults.clone() : juce::var (new juce::DynamicObject());

    const auto file = readFile();
    if (auto* object = file.getDynamicObject())
        for (const auto& property : object->getProperties())
            if (isAcceptedPreference (property.name.toString(), property.value))
                result.getDynamicObject()->setProperty (property.name, property.value);

    cachedPreferences = sanitise (result);
    return result;
}

bool UiPreferencesStore::save (const juce::var& preferences)
{
    const auto accepted = sanitise (preferences);

    auto* changed = new juce::DynamicObject();
    juce::var changedVar (changed);
    // A key absent from preferences is not a deletion: it never enters changed, and an accepted
    // value in the file stays.
    for (const auto& property : accepted.getDynamicObject()->getProperties())
    {
        auto* cached = cachedPreferences.getDynamicObject();
        // Compared as JSON text because two vars holding objects are equal only when they share
        // the same instance, and "layers" is an object.
        if (cached == nullptr || ! cached->hasProperty (property.name)
            || toJson (property.value) != toJson (cached->getProperty (property.name)))
            changed->setProperty (property.name, property.value);
    }

    // Without a file the save goes on even with nothing changed, so that one gets created.
    if (changed->getProperties().isEmpty() && preferencesFile.existsAsFile())
        return true;

    if (preferencesFile == juce::File())
        return false;

    // The lock file lives beside the preferences, so their folder comes first.
    if (! createFolderWithParents (preferencesFile.getParentDirectory()))
        return false;

    if (! fileLock.enter (lockTimeoutMs))
        return false;

    bool written = false;
    {
        // Another instance's keys as they are now, with only what this one changed on top.
        const auto current = readFile();
        // Say this instance loaded theme light and scale 1, another has since written scale 1.25,
        // and this one saves dark with scale 1: only theme is in changed, so the file ends with
        // dark and 1.25. If the file holds no object, the full accepted set is written.
        auto base = current.getDynamicObject() != nullptr ? sanitise (current) : accepted.clone();
        for (const auto& property : changed->getProperties())
            base.getDynamicObject()->setProperty (property.name, property.value);

        // Replaced whole, so no reader ever sees half a file.
        const juce::TemporaryFile temporary (preferencesFile);
        written = temporary.getFile().replaceWithText (toJson (base), false, false, "\r\n")
               && temporary.overwriteTargetFileWithTemporary();
    }

    // The baseline is this instance's own set, not the merged one: in the example scale stays 1
    // here, so later saves still leave 1.25 alone.
    if (written)
        cachedPreferences = accepted;

    fileLock.exit();
    return written;
}
