// varnel_editorhost: opens the editor of the built bundle in a real VST3 host process
// and runs one scripted scenario against it.
//
//   varnel_editorhost --bundle <Varnel Reverb.vst3> --scenario <name>
//                     [--artifacts <folder>] [--probe <libvarnel_page_probe.so>] [--xvfb]
//
// With --xvfb the host starts its own X server; like real hosts it prepares X before
// JUCE touches it (XServer.h).

#include "EditorHost.h"
#include "XServer.h"

#include <X11/Xlib.h>

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
    juce::String argumentAfter (const juce::StringArray& args, const juce::String& name)
    {
        const auto index = args.indexOf (name);
        return index >= 0 && index + 1 < args.size() ? args[index + 1] : juce::String();
    }
}

int main (int argc, char* argv[])
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    const auto scenarioName = argumentAfter (args, "--scenario");
    const auto& table = editorhost::scenarios();
    const auto scenario = table.find (scenarioName);
    if (scenario == table.end() || argumentAfter (args, "--bundle").isEmpty())
    {
        std::cerr << "usage: varnel_editorhost --bundle <bundle> --scenario <name> [--artifacts <dir>] "
                     "[--probe <probe.so>] [--xvfb]\nscenarios:";
        for (const auto& [name, unused] : table)
            std::cerr << " " << name;
        std::cerr << std::endl;
        return 2;
    }

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    editorhost::Context context;
    context.bundle = cwd.getChildFile (argumentAfter (args, "--bundle"));
    context.artifacts = cwd.getChildFile (argumentAfter (args, "--artifacts").isNotEmpty() ? argumentAfter (args, "--artifacts")
                                                                                          : juce::String ("test-artifacts"));
    context.selfExecutable = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    context.arguments = args;

    int xvfb = -1;
    if (args.contains ("--xvfb"))
    {
        xvfb = editorhost::startXvfb();
        if (xvfb < 0)
        {
            std::cerr << "editorhost: cannot start Xvfb" << std::endl;
            return 1;
        }
    }

    Display* keptOpen = editorhost::prepareX();
    if (keptOpen == nullptr)
    {
        std::cerr << "editorhost: no X display" << std::endl;
        return 1;
    }

    // Everything the plug-in and its helpers write (user presets, preferences,
    // WebKit's storage and caches) stays in a temporary home of this run; the probe
    // rides along in GTK_MODULES.
    const juce::TemporaryFile home;
    for (const auto* folder : { "data", "cache", "config", "preferences" })
        home.getFile().getChildFile (folder).createDirectory();
    ::setenv ("HOME", home.getFile().getFullPathName().toRawUTF8(), 1);
    ::setenv ("XDG_DATA_HOME", home.getFile().getChildFile ("data").getFullPathName().toRawUTF8(), 1);
    ::setenv ("XDG_CACHE_HOME", home.getFile().getChildFile ("cache").getFullPathName().toRawUTF8(), 1);
    ::setenv ("XDG_CONFIG_HOME", home.getFile().getChildFile ("config").getFullPathName().toRawUTF8(), 1);
    ::setenv ("VARNEL_TEST_PREFERENCES_DIR", home.getFile().getChildFile ("preferences").getFullPathName().toRawUTF8(), 1);
    ::setenv ("NO_AT_BRIDGE", "1", 1);

    std::unique_ptr<editorhost::ProbeServer> probes;
    if (const auto probe = argumentAfter (args, "--probe"); probe.isNotEmpty())
    {
        probes = std::make_unique<editorhost::ProbeServer> (home.getFile().getChildFile ("probe.socket"));
        ::setenv ("GTK_MODULES", cwd.getChildFile (probe).getFullPathName().toRawUTF8(), 1);
        ::setenv ("VARNEL_EDITORHOST_PROBE", probes->getPath().toRawUTF8(), 1);
    }
    context.probes = probes.get();

    int result = 1;
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        std::thread runner ([&]
        {
            result = scenario->second (context);
            juce::MessageManager::callAsync ([] { juce::MessageManager::getInstance()->stopDispatchLoop(); });
        });
        juce::MessageManager::getInstance()->runDispatchLoop();
        runner.join();
    }

    probes.reset();
    home.getFile().deleteRecursively();
    XCloseDisplay (keptOpen);

    if (xvfb > 0)
    {
        ::kill (xvfb, SIGTERM);
        ::waitpid (xvfb, nullptr, 0);
    }
    return result;
}
