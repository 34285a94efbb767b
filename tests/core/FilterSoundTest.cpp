// The voice and output filters through the processor: a resonance or cutoff jump under a held
// sine glides instead of clicking, the warm filter switches without a step by automation, host restore and
// preset recall, and the diode ladder keeps sounding at low rates with its cutoff at the top of
// the range, where it rings no louder than in the middle.
#include "ProcessorTestSupport.h"
#include "presets/FactoryPresetTable.h"
#include "presets/PresetFile.h"
#include "support/Measure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tormeldrizzek
{
namespace
{
constexpr int block = 512;

struct Player
{
    explicit Player (double rate, FilterType filterType, int waveform = 0)
    {
        p.setClassicWaveform (waveform); // a sine by default: its own largest step is small and known
        p.setFilterType (filterType);
        p.prepareToPlay (rate, block);
    }

    void set (const char* id, float value)
    {
        auto* parameter = p.getParameterTree().getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    std::vector<float> play (int blocks, bool noteOn = false) { return play (blocks, noteOn ? std::vector<int> { 57 } : std::vector<int> {}); }

    // Starts the notes at the first sample.
    std::vector<float> play (int blocks, const std::vector<int>& notes, int velocity = 100)
    {
        std::vector<float> out;
        juce::AudioBuffer<float> buffer (2, block);
        for (int b = 0; b < blocks; ++b)
        {
            juce::MidiBuffer midi;
            for (int note : b == 0 ? notes : std::vector<int> {})
                midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) velocity), 0);
            p.processBlock (buffer, midi);
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + block);
        }
        return out;
    }

    testsupport::IsolatedSettings settings;
    TormelDrizzekProcessor p;
};

double largestStep (const std::vector<float>& x)
{
    double largest = 0.0;
    for (std::size_t i = 1; i < x.size(); ++i)
        largest = std::max (largest, (double) std::abs (x[i] - x[i - 1]));
    return largest;
}

// The largest steps of the held note's steady sound before a change, across it, and once the
// sound has settled again.
struct StepsAround
{
    double before, during, after;
    double allowed() const { return 2.0 * std::max (before, after); }
};

template <class Change>
StepsAround stepsAround (Player& player, Change&& change, int settleBlocks = 40)
{
    player.play (40, true);
    StepsAround steps {};
    steps.before = largestStep (player.play (10));
    change();
    steps.during = largestStep (player.play (4));
    player.play (settleBlocks);
    steps.after = largestStep (player.play (10));
    return steps;
}

TEST (FilterSound, AResonanceJumpUnderAHeldSineStepsNoMoreThanTwiceItsOwnLargestStep)
{
    // 220 Hz under each filter, the resonance read once per block; the steady sound before and
    // after the jump sets the sine's own largest step.
    struct Case { FilterType type; float cutoff, from, to; };
    const Case cases[] = { { 0, 600.0f, 0.0f, 100.0f }, { 0, 600.0f, 100.0f, 0.0f }, { 4, 220.0f, 100.0f, 0.0f },
                           { 4, 220.0f, 0.0f, 100.0f }, { 2, 300.0f, 0.0f, 100.0f }, { 6, 330.0f, 100.0f, 0.0f },
                           // The high-pass far above the tone, whose output is then small.
                           { 4, 3000.0f, 0.0f, 100.0f }, { 4, 800.0f, 0.0f, 100.0f }, { 4, 3000.0f, 100.0f, 0.0f },
                           { 4, 800.0f, 100.0f, 0.0f } };
    for (const auto& c : cases)
    {
        Player player (48000.0, c.type);
        player.set ("cutoff", c.cutoff);
        player.set ("resonance", c.from);
        const auto steps = stepsAround (player, [&] { player.set ("resonance", c.to); });
        EXPECT_LE (steps.during, steps.allowed())
            << "type " << c.type << ", resonance " << c.from << " to " << c.to << ": steady steps " << steps.before << " / " << steps.after;
    }
}

TEST (FilterSound, ACutoffJumpUnderAHeldSineStepsNoMoreThanTwiceItsOwnLargestStep)
{
    // The cutoff parameter jumps at a block boundary, up and down, under each filter that a
    // cutoff changes; resonances where a step was heard, and full resonance elsewhere.
    struct Case { FilterType type; float resonance, from, to; };
    const Case cases[] = { { 7, 100.0f, 490.0f, 7200.0f }, { 7, 100.0f, 7200.0f, 490.0f }, { 0, 50.0f, 490.0f, 7200.0f },
                           { 0, 100.0f, 300.0f, 3000.0f }, { 3, 50.0f, 490.0f, 7200.0f }, { 4, 100.0f, 490.0f, 7200.0f },
                           { 5, 100.0f, 490.0f, 7200.0f }, { 6, 100.0f, 490.0f, 7200.0f }, { 0, 50.0f, 7200.0f, 490.0f } };
    for (const auto& c : cases)
    {
        Player player (44100.0, c.type);
        player.set ("cutoff", c.from);
        player.set ("resonance", c.resonance);
        const auto steps = stepsAround (player, [&] { player.set ("cutoff", c.to); }, 60);
        EXPECT_LE (steps.during, steps.allowed()) << "type " << c.type << ", resonance " << c.resonance << ", cutoff " << c.from
                                                  << " to " << c.to << ": steady steps " << steps.before << " / " << steps.after;
    }
}

// The largest second difference: a step in the sound's slope, which a change of coefficients
// under a running filter makes, stands out above a steady tone's own curvature.
double largestCurvature (const std::vector<float>& x)
{
    double largest = 0.0;
    for (std::size_t i = 2; i < x.size(); ++i)
        largest = std::max (largest, (double) std::abs (x[i] - 2.0f * x[i - 1] + x[i - 2]));
    return largest;
}

TEST (FilterSound, AHostRampOfTheCutoffLeavesNoTickAtItsSteps)
{
    // A ramp of 100 steps from 490 Hz to 7.2 kHz, one step per block, under a held sine.
    struct Case { FilterType type; float resonance; };
    for (const auto& c : { Case { 0, 50.0f }, Case { 7, 100.0f }, Case { 3, 50.0f }, Case { 4, 50.0f }, Case { 2, 50.0f } })
    {
        Player player (44100.0, c.type);
        player.set ("cutoff", 490.0f);
        player.set ("resonance", c.resonance);
        player.play (40, true);
        const double before = largestCurvature (player.play (10));
        double during = 0.0;
        for (int step = 1; step <= 100; ++step)
        {
            player.set ("cutoff", 490.0f * std::pow (7200.0f / 490.0f, (float) step / 100.0f));
            during = std::max (during, largestCurvature (player.play (1)));
        }
        player.play (60);
        const double after = largestCurvature (player.play (10));
        EXPECT_LE (during, 2.0 * std::max (before, after)) << "type " << c.type << ": steady " << before << " / " << after;
    }
}

TEST (FilterSound, TheDiodeLadderKeepsSoundingAtLowRatesWithItsCutoffAtTheTop)
{
    // A sawtooth, whose partials reach up to where the ladder's fitted coefficients would fail.
    for (double rate : { 22050.0, 32000.0 })
        for (float cutoff : { 12000.0f, 18000.0f })
            for (float resonance : { 90.0f, 100.0f })
            {
                Player player (rate, 0, 4);
                player.set ("cutoff", cutoff);
                player.set ("resonance", resonance);
                const auto out = player.play ((int) (rate / block), true);
                EXPECT_TRUE (measure::allFinite (out.data(), out.size())) << rate << " Hz, cutoff " << cutoff << ", resonance " << resonance;
                // Sounding at its usual level: neither running off nor silenced after a blow-up.
                const double peak = measure::peak (out.data(), out.size());
                EXPECT_GT (peak, 0.01) << rate << " Hz, cutoff " << cutoff << ", resonance " << resonance;
                EXPECT_LT (peak, 1.0) << rate << " Hz, cutoff " << cutoff << ", resonance " << resonance;
            }
}
// The state of the factory preset of this name, as the preset bar recalls it.
juce::ValueTree factoryPresetState (const juce::String& name)
{
    const auto table = FactoryPresetTable::embedded();
    for (int i = 0; i < table.size; ++i)
    {
        int size = 0;
        const char* data = table.getNamedResource (table.names[i], size);
        PresetInfo info;
        juce::String error;
        if (data != nullptr && presetFile::parseXml (juce::String::fromUTF8 (data, size), {}, info, error) && info.name == name)
            return info.state;
    }
    ADD_FAILURE() << "no factory preset " << name;
    return {};
}

TEST (FilterSound, SwitchingTheWarmFilterUnderAHeldSineStepsNoMoreThanTwiceItsOwnLargestStep)
{
    // 6 is off; 0 and 5 are the lowest and highest cutoffs (3 and 18 kHz).
    struct Case { int from, to; };
    for (const auto& c : { Case { 6, 0 }, Case { 6, 3 }, Case { 6, 5 }, Case { 0, 6 }, Case { 0, 5 }, Case { 5, 0 } })
    {
        Player player (44100.0, 1);
        player.set ("warmFilter", (float) c.from);
        const auto steps = stepsAround (player, [&] { player.set ("warmFilter", (float) c.to); });
        EXPECT_LE (steps.during, steps.allowed()) << "automation " << c.from << " to " << c.to << ": steady steps " << steps.before << " / " << steps.after;
    }

    // A host restore whose only change is the warm filter on.
    {
        Player player (44100.0, 1);
        player.set ("warmFilter", 0.0f);
        juce::MemoryBlock state;
        player.p.getStateInformation (state);
        player.set ("warmFilter", 6.0f);
        const auto steps = stepsAround (player, [&] { player.p.setStateInformation (state.getData(), (int) state.getSize()); });
        EXPECT_LE (steps.during, steps.allowed()) << "restore: steady steps " << steps.before << " / " << steps.after;
    }

    // The factory presets that have it on, recalled over the held note: the notes stop, and the
    // switch must not step before they have faded.
    for (const char* name : { "Acid Bass II", "Neutral Stack", "Soft Synth Keys" })
    {
        Player player (44100.0, 1);
        const auto steps = stepsAround (player, [&] { player.p.applyPresetState (factoryPresetState (name)); });
        EXPECT_LE (steps.during, steps.allowed()) << name << ": steady steps " << steps.before << " / " << steps.after;
    }
}

TEST (FilterSound, TheDiodeLadderAtTheTopOfItsRangeRingsNoLouderThanInTheMiddleAndNoChordClips)
{
    // Full resonance under a sawtooth; the filter envelope, held at its sustain, pushes the cutoff
    // far past the ceiling of 0.45 of the rate. The middle: a fifth of the rate. The ring is
    // measured by its level (RMS) over the second half of a second.
    for (double rate : { 22050.0, 32000.0, 44100.0, 48000.0 })
    {
        auto render = [rate] (float cutoff, float envelopeCents, const std::vector<int>& notes, int velocity) {
            Player player (rate, 0, 4);
            player.set ("resonance", 100.0f);
            player.set ("cutoff", cutoff);
            player.set ("filterEnvSustain", 1.0f);
            player.set ("filterEnvAmount", envelopeCents);
            auto out = player.play ((int) (rate / block), notes, velocity);
            return std::vector<float> (out.begin() + (std::ptrdiff_t) (out.size() / 2), out.end());
        };
        const auto middle = render ((float) (0.2 * rate), 0.0f, { 48 }, 100);
        const auto top = render (18000.0f, 4800.0f, { 48 }, 100);
        const double level = measure::rms (top.data(), top.size()), middleLevel = measure::rms (middle.data(), middle.size());
        EXPECT_LE (level, 1.2589 * middleLevel) << rate << " Hz: top " << level << ", middle " << middleLevel; // within 2 dB
        const auto chord = render (18000.0f, 4800.0f, { 48, 52, 55, 60, 64, 67 }, 127);
        EXPECT_LT (measure::peak (chord.data(), chord.size()), 1.0) << rate << " Hz";
    }
}
} // namespace
} // namespace tormeldrizzek
