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

namespace
{
// The pair alone: no filter, no drift, its depth envelope holding the index from the start.
void prepareBarePair(TormelDrizzekProcessor& p, int blockSize)
{
    p.setOscillatorType(OscillatorType::modulation);
    p.setFilterType(1); // bypass
    p.prepareToPlay(rate, blockSize);
    set(p, "drift", 0.0f);
    set(p, "modEnvAttack", 0.0f);
    set(p, "modEnvSustain", 100.0f);
}

// A held A3 through the pair (index 30 %, the depth envelope holding it) while the host moves one
// control along a straight line, read once per block of blockSize samples: 0.5 s at the line's
// start, then 1.5 s along it. Returns the strongest line at the first three multiples of the
// 512-sample block rate either side of the first eight harmonics, relative to the strongest
// harmonic, over 1 s from 0.25 s into the line (dB).
double blockRateSidebands(const char* id, float from, float to, int blockSize)
{
    TormelDrizzekProcessor p;
    prepareBarePair(p, blockSize);
    set(p, "modIndex", 30.0f);
    set(p, id, from);
    std::vector<float> out;
    juce::AudioBuffer<float> buffer(2, blockSize);
    const int rest = (int) (0.5 * rate) / blockSize, moving = (int) (1.5 * rate) / blockSize;
    for (int b = 0; b < rest + moving; ++b)
    {
        if (b >= rest)
            set(p, id, from + (to - from) * (float) (b - rest) / (float) moving);
        juce::MidiBuffer midi;
        if (b == 0)
            midi.addEvent(juce::MidiMessage::noteOn(1, 57, (juce::uint8) 100), 0);
        p.processBlock(buffer, midi);
        out.insert(out.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + blockSize);
    }
    const float* x = out.data() + (size_t) (0.75 * rate);
    const auto count = (size_t) rate;
    const double f0 = 220.0, blockRate = rate / 512.0;
    double harmonic = 0.0, sideband = 0.0;
    for (int h = 1; h <= 8; ++h)
    {
        harmonic = std::max(harmonic, measure::amplitudeAt(x, count, rate, h * f0));
        for (int k = 1; k <= 3; ++k)
            for (const double hz : { h * f0 - k * blockRate, h * f0 + k * blockRate })
                sideband = std::max(sideband, measure::amplitudeAt(x, count, rate, hz));
    }
    return measure::toDb(sideband / harmonic);
}
} // namespace

TEST_F(ProcessorModulationIndex, AHostLineReadOncePerBlockReachesThePairAsALine)
{
    // Each control moves along the same line read once per 512-sample block and once per 8
    // samples: the block-rate sidebands of the first stand no more than 6 dB over the second's
    // (the ramp's own spread), where a staircase puts them 20 to 50 dB over.
    struct Case
    {
        const char* id;
        float from, to;
    };
    const Case cases[] = { { "modIndex", 10.0f, 60.0f },
                           { "modCarrierFeedback", 10.0f, 60.0f },
                           { "modModulatorFeedback", 10.0f, 60.0f } };
    for (const auto& c : cases)
    {
        const double line = blockRateSidebands(c.id, c.from, c.to, 512);
        const double reference = blockRateSidebands(c.id, c.from, c.to, 8);
        EXPECT_LE(line, reference + 6.0) << c.id << ": " << line << " dB, fed every 8 samples " << reference << " dB";
    }
}

namespace
{
// A held A3 through the phase-modulation pair, its index jumping 0 -> 80 % at 0.2 s, played in
// 64-sample blocks by a processor prepared for blocks of `prepared` samples.
std::vector<float> indexJumpInSmallBlocks(int prepared)
{
    constexpr int small = 64;
    TormelDrizzekProcessor p;
    prepareBarePair(p, prepared);
    set(p, "modAlgorithm", 1.0f);
    set(p, "modIndex", 0.0f);
    std::vector<float> out;
    juce::AudioBuffer<float> buffer(2, small);
    for (int b = 0; b < (int) (0.4 * rate) / small; ++b)
    {
        if (b == (int) (0.2 * rate) / small)
            set(p, "modIndex", 80.0f);
        juce::MidiBuffer midi;
        if (b == 0)
            midi.addEvent(juce::MidiMessage::noteOn(1, 57, (juce::uint8) 100), 0);
        p.processBlock(buffer, midi);
        out.insert(out.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + small);
    }
    return out;
}
} // namespace

// A host that prepares for large blocks and then sends small ones hears an index change across the
// block it came with, as one preparing for the small blocks does, not across the prepared size
// (4096 samples, 85 ms of lag).
TEST_F(ProcessorModulationIndex, AChangeFollowsTheBlockItCameWithNotThePreparedSize)
{
    const auto preparedSmall = indexJumpInSmallBlocks(64);
    const auto preparedLarge = indexJumpInSmallBlocks(4096);
    ASSERT_EQ(preparedSmall.size(), preparedLarge.size());
    double peak = 0.0, difference = 0.0;
    for (size_t i = (size_t) (0.2 * rate) + 256; i < preparedSmall.size(); ++i)
    {
        peak = std::max(peak, (double) std::abs(preparedSmall[i]));
        difference = std::max(difference, (double) std::abs(preparedSmall[i] - preparedLarge[i]));
    }
    ASSERT_GT(peak, 1.0e-3);
    EXPECT_LE(difference, 1.0e-3 * peak);
}
