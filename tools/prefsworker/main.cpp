// Drives one UiPreferencesStore from its own process, so the tests can show that
// the store's lock holds between processes and that concurrent saves lose nothing.
//
//   varnel_preferences_worker hold <folder> <release file>
//       takes the store's lock, prints "held", keeps it until the release file exists
//       (at most 30 s), releases it, prints "released"
//   varnel_preferences_worker save <folder> <key> <low> <high> <seconds>
//       saves key = low, low + 1, … (wrapping at high) for the given time; after every
//       save checks that the file is a whole JSON object still holding this process's
//       latest value; prints "saves <n> retries <n> last <value>"

#include <PreferenceFileLock.h>
#include <UiPreferencesStore.h>

#include <iostream>

namespace
{
    const juce::String storeName { "Varnel Reverb" };

    int hold (const juce::File& folder, const juce::File& releaseFile)
    {
        folder.createDirectory();
        PreferenceFileLock lock (folder.getChildFile ("VarnelUiPreferences-" + storeName));
        if (! lock.enter (5000))
        {
            std::cout << "not held" << std::endl;
            return 1;
        }

        std::cout << "held" << std::endl;
        for (int waited = 0; ! releaseFile.exists() && waited < 30000; waited += 5)
            juce::Thread::sleep (5);

        lock.exit();
        std::cout << "released" << std::endl;
        return 0;
    }

    int saveInLoop (const juce::File& folder, const juce::String& key, int low, int high, double seconds)
    {
        UiPreferencesStore store (storeName, folder);
        store.load ({});

        const auto end = juce::Time::getMillisecondCounterHiRes() + seconds * 1000.0;
        int saves = 0, retries = 0, value = low;

        while (juce::Time::getMillisecondCounterHiRes() < end)
        {
            value = low + saves % (high - low + 1);

            auto* preferences = new juce::DynamicObject();
            preferences->setProperty (key, value);
            const juce::var preferencesVar (preferences);

            while (! store.save (preferencesVar))
                if (++retries > 100000)
                {
                    std::cout << "lock never had" << std::endl;
                    return 4;
                }

            const auto file = store.readFile();
            if (! file.isObject())
            {
                std::cout << "broken file after save " << saves << std::endl;
                return 2;
            }

            if (! file.hasProperty (key) || (int) file[key.toRawUTF8()] != value)
            {
                std::cout << "lost update at save " << saves << ": " << juce::JSON::toString (file, true) << std::endl;
                return 3;
            }

            ++saves;
        }

        std::cout << "saves " << saves << " retries " << retries << " last " << value << std::endl;
        return 0;
    }
}

int main (int argc, char** argv)
{
    const juce::StringArray args (argv + 1, argc - 1);

    if (args.size() == 3 && args[0] == "hold")
        return hold (juce::File (args[1]), juce::File (args[2]));

    if (args.size() == 6 && args[0] == "save")
        return saveInLoop (juce::File (args[1]), args[2], args[3].getIntValue(), args[4].getIntValue(), args[5].getDoubleValue());

    std::cerr << "usage: varnel_preferences_worker hold <folder> <release file> | save <folder> <key> <low> <high> <seconds>" << std::endl;
    return 64;
}
