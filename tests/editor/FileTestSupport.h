#pragma once

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>
#include <optional>
#include <string>
#include <sys/fsuid.h>
#include <unistd.h>

namespace editor_test
{
    /** A fresh folder under the system's temporary folder, removed with everything in it. */
    class TempFolder
    {
    public:
        TempFolder()
        {
            // mkdtemp makes the name and the folder in one step, so test processes
            // running side by side never share a folder.
            auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                               .getChildFile ("varnel-editor-test-XXXXXX").getFullPathName().toStdString();
            if (mkdtemp (pattern.data()) != nullptr)
            {
                folder = juce::File (pattern);
                ::chmod (pattern.c_str(), 0755); // as an ordinary folder, for the tests that drop root's rights
            }
        }

        ~TempFolder()
        {
            // Tests make folders read-only; give them back before removing.
            for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories))
                entry.getFile().setReadOnly (false);
            folder.setReadOnly (false);
            folder.deleteRecursively();
        }

        const juce::File& get() const noexcept { return folder; }
        juce::File operator/ (const juce::String& path) const { return folder.getChildFile (path); }

    private:
        juce::File folder;
    };

    /** Sets (or with no value unsets) an environment variable for the scope. */
    class ScopedEnvironment
    {
    public:
        ScopedEnvironment (const char* nameToSet, std::optional<juce::String> value) : name (nameToSet)
        {
            if (const char* old = std::getenv (name))
                previous = old;

            if (value.has_value())
                ::setenv (name, value->toRawUTF8(), 1);
            else
                ::unsetenv (name);
        }

        ~ScopedEnvironment()
        {
            if (previous.has_value())
                ::setenv (name, previous->c_str(), 1);
            else
                ::unsetenv (name);
        }

    private:
        const char* name;
        std::optional<std::string> previous;
    };

    /** File access of an ordinary user for this thread, so that permissions count
        also when the tests run as root (which reads and writes regardless). */
    class ScopedOrdinaryFileAccess
    {
    public:
        ScopedOrdinaryFileAccess()
        {
            if (::geteuid() == 0)
            {
                ::setfsgid (nobody);
                ::setfsuid (nobody);
                dropped = true;
            }
        }

        ~ScopedOrdinaryFileAccess()
        {
            if (dropped)
            {
                ::setfsuid (0);
                ::setfsgid (0);
            }
        }

    private:
        static constexpr unsigned nobody = 65534;
        bool dropped = false;
    };

    /** A file's names, without their folder, in listing order. */
    inline juce::StringArray fileNamesIn (const juce::File& folder)
    {
        juce::StringArray names;
        for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
            names.add (f.getFileName());
        names.sort (false);
        return names;
    }

    inline juce::String utf8 (const char* text)
    {
        return juce::String::fromUTF8 (text);
    }
}

namespace juce
{
    // Readable failure messages for the framework's texts.
    inline void PrintTo (const String& s, std::ostream* os) { *os << '"' << s << '"'; }
    inline void PrintTo (const StringArray& a, std::ostream* os) { *os << '[' << a.joinIntoString (" | ") << ']'; }
}
