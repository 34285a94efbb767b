#pragma once
// A note rendered offline for its level, for the tests and for td-editor-window: no test
// framework here, only the processor.
#include "core/PluginProcessor.h"

#include <algorithm>

namespace tormeldrizzek::testsupport
{
// The loudest sample of middle C played for `blocks` blocks of 512 samples at 48 kHz (a quarter
// of a second by default), released at the start of block `releaseBlock` if that falls within.
inline float peakOfANote(TormelDrizzekProcessor& p, int blocks = 24, int releaseBlock = -1)
{
    p.setRateAndBufferSizeDetails(48000.0, 512);
    p.prepareToPlay(48000.0, 512);
    juce::AudioBuffer<float> buffer(2, 512);
    float peak = 0.0f;
    for (int block = 0; block < blocks; ++block)
    {
        juce::MidiBuffer midi;
        if (block == 0)
            midi.addEvent(juce::MidiMessage::noteOn(1, 60, (juce::uint8) 100), 0);
        if (block == releaseBlock)
            midi.addEvent(juce::MidiMessage::noteOff(1, 60), 0);
        buffer.clear();
        p.processBlock(buffer, midi);
        peak = std::max(peak, buffer.getMagnitude(0, buffer.getNumSamples()));
    }
    return peak;
}
} // namespace tormeldrizzek::testsupport
