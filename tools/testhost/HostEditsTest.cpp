#include "HostRecorder.h"
#include "HostedPlugin.h"

#include <gtest/gtest.h>

// Only the plug-in's own editor edits parameters: automation and audio must never
// come back to the host as edits or gestures, or a host writing automation would
// record the plug-in's echo of its own playback.
TEST (HostedEdits, AutomationStateAndAudioSendTheHostNoEdits)
{
    auto source = hosted::createInstance();
    auto instance = hosted::createInstance();
    ASSERT_NE (source, nullptr);
    ASSERT_NE (instance, nullptr);

    for (const auto& [id, text] : { std::pair { "category", "ROOM" }, { "decay", "9.00 s" }, { "mix", "33.0 %" }, { "bypass", "On" } })
        hosted::setFromText (*hosted::findParameter (*source, id), text);
    hosted::process (*source, hosted::Audio (512));
    juce::MemoryBlock saved;
    source->getStateInformation (saved);

    hosted::HostRecorder host (*instance);
    juce::StringArray gestures;
    const auto noteGestures = [&]
    {
        for (const auto& event : host.events())
            if (! event.startsWith ("set "))
                gestures.add (event);
    };

    hosted::process (*instance, hosted::sine (48000, 440.0, 0.5f), 512, [&] (int block, size_t)
    {
        // Automation as a host plays it back: values set on the plug-in, not edits by it.
        if (block < 40)
            for (const auto* id : { "decay", "mix", "mode" })
                hosted::findParameter (*instance, id)->setValue ((float) (block % 10) / 10.0f);

        // Then a project loaded while the audio runs on. The host refreshes its own
        // view of every value there; that is not the plug-in's doing.
        if (block == 40)
        {
            EXPECT_TRUE (host.events().isEmpty()) << host.events().joinIntoString (", ");
            instance->setStateInformation (saved.getData(), (int) saved.getSize());
            noteGestures();
            host.clear();
        }
    });

    noteGestures();
    EXPECT_TRUE (host.events().isEmpty()) << "audio after the load: " << host.events().joinIntoString (", ");
    EXPECT_TRUE (gestures.isEmpty()) << gestures.joinIntoString (", ");
    EXPECT_EQ (hosted::findParameter (*instance, "decay")->getCurrentValueAsText(), "9.00 s") << "the state was restored";
}
