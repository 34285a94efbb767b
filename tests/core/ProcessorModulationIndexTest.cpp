// The modulation index as automation moves it: a jump of the control under a held note glides
// over a few milliseconds in every algorithm, so the output steps no more than the sound itself.
#include "support/ProcessorTestSupport.h"

#include "support/Measure.h"

#include <cmath>
#include <vector>

using namespace tormeldrizzek;
using namespace tormeldrizzek::testsupport;

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 1024;

constexpr auto& set = setParameterValue;

double largestStep(const std::vector<float>& x, double fromSeconds, double toSeconds)
{
    double largest = 0.0;
    for (size_t i = (size_t) (fromSeconds * rate) + 1; i < (size_t) (toSeconds * rate) && i < x.size(); ++i)
        largest = std::max(largest, (double) std::abs(x[i] - x[i - 1]));
    return largest;
}
} // namespace

class ProcessorModulationIndex : public ProcessorFixture<>
{
};

TEST_F(ProcessorModulationIndex, AnIndexJumpUnderAHeldNoteDoesNotClick)
{
    const char* algorithms[] = { "FM", "PM", "RM", "AM" };
    const double jumpAt = 0.3;
    for (int algorithm = 0; algorithm < 4; ++algorithm)
        for (const auto& [from, to] : { std::pair{ 0.0f, 100.0f }, std::pair{ 100.0f, 0.0f } })
        {
            SCOPED_TRACE(juce::String(algorithms[algorithm]) + " index " + juce::String(from) + " to "
                         + juce::String(to));
            TormelDrizzekProcessor p;
            p.setOscillatorType(OscillatorType::modulation);
            set(p, "modAlgorithm", (float) algorithm);
            set(p, "modEnvAttack", 0.0f);
            set(p, "modEnvSustain", 100.0f); // the depth holds at the index
            set(p, "modIndex", from);
            p.prepareToPlay(rate, block);

            std::vector<float> out;
            juce::AudioBuffer<float> buffer(2, block);
            const int total = (int) (0.6 * rate);
            for (int pos = 0; pos < total; pos += block)
            {
                juce::MidiBuffer midi;
                if (pos == 0)
                    midi.addEvent(juce::MidiMessage::noteOn(1, 69, (juce::uint8) 127), 0);
                if (pos == (int) (jumpAt * rate) / block * block)
                    set(p, "modIndex", to);
                p.processBlock(buffer, midi);
                out.insert(out.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + block);
            }

            // The sound's own largest step, held at either index; the change lies between.
            const double own = std::max(largestStep(out, 0.1, jumpAt - 0.03), largestStep(out, jumpAt + 0.05, 0.6));
            ASSERT_GT(own, 1.0e-3);
            EXPECT_LE(largestStep(out, jumpAt - 0.03, jumpAt + 0.05), 2.0 * own);
        }
}
