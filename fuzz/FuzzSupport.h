#pragma once
// Shared pieces of the fuzz targets that drive the processor: one instance per process, a
// settings folder of its own, a baseline state every input starts from, and the checks that
// turn a silent fault (a non-finite sample, a state that does not read back) into a crash the
// fuzzer reports.
#include "core/PluginProcessor.h"
#include "core/PluginState.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace tormeldrizzek::fuzz
{
// Abort with a message the fuzzer's crash report carries.
[[noreturn]] inline void fail (const char* what)
{
    std::fprintf (stderr, "fuzz check failed: %s\n", what);
    std::fflush (stderr);
    std::abort();
}

class ProcessorHarness
{
public:
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 64;

    ProcessorHarness()
    {
        // Settings and presets of the machine running the fuzzer must not leak in.
        folder = juce::File::createTempFile ("td-fuzz");
        folder.createDirectory();
        setenv ("TD_SETTINGS_DIR", folder.getFullPathName().toRawUTF8(), 1);
        setenv ("TD_PRESETS_DIR", folder.getChildFile ("Presets").getFullPathName().toRawUTF8(), 1);
        processor = std::make_unique<TormelDrizzekProcessor>();
        processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
        const juce::ScopedLock lock (processor->getStateLock());
        baseline = processor->buildStateTree();
    }

    ~ProcessorHarness()
    {
        processor.reset();
        folder.deleteRecursively();
    }

    TormelDrizzekProcessor& get() noexcept { return *processor; }

    // Back to the default state with no voice sounding, so that inputs do not depend on each
    // other.
    void startInput()
    {
        processor->releaseResources();
        {
            const juce::ScopedLock lock (processor->getStateLock());
            processor->applyStateTree (baseline);
        }
        processor->prepareToPlay (sampleRate, blockSize);
    }

    // Plays a chord for a few blocks and checks every sample.
    void renderAndCheck()
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        for (int block = 0; block < 4; ++block)
        {
            juce::MidiBuffer midi;
            if (block == 0)
            {
                midi.addEvent (juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100), 0);
                midi.addEvent (juce::MidiMessage::noteOn (1, 67, (juce::uint8) 90), 3);
            }
            if (block == 2)
                midi.addEvent (juce::MidiMessage::noteOff (1, 48), 10);
            processor->processBlock (buffer, midi);
            for (int c = 0; c < buffer.getNumChannels(); ++c)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    if (! std::isfinite (buffer.getSample (c, i)))
                        fail ("a rendered sample is not finite");
        }
    }

    // The state the processor now holds reads back to itself: saving, restoring and saving
    // again gives the same block.
    void checkRoundTrip()
    {
        juce::MemoryBlock first, second;
        processor->getStateInformation (first);
        processor->setStateInformation (first.getData(), (int) first.getSize());
        processor->getStateInformation (second);
        if (first != second)
        {
            printBlock ("first save", first);
            printBlock ("second save", second);
            fail ("the saved state does not read back to itself");
        }
    }

private:
    // A saved block is the framework's 8-byte header followed by the XML text.
    static void printBlock (const char* title, const juce::MemoryBlock& block)
    {
        const auto* text = static_cast<const char*> (block.getData());
        const auto size = block.getSize();
        std::fprintf (stderr, "--- %s\n%.*s\n", title, (int) (size > 8 ? size - 8 : 0), size > 8 ? text + 8 : "");
    }

    juce::File folder;
    std::unique_ptr<TormelDrizzekProcessor> processor;
    juce::ValueTree baseline;
};

// One framework and one harness for the whole run; never destroyed, since libFuzzer leaves
// through exit() and the framework's singletons must not be torn down under it.
inline ProcessorHarness& harness()
{
    static auto* framework = new juce::ScopedJuceInitialiser_GUI();
    static auto* instance = new ProcessorHarness();
    juce::ignoreUnused (framework);
    return *instance;
}
} // namespace tormeldrizzek::fuzz
