// A Modulation carrier tuned far below the keyboard (-128 keys) turns into a slow wave that no
// one hears; it must not leave an offset in the output.
#include "support/ProcessorTestSupport.h"

#include "support/Measure.h"

#include <cmath>
#include <vector>

using namespace tormeldrizzek;
using namespace tormeldrizzek::testsupport;

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;
} // namespace

class ProcessorModulationCarrier : public ProcessorFixture<>
{
};

TEST_F(ProcessorModulationCarrier, ACarrierFarBelowTheKeyboardLeavesNoOffset)
{
    struct Case
    {
        const char* algorithm;
        float algorithmValue;
        int note;
    };
    // Middle C's carrier at -128 keys is 0.16 Hz, C6's 0.65 Hz.
    const Case cases[] = { { "FM", 0, 60 }, { "PM", 1, 60 }, { "FM", 0, 36 }, { "PM", 1, 36 }, { "PM", 1, 84 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.algorithm) + " note " + juce::String(c.note));
        TormelDrizzekProcessor p;
        p.setOscillatorType(OscillatorType::modulation);
        setParameterValue(p, "modAlgorithm", c.algorithmValue);
        setParameterValue(p, "modCarrierTuning", -128.0f);
        p.prepareToPlay(rate, block);

        std::vector<float> out;
        juce::AudioBuffer<float> buffer(2, block);
        const int total = (int) (3.0 * rate);
        for (int pos = 0; pos < total; pos += block)
        {
            juce::MidiBuffer midi;
            if (pos == 0)
                midi.addEvent(juce::MidiMessage::noteOn(1, c.note, (juce::uint8) 100), 0);
            p.processBlock(buffer, midi);
            out.insert(out.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + block);
        }
        double sum = 0.0;
        for (const float x : out)
            sum += x;
        const double offset = std::abs(sum / (double) out.size());
        const double peak = measure::peak(out.data(), out.size());
        ASSERT_GT(peak, 1.0e-3);
        EXPECT_LT(offset, 0.005 * peak) << "offset " << offset << ", peak " << peak;
    }
}
