// CPU and memory benchmark of every character, run through the plug-in's processor
// exactly as a host drives it. Prints "<label> <cpu_seconds> <x_realtime>" lines in
// the peer benchmark's format (same signal, rate, block size, warm-up, FTZ/DAZ and
// timer method), so both can share one table.
#include "PinkNoise.h"

#include <ParameterIds.h>
#include <PluginProcessor.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <malloc.h>
#include <memory>
#include <string>
#include <vector>
#include <xmmintrin.h>

namespace
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;

    // The category and mode go to the parameters as plain values, not as positions in the table
    // below: the cathedral is mode 2 of its category, not mode 1.
    struct Character
    {
        const char* label;
        int category;
        int mode;
    };

    constexpr Character characters[] {
        { "varnel-modern-silk", 0, 0 },    { "varnel-classic-steel", 0, 1 },
        { "varnel-studio-room", 1, 0 },    { "varnel-live-room", 1, 1 },
        { "varnel-concert-hall", 2, 0 },   { "varnel-cathedral", 2, 2 },
        { "varnel-velvet-chamber", 3, 0 }, { "varnel-stone-chamber", 3, 1 },
    };

    // Counts CPU time of the calling thread alone, so time spent waiting or preempted does not
    // enter the figures, and neither would work done on another thread.
    double threadCpu()
    {
        timespec t {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
        return (double) t.tv_sec + 1e-9 * (double) t.tv_nsec;
    }

    // What two clock reads cost with nothing between them, so that run() can take it off each
    // timed block. The median ignores the odd pair stretched by an interrupt; with 10001 samples
    // it is the element at index 5000, which nth_element places without a full sort.
    double timerPairCost()
    {
        std::vector<double> d (10001);
        for (auto& v : d)
        {
            const auto a = threadCpu();
            const auto b = threadCpu();
            v = b - a;
        }
        std::nth_element (d.begin(), d.begin() + (long) d.size() / 2, d.end());
        return d[d.size() / 2];
    }

    // Takes the value in the parameter's own units and normalises it, since setValueNotifyingHost
    // expects 0 to 1. The id must name a parameter the processor has: the lookup's result is used
    // directly.
    void setPlain (VarnelReverbAudioProcessor& processor, const juce::String& id, float value)
    {
        auto* parameter = processor.getParameters().getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    // glibc counts blocks it maps separately in hblkhd, outside uordblks. Large buffers usually
    // land there, so both terms are needed.
    size_t heapInUse()
    {
        const auto info = mallinfo2();
        return info.uordblks + info.hblkhd;
    }

    struct Result
    {
        double cpuSeconds;
        uint64_t checksum;
    };

    // Builds a new processor for each character, so no tail or parameter value carries over from
    // the one before. The parameters are set before prepareToPlay, which therefore already sees
    // them.
    Result run (const Character& character, double seconds, bool meters)
    {
        VarnelReverbAudioProcessor processor;
        processor.setPlayConfigDetails (2, 2, rate, blockSize);
        setPlain (processor, ParameterIds::category, (float) character.category);
        setPlain (processor, ParameterIds::mode, (float) character.mode);
        setPlain (processor, ParameterIds::decay, 2.5f);
        setPlain (processor, ParameterIds::mix, 100.0f);
        processor.prepareToPlay (rate, blockSize);
        processor.getMeterCapture().setEnabled (meters);

        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        PinkNoise left { PinkNoise::seedLeft }, right { PinkNoise::seedRight };

        // The division is between integers and drops a part block: one second is 48000 / 512 = 93
        // blocks, 60 seconds are 5625, and the three-second tail is 281.
        const auto warmBlocks = (uint64_t) (1.0 * rate) / blockSize;
        const auto timedBlocks = (uint64_t) (seconds * rate) / blockSize;
        const auto tailBlocks = (uint64_t) (3.0 * rate) / blockSize;
        const auto pair = timerPairCost();

        // The control register belongs to the thread and is not restored, so the setting lasts for
        // later characters too. OR keeps the other bits, such as the rounding mode.
        _mm_setcsr (_mm_getcsr() | 0x8040); // FTZ | DAZ, as hosts run
        double cpu = 0.0;
        // The 64-bit FNV-1a starting value; the loop below folds in the output one byte at a time.
        uint64_t hash = 0xcbf29ce484222325ull;
        MeterFrame frame;

        for (uint64_t b = 0; b < warmBlocks + timedBlocks + tailBlocks; ++b)
        {
            // With 60 seconds, blocks 93 to 5717 are timed; those before and after get silence.
            // The generators advance only in timed blocks, so the signal starts at the same sample
            // whatever the warm-up length.
            const bool timed = b >= warmBlocks && b < warmBlocks + timedBlocks;
            auto* l = buffer.getWritePointer (0);
            auto* r = buffer.getWritePointer (1);
            for (int i = 0; i < blockSize; ++i)
            {
                // Refilled for every block, because processBlock leaves its output in the same
                // buffer.
                l[i] = timed ? left.next() : 0.0f;
                r[i] = timed ? right.next() : 0.0f;
            }

            // Only processBlock sits between the two reads; making the noise and hashing the
            // output stay outside.
            const auto t0 = threadCpu();
            processor.processBlock (buffer, midi);
            const auto t1 = threadCpu();

            if (timed)
            {
                cpu += (t1 - t0) - pair;
                for (int i = 0; i < blockSize; ++i)
                    for (const float v : { l[i], r[i] })
                    {
                        // Hashes the exact bit pattern, so even a last-bit difference changes the
                        // checksum. Shifting takes the low byte first on any byte order: 1.0f
                        // (0x3f800000) goes in as 00, 00, 80, 3f.
                        uint32_t bits;
                        std::memcpy (&bits, &v, sizeof bits);
                        for (int k = 0; k < 4; ++k)
                        {
                            hash ^= (bits >> (8 * k)) & 0xffu;
                            hash *= 0x100000001b3ull;
                        }
                    }
            }

            while (processor.getMeterCapture().getRing().pop (frame)) {} // the editor's share of the work is not timed
        }

        return { cpu, hash };
    }

    size_t instanceMemory (double sampleRate)
    {
        const auto before = heapInUse();
        auto processor = std::make_unique<VarnelReverbAudioProcessor>();
        processor->setPlayConfigDetails (2, 2, sampleRate, blockSize);
        processor->prepareToPlay (sampleRate, blockSize);
        const auto after = heapInUse();
        // The sizes are unsigned, so a heap that shrank would wrap to a huge number without this
        // test.
        return after > before ? after - before : 0;
    }

    void usage()
    {
        std::puts ("varnel_bench [--seconds N] [--only label,...] [--meters] [--checksum] [--memory] [--list]");
    }
}

int main (int argc, char** argv)
{
    double seconds = 60.0;
    std::string only;
    bool meters = false, checksum = false, memory = false;

    // Read before the arguments, so --seconds overrides it. Text that is not a number becomes 0
    // and is turned away by the check below.
    if (const char* env = std::getenv ("PEERBENCH_SECONDS"))
        seconds = std::atof (env);

    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        // An option missing its value fails the i + 1 test, falls through to the last branch and
        // exits with 2.
        if (arg == "--seconds" && i + 1 < argc)
            seconds = std::atof (argv[++i]);
        else if (arg == "--only" && i + 1 < argc)
            only = std::string (",").append (argv[++i]).append (",");
        else if (arg == "--meters")
            meters = true;
        else if (arg == "--checksum")
            checksum = true;
        else if (arg == "--memory")
            memory = true;
        else if (arg == "--list")
        {
            for (const auto& c : characters)
                std::puts (c.label);
            return 0;
        }
        else
        {
            usage();
            return arg == "--help" ? 0 : 2;
        }
    }

    if (seconds <= 0.0)
    {
        usage();
        return 2;
    }

    // Created after parsing, so --list and usage errors return without starting JUCE, and it
    // outlives every processor made below.
    juce::ScopedJuceInitialiser_GUI juce;

    if (memory)
    {
        for (const double sampleRate : { 48000.0, 192000.0 })
            std::printf ("# memory per instance at %.0f Hz: %.2f MB\n", sampleRate, (double) instanceMemory (sampleRate) / 1.0e6);
        std::fflush (stdout);
    }

    for (const auto& c : characters)
    {
        // Commas on both sides make only whole labels match: "varnel-live" does not select
        // "varnel-live-room".
        if (! only.empty() && only.find (std::string (",").append (c.label).append (",")) == std::string::npos)
            continue;

        const auto result = run (c, seconds, meters);
        const auto label = std::string (c.label).append (meters ? "+meters" : "");
        // The last figure is seconds of audio per CPU second: 60 seconds processed in 1.5 prints
        // 40.00.
        std::printf ("%s %.6f %.2f", label.c_str(), result.cpuSeconds, seconds / result.cpuSeconds);
        if (checksum)
            std::printf (" checksum=%016llx", (unsigned long long) result.checksum);
        std::printf ("\n");
        std::fflush (stdout);
    }

    return 0;
}
