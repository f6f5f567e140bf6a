/*
 * Builds the objects the page receives for its preset list. Factory and user presets pass through
 * the same makePresetEntry, which turns parameter ids into page keys. Saving writes the file first
 * and then rebuilds the whole list from disk, so the reply already contains the new preset.
 */
#include "PresetList.h"

#include "NativeState.h"

#include <ParameterIds.h>

namespace
{
    constexpr int longestPresetName = 60;

    // A value the record lacks reads as 0, so each entry carries the full set of page keys.
    float valueOf (const FactoryPreset& record, const juce::String& id)
    {
        const auto found = record.values.find (id);
        return found != record.values.end() ? found->second : 0.0f;
    }

    juce::var makeError (const juce::String& text)
    {
        auto* object = new juce::DynamicObject();
        object->setProperty ("error", text);
        return juce::var (object);
    }
}

juce::var makePresetEntry (const FactoryPreset& record, const juce::String& id, bool user)
{
    auto* values = new juce::DynamicObject();
    juce::var valuesVar (values);
    for (const auto& row : parameterKeyTable)
        values->setProperty (row.pageKey, roundForPage (valueOf (record, row.parameterId)));

    auto* entry = new juce::DynamicObject();
    juce::var result (entry);
    entry->setProperty ("values", valuesVar);
    entry->setProperty ("name", record.name);
    // Both choices are held as floats; rounding to nearest makes 1.9999 count as 2, where a cast
    // would give 1.
    entry->setProperty ("mode", uiModeIndex (juce::roundToInt (valueOf (record, ParameterIds::category)),
                                             juce::roundToInt (valueOf (record, ParameterIds::mode))));
    entry->setProperty ("id", id);
    entry->setProperty ("user", user);
    return result;
}

juce::var buildPresetList (juce::AudioProcessorValueTreeState& parameters, const juce::File& userFolder)
{
    juce::Array<juce::var> list;

    const auto& factory = getFactoryPresets();
    for (size_t i = 0; i < factory.size(); ++i)
        list.add (makePresetEntry (factory[i], "native-factory-" + juce::String ((int) i), false));

    // A file that readUserPreset refuses is skipped without an error, so the list can be shorter
    // than the folder.
    for (const auto& file : findUserPresetFiles (userFolder))
        if (const auto preset = readUserPreset (file, parameters))
            list.add (makePresetEntry (*preset, "native-user-" + file.getFileName(), true));

    return juce::var (list);
}

juce::var replyToSavePreset (const juce::var& payload, juce::AudioProcessorValueTreeState& parameters,
                             const juce::File& userFolder)
{
    // Trimmed before it is measured: spaces alone count as empty, and 60 characters pass while 61
    // are refused.
    const auto name = payload.getProperty ("name", {}).toString().trim();
    if (name.isEmpty() || name.length() > longestPresetName)
        return makeError (juce::String::fromUTF8 ("请输入 1 至 60 个字符的预设名称"));

    const auto path = saveUserPreset (name, parameters, userFolder);
    if (path.isEmpty() || ! juce::File (path).existsAsFile())
        return makeError (juce::String::fromUTF8 ("预设保存失败，请检查目录权限"));

    // The id and name come from the file, not the request, because a taken name gets a number
    // added; the id has the same form as in buildPresetList, so the page can find the new entry.
    const juce::File file (path);
    auto* reply = new juce::DynamicObject();
    juce::var result (reply);
    reply->setProperty ("presets", buildPresetList (parameters, userFolder));
    reply->setProperty ("id", "native-user-" + file.getFileName());
    reply->setProperty ("name", file.getFileNameWithoutExtension());
    return result;
}
