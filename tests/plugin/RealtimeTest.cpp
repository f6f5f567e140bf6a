// The block path must neither allocate nor lock: this test program counts heap
// allocations and mutex locks made on the thread while a block is processed.
#include <ParameterIds.h>
#include <PluginProcessor.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <dlfcn.h>
#include <new>
#include <pthread.h>

namespace
{
    // Per thread, so work that other threads do during a block is not counted.
    thread_local bool watching = false;
    std::atomic<int> allocations { 0 };
    std::atomic<int> locks { 0 };

    // Counting lasts as long as the object's scope. Do not nest two of them: the inner destructor
    // would switch counting off for the rest of the outer scope.
    struct Watch
    {
        Watch() { watching = true; }
        ~Watch() { watching = false; }
    };

    void noteAllocation()
    {
        if (watching)
            ++allocations;
    }
}

// Replaces the global operator for the whole program. It must not allocate through new itself, so
// it uses malloc.
void* operator new (std::size_t size)
{
    noteAllocation();
    // malloc (0) may return null, which would be mistaken for a lack of memory; asking for one
    // byte avoids that.
    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* operator new[] (std::size_t size)
{
    return operator new (size);
}

void* operator new (std::size_t size, std::align_val_t alignment)
{
    noteAllocation();
    // aligned_alloc is given a multiple of the alignment, so the size is rounded up: 100 bytes at
    // an alignment of 64 become 163 / 64 * 64 = 128.
    if (auto* p = std::aligned_alloc ((size_t) alignment, (size + (size_t) alignment - 1) / (size_t) alignment * (size_t) alignment))
        return p;
    throw std::bad_alloc();
}

// Memory from malloc and from aligned_alloc both goes back through free, so all forms of delete
// can be the same. Releases are not counted.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }

// Takes the place of the library function of the same name. RTLD_NEXT finds the next definition in
// the search order, the real one; a direct call by name would end up here again.
extern "C" int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    static auto* real = reinterpret_cast<int (*) (pthread_mutex_t*)> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));
    if (watching)
        ++locks;
    return real (mutex);
}

extern "C" int pthread_mutex_trylock (pthread_mutex_t* mutex)
{
    static auto* real = reinterpret_cast<int (*) (pthread_mutex_t*)> (dlsym (RTLD_NEXT, "pthread_mutex_trylock"));
    // An attempt counts even if the mutex turns out to be taken.
    if (watching)
        ++locks;
    return real (mutex);
}

namespace
{
    void setPlain (VarnelReverbAudioProcessor& p, const juce::String& id, float value)
    {
        auto* parameter = p.getParameters().getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }
}

// Runs 400 blocks with parameter changes, a state restore and varying block lengths, once with
// meter capture off and once with it on.
TEST (Realtime, TheBlockPathNeitherAllocatesNorLocks)
{
    for (const bool meters : { false, true })
    {
        VarnelReverbAudioProcessor processor;
        processor.setPlayConfigDetails (2, 2, 48000.0, 512);
        processor.prepareToPlay (48000.0, 512);
        processor.getMeterCapture().setEnabled (meters);

        juce::MemoryBlock state;
        processor.getStateInformation (state);

        // Allocated once at the largest length. The setSize call below is told to avoid
        // reallocation, so it only shortens the view of this memory.
        juce::AudioBuffer<float> buffer (2, 4096);
        juce::MidiBuffer midi;
        // The generator below needs a seed other than zero, since shifts and exclusive ors turn
        // zero into zero again.
        uint32_t x = 1;

        allocations = 0;
        locks = 0;

        for (int block = 0; block < 400; ++block)
        {
            // the host's and the editor's side of things happen between blocks
            if (block % 37 == 0)
                setPlain (processor, ParameterIds::category, (float) ((block / 37) % 4));
            if (block % 23 == 0)
                setPlain (processor, ParameterIds::mode, (float) ((block / 23) % 3));
            if (block % 51 == 0)
                setPlain (processor, ParameterIds::mix, (float) ((block * 7) % 100));
            if (block % 61 == 0)
                setPlain (processor, ParameterIds::bypass, (float) ((block / 61) % 2));
            if (block % 17 == 0)
                setPlain (processor, ParameterIds::decay, 0.5f + (float) (block % 9));
            if (block == 200)
                processor.setStateInformation (state.getData(), (int) state.getSize());

            // Lengths stay within 1 to 4096 and jump about: block 0 has 1 sample, block 1 has 380,
            // block 10 has 3791 and block 11 has 74.
            const int n = 1 + (int) ((block * 379u) % 4096u); // also longer than the prepared block size
            buffer.setSize (2, n, false, false, true);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < n; ++i)
                {
                    x ^= x << 13; x ^= x >> 17; x ^= x << 5;
                    buffer.setSample (c, i, (float) (int32_t) x / 2147483648.0f);
                }

            {
                // Only the two processing calls are inside this scope; parameter changes, the
                // restore and the emptying of the ring may allocate or lock.
                Watch watch;
                processor.processBlock (buffer, midi);
                processor.processBlockBypassed (buffer, midi);
            }

            MeterFrame frame;
            while (processor.getMeterCapture().getRing().pop (frame)) {}
        }

        EXPECT_EQ (allocations.load(), 0) << (meters ? "with meters" : "without meters");
        EXPECT_EQ (locks.load(), 0) << (meters ? "with meters" : "without meters");
    }
}

// Shows that the counters work at all. Without it, replacements that were never linked in would
// make the zero counts above look like success.
TEST (Realtime, TheWatchSeesAllocationsAndLocks)
{
    allocations = 0;
    locks = 0;
    {
        Watch watch;
        // The volatile pointer keeps the compiler from removing the paired new and delete.
        int* volatile p = new int (3);
        delete p;
        juce::CriticalSection section;
        const juce::ScopedLock lock (section);
    }
    EXPECT_GT (allocations.load(), 0);
    EXPECT_GT (locks.load(), 0);
}
