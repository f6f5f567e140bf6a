#include "UserPresets.h"

#include "UserFolders.h"

#include <ParameterIds.h>
#include <Parameters.h>
#include <PluginState.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace
{
    const juce::String presetExtension { ".varnelreverb" };
    constexpr int longestLegalName = 80;

    /** Preset files come from anywhere (shared folders, downloads). A document type
        could make the parser read other files relative to this one, or expand
        entities without end, so any document that declares one is refused. The text
        parser has no file to resolve names against either. */
    std::unique_ptr<juce::XmlElement> parsePlainXml (const juce::String& text)
    {
        if (text.containsIgnoreCase ("<!DOCTYPE") || text.containsIgnoreCase ("<!ENTITY"))
            return {};

        if (nestsDeeperThan (text, maxStateNesting))
            return {};

        return juce::XmlDocument (text).getDocumentElement();
    }

    bool writeAll (int fd, const char* data, size_t size)
    {
        while (size > 0)
        {
            const auto written = ::write (fd, data, size);
            if (written < 0)
            {
                if (errno == EINTR)
                    continue;
                return false;
            }
            data += written;
            size -= (size_t) written;
        }
        return true;
    }

    /** Creates a file that did not exist and fills it. Taking the name exclusively
        means two instances saving the same name at once each get a file of their own;
        a failed write removes the file it created, so nothing half-written stays. */
    juce::File createPresetFile (const juce::File& folder, const juce::String& legalName, const juce::String& text)
    {
        const auto utf8 = text.toStdString();

        for (int attempt = 0; attempt < 1000; ++attempt)
        {
            const auto file = folder.getNonexistentChildFile (legalName, presetExtension, true);
            const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);

            if (fd < 0)
            {
                if (errno == EEXIST || errno == EINTR)
                    continue; // another instance took this name a moment ago
                return {};
            }

            const bool written = writeAll (fd, utf8.data(), utf8.size());
            const bool closed = ::close (fd) == 0;

            if (written && closed)
                return file;

            file.deleteFile();
            return {};
        }

        return {};
    }
}

juce::File getUserPresetFolder()
{
    const auto appData = getRoamingAppDataFolder();
    if (appData == juce::File())
        return {};

    return appData.getChildFile ("Varnel Audio").getChildFile ("Varnel Reverb").getChildFile ("Presets");
}

bool compareFileNamesNatural (const juce::File& a, const juce::File& b)
{
    return a.getFileName().compareNatural (b.getFileName(), false) < 0;
}

juce::Array<juce::File> findUserPresetFiles (const juce::File& folder)
{
    if (folder == juce::File() || ! folder.isDirectory())
        return {};

    auto files = folder.findChildFiles (juce::File::findFiles, false, "*" + presetExtension);
    std::sort (files.begin(), files.end(), compareFileNamesNatural);
    return files;
}

juce::String saveUserPreset (const juce::String& name, juce::AudioProcessorValueTreeState& state, const juce::File& folder)
{
    const auto legal = juce::File::createLegalFileName (name.trim()).substring (0, longestLegalName);
    if (legal.isEmpty() || folder == juce::File())
        return {};

    if (! createFolderWithParents (folder))
        return {};

    auto tree = state.copyState();
    stampPlateStyleVersion (tree);

    const auto xml = tree.createXml();
    if (xml == nullptr)
        return {};

    const auto file = createPresetFile (folder, legal, xml->toString());
    return file == juce::File() ? juce::String() : file.getFullPathName();
}

std::optional<FactoryPreset> readUserPreset (const juce::File& file, juce::AudioProcessorValueTreeState& parameters)
{
    const auto xml = parsePlainXml (file.loadFileAsString());
    if (xml == nullptr)
        return {};

    const auto tree = juce::ValueTree::fromXml (*xml);
    if (! isValidStateTree (tree, parameters))
        return {};

    migrateStateTree (tree);

    FactoryPreset preset;
    preset.name = file.getFileNameWithoutExtension();

    auto ids = getContinuousParameterIds();
    ids.add (ParameterIds::category);
    ids.add (ParameterIds::mode);

    for (const auto& id : ids)
        preset.values[id] = (float) (double) tree.getChildWithProperty (StateKeys::id, id).getProperty (StateKeys::value);

    return preset;
}
