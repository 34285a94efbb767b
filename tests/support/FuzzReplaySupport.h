#pragma once
// Replays inputs the fuzzers once crashed on (tests/fixtures/fuzz/<target>/) through the same
// path and checks as the fuzz targets: applied to a prepared processor, a chord rendered with
// every sample finite, and the saved state reading back to itself.
#include "support/ProcessorTestSupport.h"
#include "base/PluginState.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tormeldrizzek::testsupport
{
// Every file of one target's folder of kept inputs, in name order.
inline juce::Array<juce::File> keptFuzzInputs(const char* target)
{
    const juce::File folder(juce::String(TD_TEST_FIXTURES_DIR) + "/fuzz/" + target);
    auto files = folder.findChildFiles(juce::File::findFiles, false);
    files.sort();
    return files;
}

class FuzzReplay
{
public:
    FuzzReplay()
    {
        processor.setRateAndBufferSizeDetails(48000.0, 64);
        processor.prepareToPlay(48000.0, 64);
    }

    TormelDrizzekProcessor& get() noexcept { return processor; }

    // Samples that were not finite over a few blocks of a held chord.
    int nonFiniteSamplesOfAChord()
    {
        int bad = 0;
        juce::AudioBuffer<float> buffer(2, 64);
        for (int block = 0; block < 4; ++block)
        {
            juce::MidiBuffer midi;
            if (block == 0)
            {
                midi.addEvent(juce::MidiMessage::noteOn(1, 48, (juce::uint8) 100), 0);
                midi.addEvent(juce::MidiMessage::noteOn(1, 67, (juce::uint8) 90), 3);
            }
            processor.processBlock(buffer, midi);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    bad += std::isfinite(buffer.getSample(c, i)) ? 0 : 1;
        }
        return bad;
    }

    bool stateReadsBack()
    {
        juce::MemoryBlock first, second;
        processor.getStateInformation(first);
        processor.setStateInformation(first.getData(), (int) first.getSize());
        processor.getStateInformation(second);
        return first == second;
    }

private:
    juce::ScopedJuceInitialiser_GUI framework;
    IsolatedSettings settings;
    TormelDrizzekProcessor processor;
};
} // namespace tormeldrizzek::testsupport
