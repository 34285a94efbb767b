// The split string through the processor plays the note's pitch at its default brightness, from
// the middle of the keyboard to the top, where a fixed quarter-sample correction left it sharp.
#include "support/ProcessorTestSupport.h"
#include "support/Measure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace tormeldrizzek
{
namespace
{
TEST(SplitStringPitch, TheDefaultStringPlaysInTuneUpToA7)
{
    constexpr int block = 256;
    for (double rate : { 44100.0, 96000.0 })
        for (int note : { 69, 81, 93, 105 })
        {
            testsupport::IsolatedSettings settings;
            TormelDrizzekProcessor p;
            p.setOscillatorType((OscillatorType) 4); // Split String
            p.setFilterType(1);                      // bypass
            p.prepareToPlay(rate, block);
            const double hz = 440.0 * std::pow(2.0, (note - 69) / 12.0);
            // The first 24 periods: the highest strings die away within a few dozen.
            const int length = (int) (24.0 * rate / hz);
            std::vector<float> out;
            juce::AudioBuffer<float> buffer(2, block);
            for (int b = 0; (int) out.size() < length + block; ++b)
            {
                juce::MidiBuffer midi;
                if (b == 0)
                    midi.addEvent(juce::MidiMessage::noteOn(1, note, (juce::uint8) 100), 0);
                p.processBlock(buffer, midi);
                out.insert(out.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + block);
            }
            const double f = measure::peakFrequency(out.data(), (std::size_t) length, rate,
                                                    hz * std::pow(2.0, -0.6 / 12.0), hz * std::pow(2.0, 0.6 / 12.0));
            EXPECT_NEAR(1200.0 * std::log2(f / hz), 0.0, 3.0) << rate << " Hz, note " << note;
        }
}
} // namespace
} // namespace tormeldrizzek
