// The frame tick's cost on the message thread: the editor of a processor opened in a
// window under its own X server, its page loaded and started in the browser helper,
// and the tick timed as it runs there: the sound state, the waiting meter frames
// taken from the ring and the event sent towards the page. Prints figures; it checks
// nothing.
//
//   varnel_bridgebench [--ticks N]

#include <MeterCapture.h>
#include <PluginEditor.h>
#include <PluginProcessor.h>

#include <XServer.h> // after JUCE, whose names X's macros would clash with

#include <algorithm>
#include <chrono>
#include <ctime>
#include <future>
#include <thread>
#include <vector>

namespace
{
    template <typename Function>
    auto onMessageThread (Function&& function) -> decltype (function())
    {
        std::packaged_task<decltype (function())()> task (std::forward<Function> (function));
        auto result = task.get_future();
        juce::MessageManager::callAsync ([&task] { task(); });
        return result.get();
    }

    double threadCpuMs()
    {
        timespec t {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
        return (double) t.tv_sec * 1000.0 + (double) t.tv_nsec / 1.0e6;
    }

    struct Figures
    {
        double median = 0, p95 = 0, worst = 0;
    };

    Figures summarise (std::vector<double> values)
    {
        std::sort (values.begin(), values.end());
        if (values.empty())
            return {};
        return { values[values.size() / 2], values[values.size() * 95 / 100], values.back() };
    }

    struct Tick
    {
        double wallMs = 0, cpuMs = 0;
    };

    /** One tick with frames waiting, as the audio thread would have left them. */
    Tick timeOneTick (VarnelReverbAudioProcessorEditor& editor, MeterRing& ring, int waiting)
    {
        MeterFrame frame;
        for (int i = 0; i < 4; ++i)
            frame.dry[i] = frame.wet[i] = frame.peaks[i] = 0.1f * (float) (i + 1);
        frame.dryRms = 0.2f;
        frame.wetRms = 0.15f;
        frame.peak = 0.5f;
        frame.correlation = 0.9f;
        frame.duration = 512.0 / 48000.0;
        for (int i = 0; i < waiting; ++i)
            ring.push (frame);

        const auto cpuStart = threadCpuMs();
        const auto start = std::chrono::steady_clock::now();
        editor.timerCallback();
        const auto wall = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
        return { wall, threadCpuMs() - cpuStart };
    }

    int run (int ticks)
    {
        std::unique_ptr<VarnelReverbAudioProcessor> processor;
        std::unique_ptr<juce::AudioProcessorEditor> window;
        VarnelReverbAudioProcessorEditor* editor = nullptr;

        onMessageThread ([&]
        {
            processor = std::make_unique<VarnelReverbAudioProcessor>();
            processor->prepareToPlay (48000.0, 512);
            window.reset (processor->createEditorIfNeeded());
            editor = dynamic_cast<VarnelReverbAudioProcessorEditor*> (window.get());
            if (editor != nullptr)
            {
                editor->addToDesktop (0);
                editor->setVisible (true);
            }
            return true;
        });

        if (editor == nullptr)
        {
            std::fprintf (stderr, "bridgebench: no editor\n");
            return 1;
        }

        // The page sends "initialize" itself once it has loaded.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (30);
        while (! onMessageThread ([&] { return editor->isPageReady(); }))
        {
            if (std::chrono::steady_clock::now() > deadline)
            {
                std::fprintf (stderr, "bridgebench: the page did not start\n");
                return 1;
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (50));
        }
        std::this_thread::sleep_for (std::chrono::seconds (1));

        auto& ring = processor->getMeterCapture().getRing();
        for (const int waiting : { 0, 3, 127 })
        {
            std::vector<double> wall, cpu;
            for (int i = 0; i < ticks; ++i)
            {
                const auto tick = onMessageThread ([&] { return timeOneTick (*editor, ring, waiting); });
                wall.push_back (tick.wallMs);
                cpu.push_back (tick.cpuMs);
                // About the pace of the real timer, so the page keeps up as it would.
                std::this_thread::sleep_for (std::chrono::milliseconds (waiting > 3 ? 33 : 5));
            }
            const auto w = summarise (wall);
            const auto c = summarise (cpu);
            std::printf ("frame tick with %3d meter frames waiting (%d ticks): median %.3f ms (CPU %.3f ms), "
                         "95th percentile %.3f ms, worst %.3f ms (target < 1 ms)\n",
                         waiting, ticks, w.median, c.median, w.p95, w.worst);
        }

        onMessageThread ([&]
        {
            window.reset();
            processor.reset();
            return true;
        });
        return 0;
    }
}

int main (int argc, char* argv[])
{
    int ticks = 300;
    for (int i = 1; i + 1 < argc; ++i)
        if (juce::String (argv[i]) == "--ticks")
            ticks = std::max (10, juce::String (argv[i + 1]).getIntValue());

    const auto xvfb = editorhost::startXvfb();
    if (xvfb < 0)
    {
        std::fprintf (stderr, "bridgebench: cannot start Xvfb\n");
        return 1;
    }
    Display* keptOpen = editorhost::prepareX();

    // WebKit's storage, the preferences and the presets in a temporary home.
    const juce::TemporaryFile home;
    home.getFile().createDirectory();
    for (const auto* variable : { "HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "VARNEL_TEST_PREFERENCES_DIR" })
        ::setenv (variable, home.getFile().getFullPathName().toRawUTF8(), 1);
    ::setenv ("NO_AT_BRIDGE", "1", 1);

    int result = 1;
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        std::thread runner ([&]
        {
            result = run (ticks);
            juce::MessageManager::callAsync ([] { juce::MessageManager::getInstance()->stopDispatchLoop(); });
        });
        juce::MessageManager::getInstance()->runDispatchLoop();
        runner.join();
    }

    home.getFile().deleteRecursively();
    if (keptOpen != nullptr)
        XCloseDisplay (keptOpen);
    ::kill (xvfb, SIGTERM);
    ::waitpid (xvfb, nullptr, 0);
    return result;
}
