// The thread that calls processBlock must never allocate or take a lock during ordinary
// rendering: a heap call or a mutex can wait on another thread and make the host miss its
// deadline. Allocation and locking are counted per thread here: malloc and its relatives and
// pthread_mutex_lock are replaced in this executable, and a thread-local switch says whether
// the calling thread is inside a guarded processBlock. Under a sanitizer, which owns malloc,
// the sanitizer's allocation hook counts instead. Type changes are guarded too: their new models
// are built on the thread that sets the type.
#include "support/ProcessorTestSupport.h"

#include "base/PluginState.h"
#include "resynthesis/ResynthesisCodec.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <dlfcn.h>
#include <malloc.h>
#include <mutex>
#include <pthread.h>
#include <thread>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TD_SANITIZER_OWNS_MALLOC 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TD_SANITIZER_OWNS_MALLOC 1
#endif

namespace
{
thread_local bool guarded = false;
std::atomic<int> allocations{ 0 };
std::atomic<int> locks{ 0 };

inline void noteAllocation() noexcept
{
    if (guarded)
        allocations.fetch_add(1, std::memory_order_relaxed);
}

using MutexLock = int (*)(pthread_mutex_t*);
MutexLock realMutexLock = nullptr;
} // namespace

#if TD_SANITIZER_OWNS_MALLOC
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                         void (*)(const volatile void*));
namespace
{
void mallocHook(const volatile void*, size_t)
{
    noteAllocation();
}
void freeHook(const volatile void*)
{
    noteAllocation();
}
const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks(mallocHook, freeHook);
} // namespace
#else
// glibc's documented way of replacing malloc: this executable's definitions take precedence for
// every library, and forward to glibc's own allocator.
extern "C"
{
    void* __libc_malloc(size_t);
    void* __libc_calloc(size_t, size_t);
    void* __libc_realloc(void*, size_t);
    void* __libc_memalign(size_t, size_t);
    void __libc_free(void*);

    void* malloc(size_t size) noexcept
    {
        noteAllocation();
        return __libc_malloc(size);
    }
    void* calloc(size_t count, size_t size) noexcept
    {
        noteAllocation();
        return __libc_calloc(count, size);
    }
    void* realloc(void* p, size_t size) noexcept
    {
        noteAllocation();
        return __libc_realloc(p, size);
    }
    void* memalign(size_t alignment, size_t size) noexcept
    {
        noteAllocation();
        return __libc_memalign(alignment, size);
    }
    void* aligned_alloc(size_t alignment, size_t size) noexcept
    {
        noteAllocation();
        return __libc_memalign(alignment, size);
    }
    int posix_memalign(void** out, size_t alignment, size_t size) noexcept
    {
        noteAllocation();
        void* p = __libc_memalign(alignment, size);
        if (p == nullptr && size != 0)
            return ENOMEM;
        *out = p;
        return 0;
    }
    void* valloc(size_t size) noexcept
    {
        noteAllocation();
        return __libc_memalign(4096, size);
    }
    void* pvalloc(size_t size) noexcept
    {
        noteAllocation();
        return __libc_memalign(4096, (size + 4095) & ~(size_t) 4095);
    }
    void free(void* p) noexcept
    {
        if (p != nullptr)
            noteAllocation();
        __libc_free(p);
    }
}
#endif

// Every library's pthread_mutex_lock (std::mutex, juce::CriticalSection, ...) resolves to this one.
extern "C" int pthread_mutex_lock(pthread_mutex_t* mutex)
{
    if (realMutexLock == nullptr)
        realMutexLock = reinterpret_cast<MutexLock>(dlsym(RTLD_NEXT, "pthread_mutex_lock"));
    if (guarded)
        locks.fetch_add(1, std::memory_order_relaxed);
    return realMutexLock(mutex);
}

using namespace tormeldrizzek;
using namespace tormeldrizzek::testsupport;

namespace
{
// Counts what the calling thread allocates and locks while it lives.
struct GuardedScope
{
    GuardedScope()
    {
        allocations = 0;
        locks = 0;
        guarded = true;
    }
    ~GuardedScope() { guarded = false; }
};

// A small MIDI storm for one block: notes on and off, bend, sustain pedal, all notes off.
juce::MidiBuffer eventsFor(int block, int blockSize)
{
    juce::MidiBuffer midi;
    const int note = 36 + (block * 7) % 60;
    midi.addEvent(juce::MidiMessage::noteOn(1, note, (juce::uint8)(40 + block % 80)), 0);
    midi.addEvent(juce::MidiMessage::pitchWheel(1, (block * 1237) % 16384), blockSize / 3);
    midi.addEvent(juce::MidiMessage::noteOff(1, 36 + ((block + 5) * 7) % 60), blockSize / 2);
    if (block % 4 == 1)
        midi.addEvent(juce::MidiMessage::controllerEvent(1, 64, block % 8 < 4 ? 127 : 0), blockSize - 1);
    if (block % 16 == 15)
        midi.addEvent(juce::MidiMessage::allNotesOff(1), blockSize - 1);
    return midi;
}

// Publishes a stored analysis of a few harmonics, as restoring a host state does, so that the
// Resynthesis voices have partials to track, birth, crossfade and render. Each call publishes a
// new analysis (a different hop), which the voices take up while they sound.
void publishAnalysis(TormelDrizzekProcessor& processor, int generation)
{
    ResynthesisAnalysis analysis;
    analysis.f0Hz = 220.0;
    analysis.hopSeconds = generation % 2 == 0 ? 0.01 : 0.005;
    analysis.sampleRate = 48000.0;
    analysis.frameOffsets.push_back(0);
    for (int f = 0; f < 50; ++f)
    {
        // Partials come and go from frame to frame, so that slots are born, missed and freed.
        for (int k = 1; k <= 24; ++k)
        {
            if ((f + k) % 7 == 0)
                continue;
            analysis.ratios.push_back((float) k * (1.0f + 0.001f * (float) (f % 5)));
            analysis.amplitudes.push_back(0.5f / (float) k);
        }
        analysis.frameOffsets.push_back((std::uint32_t) analysis.ratios.size());
    }
    juce::ValueTree node(resynthesisStateId);
    node.setProperty(analysisDataPropertyId, juce::var(encodeResynthesisAnalysis(analysis)), nullptr);
    juce::String error;
    const juce::ScopedLock lock(processor.getStateLock());
    EXPECT_TRUE(processor.getResynthesisManager().restoreStateNode(node, error)) << error;
}

class AudioThreadSafety : public ProcessorFixture<>
{
};
} // namespace

TEST(AudioThreadSafetyProbe, TheCountersSeeAllocationsAndLocksOfTheGuardedThreadOnly)
{
    // Without this the tests below could pass because nothing is counted at all.
    {
        GuardedScope scope;
        auto* volatile p = new int[64];
        delete[] p;
        auto* volatile q = std::malloc(100);
        std::free(q);
        std::mutex m;
        m.lock();
        m.unlock();
        juce::CriticalSection cs;
        const juce::ScopedLock lock(cs);
    }
    EXPECT_GE(allocations.load(), 4);
    EXPECT_GE(locks.load(), 2);

    // Another thread's calls while this one is guarded are not counted.
    std::atomic<int> stage{ 0 };
    std::thread other([&stage] {
        while (stage.load() != 1)
        {
        }
        auto* volatile p = new int[64];
        delete[] p;
        std::mutex m;
        m.lock();
        m.unlock();
        stage.store(2);
    });
    {
        GuardedScope scope;
        stage.store(1);
        while (stage.load() != 2)
        {
        }
        EXPECT_EQ(allocations.load(), 0);
        EXPECT_EQ(locks.load(), 0);
    }
    other.join();
}

TEST_F(AudioThreadSafety, OrdinaryRenderingNeitherAllocatesNorLocks)
{
    constexpr int blockSize = 256;
    TormelDrizzekProcessor processor;
    processor.prepareToPlay(48000.0, blockSize);
    juce::AudioBuffer<float> buffer(2, blockSize);
    int block = 0;
    publishAnalysis(processor, 0);

    for (int oscillator = 0; oscillator < 6; ++oscillator)
    {
        for (int filter = 0; filter < filterTypeCount; ++filter)
        {
            processor.setOscillatorType((OscillatorType) oscillator);
            processor.setFilterType(filter);
            // The type change's blocks (the fade, the swap and the first notes of the new models)
            // are guarded like every other.
            int allocated = 0, locked = 0;
            float loudest = 0.0f;
            for (int i = 0; i < 28; ++i, ++block)
            {
                auto midi = eventsFor(block, blockSize);
                // A new analysis arriving while notes sound, as a finished re-analysis does.
                if (oscillator == (int) OscillatorType::resynthesis && i % 8 == 4)
                    publishAnalysis(processor, block);
                // A parameter moved by the host between blocks, as automation does.
                if (auto* cutoff = dynamic_cast<juce::RangedAudioParameter*>(processor.getParameters()[i % 20]))
                    cutoff->setValueNotifyingHost((float) ((block * 37) % 100) / 100.0f);
                {
                    GuardedScope scope;
                    processor.processBlock(buffer, midi);
                    allocated += allocations.load();
                    locked += locks.load();
                }
                loudest = std::max(loudest, buffer.getMagnitude(0, blockSize));
            }
            EXPECT_EQ(allocated, 0) << "oscillator " << oscillator << ", filter " << filter;
            EXPECT_EQ(locked, 0) << "oscillator " << oscillator << ", filter " << filter;
            // The published analysis really plays: the Resynthesis blocks above were not silent.
            if (oscillator == (int) OscillatorType::resynthesis)
            {
                EXPECT_GT(loudest, 0.0f) << "filter " << filter;
            }
        }
    }
}

TEST_F(AudioThreadSafety, TypeChangesUnderHeldNotesNeitherAllocateNorLock)
{
    constexpr int blockSize = 256;
    TormelDrizzekProcessor processor;
    processor.prepareToPlay(48000.0, blockSize);
    juce::AudioBuffer<float> buffer(2, blockSize);
    auto* mono = processor.getParameterTree().getParameter("mono");
    ASSERT_NE(mono, nullptr);

    int allocated = 0, locked = 0;
    auto guardedBlocks = [&](int count, juce::MidiBuffer first) {
        for (int i = 0; i < count; ++i)
        {
            juce::MidiBuffer none;
            GuardedScope scope;
            processor.processBlock(buffer, i == 0 ? first : none);
            allocated += allocations.load();
            locked += locks.load();
        }
    };
    juce::MidiBuffer chord;
    for (const int note : { 48, 55, 60, 64, 67 })
        chord.addEvent(juce::MidiMessage::noteOn(1, note, (juce::uint8) 100), 0);

    // Every change below waits for the voices' fade (5 ms), then swaps and fades back in: eight
    // blocks of 256 samples cover it.
    for (int round = 0; round < 2; ++round)
    {
        for (int oscillator = 0; oscillator <= 6; ++oscillator)
        {
            SCOPED_TRACE(oscillator);
            guardedBlocks(2, chord);
            processor.setOscillatorType((OscillatorType) (oscillator % 6));
            processor.setFilterType((oscillator * 3) % filterTypeCount);
            guardedBlocks(8, {});
            processor.setClassicWaveform((oscillator * 5) % 14);
            processor.setQuality(64 << (oscillator % 4));
            guardedBlocks(8, {});
        }
        // Into mono and back, all notes off and all sound off under held notes.
        mono->setValueNotifyingHost(round == 0 ? 0.5f : 1.0f);
        guardedBlocks(8, chord);
        mono->setValueNotifyingHost(0.0f);
        juce::MidiBuffer offs;
        offs.addEvent(juce::MidiMessage::allNotesOff(1), 10);
        guardedBlocks(8, offs);
        juce::MidiBuffer silence;
        silence.addEvent(juce::MidiMessage::allSoundOff(1), 10);
        guardedBlocks(2, chord);
        guardedBlocks(8, silence);
    }
    EXPECT_EQ(allocated, 0);
    EXPECT_EQ(locked, 0);
    // The models of every type really were swapped in.
    EXPECT_EQ(processor.getVoiceManager().getOscillatorType(), OscillatorType::classic);
    EXPECT_EQ(processor.getVoiceManager().getFilterType(), (6 * 3) % filterTypeCount);
}

// A host may reset from its audio thread (when it stops processing), with notes of every model
// sounding.
TEST_F(AudioThreadSafety, ResetWhileNotesSoundNeitherAllocatesNorLocks)
{
    constexpr int blockSize = 256;
    TormelDrizzekProcessor processor;
    processor.prepareToPlay(48000.0, blockSize);
    juce::AudioBuffer<float> buffer(2, blockSize);
    publishAnalysis(processor, 0);
    int block = 0;
    for (int oscillator = 0; oscillator < 6; ++oscillator)
    {
        processor.setOscillatorType((OscillatorType) oscillator);
        for (int i = 0; i < 8; ++i, ++block)
        {
            auto midi = eventsFor(block, blockSize);
            processor.processBlock(buffer, midi);
        }
        ASSERT_GT(processor.getVoiceManager().getNumActiveVoices(), 0) << "oscillator " << oscillator;
        {
            GuardedScope scope;
            processor.reset();
            EXPECT_EQ(allocations.load(), 0) << "oscillator " << oscillator;
            EXPECT_EQ(locks.load(), 0) << "oscillator " << oscillator;
        }
        EXPECT_EQ(processor.getVoiceManager().getNumActiveVoices(), 0) << "oscillator " << oscillator;
    }
}

// Scala files loaded on another thread while a chord sounds: every publication moves the tuning,
// the audio thread retunes the voices from it, and now and then it still holds the tuning being
// replaced when the loading thread lets go of it. The audio thread must leave that tuning (its
// tables, texts and record) for the loading thread to free.
TEST_F(AudioThreadSafety, TuningsLoadedWhileNotesSoundNeitherAllocateNorLock)
{
    constexpr int blockSize = 64;
    constexpr int loadsWanted = 3000;
    TormelDrizzekProcessor processor;
    processor.prepareToPlay(48000.0, blockSize);
    juce::AudioBuffer<float> buffer(2, blockSize);

    TempFolder temp;
    juce::File scales[2];
    for (int i = 0; i < 2; ++i)
    {
        // Equal divisions of the octave, 17 and 19 of them.
        const int divisions = 17 + 2 * i;
        juce::String text = "! " + juce::String(divisions) + "edo.scl\n" + juce::String(divisions) + "edo\n"
                            + juce::String(divisions) + "\n!\n";
        for (int step = 1; step < divisions; ++step)
            text << juce::String(1200.0 * step / divisions, 5) << "\n";
        text << "2/1\n";
        scales[i] = temp.folder.getChildFile(juce::String(divisions) + "edo.scl");
        ASSERT_TRUE(scales[i].replaceWithText(text));
    }

    // Every voice sounding a plain sine: the blocks are short and most of their time goes to
    // retuning the voices, each reading the tuning.
    processor.setClassicWaveform(0);
    juce::MidiBuffer chord;
    for (int note = 40; note < 40 + VoiceManager::numVoices; ++note)
        chord.addEvent(juce::MidiMessage::noteOn(1, note, (juce::uint8) 100), 0);
    processor.processBlock(buffer, chord);

    std::atomic<int> loads{ 0 };
    std::atomic<int> failures{ 0 };
    std::thread loader([&] {
        for (int i = 0; i < loadsWanted; ++i)
        {
            juce::String error;
            if (!processor.loadTuningFile(false, scales[i % 2], error))
                failures.fetch_add(1);
            loads.store(i + 1);
        }
    });

    int allocated = 0, locked = 0, blocks = 0;
    while (loads.load() < loadsWanted)
    {
        juce::MidiBuffer none;
        GuardedScope scope;
        processor.processBlock(buffer, none);
        allocated += allocations.load();
        locked += locks.load();
        ++blocks;
    }
    loader.join();

    EXPECT_EQ(failures.load(), 0);
    EXPECT_GT(blocks, 0);
    EXPECT_EQ(processor.getVoiceManager().getNumActiveVoices(), VoiceManager::numVoices);
    EXPECT_EQ(allocated, 0) << "over " << blocks << " blocks";
    EXPECT_EQ(locked, 0) << "over " << blocks << " blocks";
}
