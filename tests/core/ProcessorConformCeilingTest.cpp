// The conform ceiling under a held note: a partial that the ceiling passes, by a jump or by
// automation, glides between its conformed and its own frequency over about 10 ms, as the other
// overtone controls do, instead of stepping there within a cycle or two.
#include "support/Measure.h"
#include "support/ProcessorTestSupport.h"

#include "engine/oscillators/AdditiveOscillator.h"

#include <cmath>
#include <vector>

using namespace tormeldrizzek;
using namespace tormeldrizzek::testsupport;

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 64;

// The sounding voice's partial in the given slot, in Hz, from its phase increment.
double slotHz(const TormelDrizzekProcessor& p, int slot)
{
    for (int v = 0; v < VoiceManager::numVoices; ++v)
        if (const auto& voice = p.getVoiceManager().getVoice(v); voice.active)
            if (const auto* additive = dynamic_cast<const AdditiveOscillator*>(voice.oscillator))
                return additive->getEngine().getIncrement(slot) * rate / 4294967296.0;
    return 0.0;
}

using measure::cents;
} // namespace

class ProcessorConformCeiling : public ProcessorFixture<>
{
};

TEST_F(ProcessorConformCeiling, APartialTheCeilingPassesGlidesInsteadOfJumping)
{
    // Middle C with partials 640 cents apart: partial 2 (row 1) conforms to the plane 600 cents up.
    const double f0 = 261.6255653005986;
    const double own = f0 * std::exp2(640.0 / 1200.0);
    const double conformed = f0 * std::exp2(600.0 / 1200.0);
    struct Case
    {
        float from, to;
        int rampBlocks; // 0: one jump; else a host ramp, one value per block
    };
    const Case cases[] = { { 511.0f, 1.0f, 0 }, { 1.0f, 511.0f, 0 }, { 40.0f, 1.0f, 40 }, { 1.0f, 40.0f, 40 } };
    const double glideBlocks = 0.01 * rate / block; // 7.5
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.from) + " to " + juce::String(c.to) + " over " + juce::String(c.rampBlocks)
                     + " blocks");
        TormelDrizzekProcessor p;
        p.setOscillatorType(OscillatorType::geometric);
        setParameterValue(p, "geometricInterval", 640.0f);
        setParameterValue(p, "conformAmount", 100.0f);
        setParameterValue(p, "conformCeiling", c.from);
        p.prepareToPlay(rate, block);
        juce::AudioBuffer<float> buffer(2, block);
        juce::MidiBuffer on;
        on.addEvent(juce::MidiMessage::noteOn(1, 60, (juce::uint8) 100), 0);
        p.processBlock(buffer, on);
        for (int b = 0; b < 20; ++b)
        {
            juce::MidiBuffer none;
            p.processBlock(buffer, none);
        }
        const double before = c.from > 1.0f ? conformed : own;
        const double after = c.to > 1.0f ? conformed : own;
        ASSERT_NEAR(cents(slotHz(p, 1), before), 0.0, 0.1);

        // The partial's frequency block by block from the first change on.
        std::vector<double> path{ slotHz(p, 1) };
        const int blocks = c.rampBlocks + 40;
        for (int b = 0; b < blocks; ++b)
        {
            if (b == 0 || b < c.rampBlocks)
            {
                const float t = c.rampBlocks > 0 ? (float) (b + 1) / (float) c.rampBlocks : 1.0f;
                setParameterValue(p, "conformCeiling", std::round(c.from + (c.to - c.from) * t));
            }
            juce::MidiBuffer none;
            p.processBlock(buffer, none);
            path.push_back(slotHz(p, 1));
        }
        // A straight glide over 10 ms moves at most 40 cents x 64 / 480 per block; a jump moves
        // all 40 in one.
        double largest = 0.0;
        for (size_t i = 1; i < path.size(); ++i)
            largest = std::max(largest, std::abs(cents(path[i], path[i - 1])));
        EXPECT_LE(largest, 1.1 * cents(own, conformed) / glideBlocks);
        EXPECT_NEAR(cents(path.back(), after), 0.0, 0.1);
    }
}
