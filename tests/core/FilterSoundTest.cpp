// The voice and output filters through the processor: a resonance or cutoff jump under a held
// sine glides instead of clicking, the warm filter switches without a step by automation, host restore and
// preset recall, and the diode ladder keeps sounding at low rates with its cutoff at the top of
// the range, where it rings no louder than in the middle. The filter envelope still reaches the
// filter at once: a restarted note opens as brightly as a fresh one, and a fast sweep is not late.
#include "support/ProcessorTestSupport.h"
#include "presets/FactoryPresetTable.h"
#include "presets/PresetFile.h"
#include "support/Measure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace tormeldrizzek
{
namespace
{
constexpr int block = 512;

struct Player
{
    explicit Player(double rate, FilterType filterType, int waveform = 0, int blockSize = block) : blockSize(blockSize)
    {
        p.setClassicWaveform(waveform); // a sine by default: its own largest step is small and known
        p.setFilterType(filterType);
        p.prepareToPlay(rate, blockSize);
    }

    void set(const char* id, float value)
    {
        auto* parameter = p.getParameterTree().getParameter(id);
        ASSERT_NE(parameter, nullptr) << id;
        parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
    }

    std::vector<float> play(int blocks, bool noteOn = false)
    {
        return play(blocks, noteOn ? std::vector<int>{ 57 } : std::vector<int>{});
    }

    // Starts the notes at the first sample.
    std::vector<float> play(int blocks, const std::vector<int>& notes, int velocity = 100)
    {
        std::vector<float> out;
        juce::AudioBuffer<float> buffer(2, blockSize);
        for (int b = 0; b < blocks; ++b)
        {
            juce::MidiBuffer midi;
            for (int note : b == 0 ? notes : std::vector<int>{})
                midi.addEvent(juce::MidiMessage::noteOn(1, note, (juce::uint8) velocity), 0);
            p.processBlock(buffer, midi);
            out.insert(out.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + blockSize);
        }
        return out;
    }

    int blockSize;
    testsupport::IsolatedSettings settings;
    TormelDrizzekProcessor p;
};

double largestStep(const std::vector<float>& x)
{
    double largest = 0.0;
    for (std::size_t i = 1; i < x.size(); ++i)
        largest = std::max(largest, (double) std::abs(x[i] - x[i - 1]));
    return largest;
}

// The largest steps of the held note's steady sound before a change, across it, and once the
// sound has settled again.
struct StepsAround
{
    double before, during, after;
    double allowed() const { return 2.0 * std::max(before, after); }
};

template <class Change>
StepsAround stepsAround(Player& player, Change&& change, int settleBlocks = 40)
{
    player.play(40, true);
    StepsAround steps{};
    steps.before = largestStep(player.play(10));
    change();
    steps.during = largestStep(player.play(4));
    player.play(settleBlocks);
    steps.after = largestStep(player.play(10));
    return steps;
}

TEST(FilterSound, AResonanceJumpUnderAHeldSineStepsNoMoreThanTwiceItsOwnLargestStep)
{
    // 220 Hz under each filter, the resonance read once per block; the steady sound before and
    // after the jump sets the sine's own largest step.
    struct Case
    {
        FilterType type;
        float cutoff, from, to;
    };
    const Case cases[] = { { 0, 600.0f, 0.0f, 100.0f },
                           { 0, 600.0f, 100.0f, 0.0f },
                           { 4, 220.0f, 100.0f, 0.0f },
                           { 4, 220.0f, 0.0f, 100.0f },
                           { 2, 300.0f, 0.0f, 100.0f },
                           { 6, 330.0f, 100.0f, 0.0f },
                           // The high-pass far above the tone, whose output is then small.
                           { 4, 3000.0f, 0.0f, 100.0f },
                           { 4, 800.0f, 0.0f, 100.0f },
                           { 4, 3000.0f, 100.0f, 0.0f },
                           { 4, 800.0f, 100.0f, 0.0f } };
    for (const auto& c : cases)
    {
        Player player(48000.0, c.type);
        player.set("cutoff", c.cutoff);
        player.set("resonance", c.from);
        const auto steps = stepsAround(player, [&] { player.set("resonance", c.to); });
        EXPECT_LE(steps.during, steps.allowed()) << "type " << c.type << ", resonance " << c.from << " to " << c.to
                                                 << ": steady steps " << steps.before << " / " << steps.after;
    }
}

TEST(FilterSound, ACutoffJumpUnderAHeldSineStepsNoMoreThanTwiceItsOwnLargestStep)
{
    // The cutoff parameter jumps at a block boundary, up and down, under each filter that a
    // cutoff changes; resonances where a step was heard, and full resonance elsewhere.
    struct Case
    {
        FilterType type;
        float resonance, from, to;
    };
    const Case cases[] = { { 7, 100.0f, 490.0f, 7200.0f }, { 7, 100.0f, 7200.0f, 490.0f },
                           { 0, 50.0f, 490.0f, 7200.0f },  { 0, 100.0f, 300.0f, 3000.0f },
                           { 3, 50.0f, 490.0f, 7200.0f },  { 4, 100.0f, 490.0f, 7200.0f },
                           { 5, 100.0f, 490.0f, 7200.0f }, { 6, 100.0f, 490.0f, 7200.0f },
                           { 0, 50.0f, 7200.0f, 490.0f } };
    for (const auto& c : cases)
    {
        Player player(44100.0, c.type);
        player.set("cutoff", c.from);
        player.set("resonance", c.resonance);
        const auto steps = stepsAround(
            player, [&] { player.set("cutoff", c.to); }, 60);
        EXPECT_LE(steps.during, steps.allowed())
            << "type " << c.type << ", resonance " << c.resonance << ", cutoff " << c.from << " to " << c.to
            << ": steady steps " << steps.before << " / " << steps.after;
    }
}

// The largest second difference: a step in the sound's slope, which a change of coefficients
// under a running filter makes, stands out above a steady tone's own curvature.
double largestCurvature(const std::vector<float>& x)
{
    double largest = 0.0;
    for (std::size_t i = 2; i < x.size(); ++i)
        largest = std::max(largest, (double) std::abs(x[i] - 2.0f * x[i - 1] + x[i - 2]));
    return largest;
}

TEST(FilterSound, AHostRampOfTheCutoffLeavesNoTickAtItsSteps)
{
    // A ramp of 100 steps from 490 Hz to 7.2 kHz, one step per block, under a held sine.
    struct Case
    {
        FilterType type;
        float resonance;
    };
    for (const auto& c : { Case{ 0, 50.0f }, Case{ 7, 100.0f }, Case{ 3, 50.0f }, Case{ 4, 50.0f }, Case{ 2, 50.0f } })
    {
        Player player(44100.0, c.type);
        player.set("cutoff", 490.0f);
        player.set("resonance", c.resonance);
        player.play(40, true);
        const double before = largestCurvature(player.play(10));
        double during = 0.0;
        for (int step = 1; step <= 100; ++step)
        {
            player.set("cutoff", 490.0f * std::pow(7200.0f / 490.0f, (float) step / 100.0f));
            during = std::max(during, largestCurvature(player.play(1)));
        }
        player.play(60);
        const double after = largestCurvature(player.play(10));
        EXPECT_LE(during, 2.0 * std::max(before, after))
            << "type " << c.type << ": steady " << before << " / " << after;
    }
}

TEST(FilterSound, TheDiodeLadderKeepsSoundingAtLowRatesWithItsCutoffAtTheTop)
{
    // A sawtooth, whose partials reach up to where the ladder's fitted coefficients would fail.
    for (double rate : { 22050.0, 32000.0 })
        for (float cutoff : { 12000.0f, 18000.0f })
            for (float resonance : { 90.0f, 100.0f })
            {
                Player player(rate, 0, 4);
                player.set("cutoff", cutoff);
                player.set("resonance", resonance);
                const auto out = player.play((int) (rate / block), true);
                EXPECT_TRUE(measure::allFinite(out.data(), out.size()))
                    << rate << " Hz, cutoff " << cutoff << ", resonance " << resonance;
                // Sounding at its usual level: neither running off nor silenced after a blow-up.
                const double peak = measure::peak(out.data(), out.size());
                EXPECT_GT(peak, 0.01) << rate << " Hz, cutoff " << cutoff << ", resonance " << resonance;
                EXPECT_LT(peak, 1.0) << rate << " Hz, cutoff " << cutoff << ", resonance " << resonance;
            }
}
// The state of the factory preset of this name, as the preset bar recalls it.
juce::ValueTree factoryPresetState(const juce::String& name)
{
    const auto table = FactoryPresetTable::embedded();
    for (int i = 0; i < table.size; ++i)
    {
        int size = 0;
        const char* data = table.getNamedResource(table.names[i], size);
        PresetInfo info;
        juce::String error;
        if (data != nullptr && presetFile::parseXml(juce::String::fromUTF8(data, size), {}, info, error)
            && info.name == name)
            return info.state;
    }
    ADD_FAILURE() << "no factory preset " << name;
    return {};
}

TEST(FilterSound, SwitchingTheWarmFilterUnderAHeldSineStepsNoMoreThanTwiceItsOwnLargestStep)
{
    // 6 is off; 0 and 5 are the lowest and highest cutoffs (3 and 18 kHz).
    struct Case
    {
        int from, to;
    };
    for (const auto& c : { Case{ 6, 0 }, Case{ 6, 3 }, Case{ 6, 5 }, Case{ 0, 6 }, Case{ 0, 5 }, Case{ 5, 0 } })
    {
        Player player(44100.0, 1);
        player.set("warmFilter", (float) c.from);
        const auto steps = stepsAround(player, [&] { player.set("warmFilter", (float) c.to); });
        EXPECT_LE(steps.during, steps.allowed())
            << "automation " << c.from << " to " << c.to << ": steady steps " << steps.before << " / " << steps.after;
    }

    // A host restore whose only change is the warm filter on.
    {
        Player player(44100.0, 1);
        player.set("warmFilter", 0.0f);
        juce::MemoryBlock state;
        player.p.getStateInformation(state);
        player.set("warmFilter", 6.0f);
        const auto steps =
            stepsAround(player, [&] { player.p.setStateInformation(state.getData(), (int) state.getSize()); });
        EXPECT_LE(steps.during, steps.allowed()) << "restore: steady steps " << steps.before << " / " << steps.after;
    }

    // The factory presets that have it on, recalled over the held note: the notes stop, and the
    // switch must not step before they have faded.
    for (const char* name : { "Acid Bass II", "Neutral Stack", "Soft Synth Keys" })
    {
        Player player(44100.0, 1);
        const auto steps = stepsAround(player, [&] { player.p.applyPresetState(factoryPresetState(name)); });
        EXPECT_LE(steps.during, steps.allowed()) << name << ": steady steps " << steps.before << " / " << steps.after;
    }
}

TEST(FilterSound, TheDiodeLadderAtTheTopOfItsRangeRingsNoLouderThanInTheMiddleAndNoChordClips)
{
    // Full resonance under a sawtooth; the filter envelope, held at its sustain, pushes the cutoff
    // far past the ceiling of 0.45 of the rate. The middle: a fifth of the rate. The ring is
    // measured by its level (RMS) over the second half of a second.
    for (double rate : { 22050.0, 32000.0, 44100.0, 48000.0 })
    {
        auto render = [rate](float cutoff, float envelopeCents, const std::vector<int>& notes, int velocity) {
            Player player(rate, 0, 4);
            player.set("resonance", 100.0f);
            player.set("cutoff", cutoff);
            player.set("filterEnvSustain", 1.0f);
            player.set("filterEnvAmount", envelopeCents);
            auto out = player.play((int) (rate / block), notes, velocity);
            return std::vector<float>(out.begin() + (std::ptrdiff_t)(out.size() / 2), out.end());
        };
        const auto middle = render((float) (0.2 * rate), 0.0f, { 48 }, 100);
        const auto top = render(18000.0f, 4800.0f, { 48 }, 100);
        const double level = measure::rms(top.data(), top.size()),
                     middleLevel = measure::rms(middle.data(), middle.size());
        EXPECT_LE(level, 1.2589 * middleLevel)
            << rate << " Hz: top " << level << ", middle " << middleLevel; // within 2 dB
        const auto chord = render(18000.0f, 4800.0f, { 48, 52, 55, 60, 64, 67 }, 127);
        EXPECT_LT(measure::peak(chord.data(), chord.size()), 1.0) << rate << " Hz";
    }
}

// The sound's energy above 1 kHz in [from, from + count): x through a fourth-order Butterworth
// high-pass at 1 kHz, run from the start of x so that the window sees it settled.
double energyAbove1kHz(const std::vector<float>& x, double rate, std::size_t from, std::size_t count)
{
    struct Section
    {
        double b0, b1, b2, a1, a2, x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
        double run(double in)
        {
            const double out = b0 * in + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1, x1 = in, y2 = y1, y1 = out;
            return out;
        }
    };
    auto highPass = [rate](double q) {
        const double w = 2.0 * 3.141592653589793 * 1000.0 / rate, alpha = std::sin(w) / (2.0 * q), a0 = 1.0 + alpha;
        const double c = std::cos(w);
        return Section{ (1.0 + c) / 2.0 / a0, -(1.0 + c) / a0, (1.0 + c) / 2.0 / a0, -2.0 * c / a0,
                        (1.0 - alpha) / a0 };
    };
    Section first = highPass(0.5411961001461970), second = highPass(1.3065629648763766);
    double energy = 0.0;
    for (std::size_t i = 0; i < std::min(x.size(), from + count); ++i)
    {
        const double y = second.run(first.run(x[i]));
        if (i >= from)
            energy += y * y;
    }
    return energy;
}

// The acid-bass patch: a sawtooth through a dark resonant filter that the filter envelope opens
// four octaves at once and closes over 0.12 s.
void setAcidPatch(Player& player)
{
    player.set("cutoff", 200.0f);
    player.set("resonance", 70.0f);
    player.set("filterEnvAmount", 4800.0f);
    player.set("filterEnvAttack", 0.0f);
    player.set("filterEnvDecay", 0.12f);
    player.set("filterEnvSustain", 0.0f);
}

TEST(FilterSound, ARestartedNoteOpensAsBrightlyAsAFreshOne)
{
    // A voice restarted while its filter still sounds, by a second key in Mono while the first is
    // held or by the same key again: its first 5 ms carry as much above 1 kHz as the same key
    // played on a silent instrument (within 3 dB), on the low-pass ladders and the band-pass.
    struct Case
    {
        FilterType type;
        float mono;
        int first, second;
    };
    const Case cases[] = { { 0, 1.0f, 48, 50 }, { 3, 1.0f, 48, 50 }, { 2, 1.0f, 48, 50 },
                           { 0, 0.0f, 48, 48 }, { 3, 0.0f, 48, 48 }, { 2, 0.0f, 48, 48 } };
    const double rate = 48000.0;
    for (const auto& c : cases)
    {
        auto brightness = [&](bool restarted) {
            Player player(rate, c.type, 4, 64);
            player.set("mono", c.mono);
            setAcidPatch(player);
            auto out = restarted ? player.play(375, std::vector<int>{ c.first }) : std::vector<float>{}; // 0.5 s held
            const auto onset = out.size();
            const auto note = player.play(20, std::vector<int>{ c.second });
            out.insert(out.end(), note.begin(), note.end());
            return energyAbove1kHz(out, rate, onset, (std::size_t)(0.005 * rate));
        };
        const double fresh = brightness(false), restarted = brightness(true);
        EXPECT_GE(10.0 * std::log10(restarted / fresh), -3.0)
            << "type " << c.type << ", mono " << c.mono << ": restarted " << restarted << ", fresh " << fresh;
    }
}

TEST(FilterSound, AFastFilterEnvelopeSweepReachesTheFilterThroughTheVoiceSmoothingOnly)
{
    // A pluck at C5 whose filter envelope rises over 1 or 2 ms and falls over 30 ms. The cutoff
    // follows the envelope through the voice's 2 ms smoothing, which peaks where it meets the
    // falling envelope; the sound's brightest millisecond above 1 kHz comes within 2 ms of that
    // peak (the filter's own response, the amplitude attack and the measure's delay).
    struct Case
    {
        FilterType type;
        float attack;
    };
    const Case cases[] = { { 0, 0.001f }, { 0, 0.002f }, { 3, 0.001f }, { 3, 0.002f }, { 2, 0.001f }, { 2, 0.002f } };
    const double rate = 48000.0;
    for (const auto& c : cases)
    {
        Player player(rate, c.type, 4, 64);
        setAcidPatch(player);
        player.set("filterEnvAttack", c.attack);
        player.set("filterEnvDecay", 0.03f);
        const auto out = player.play(30, std::vector<int>{ 72 });

        // The voice's path: a linear rise, a fall to 1e-4 in the decay time, and the one-pole.
        const double coefficient = 1.0 - std::exp(-1.0 / (0.002 * rate));
        const double fall = std::exp(std::log(1.0e-4) / (0.03 * rate));
        double level = 0.0, smoothed = -1.0, highest = 0.0;
        bool rising = true;
        std::size_t smoothedPeak = 0;
        for (std::size_t i = 0; i < (std::size_t)(0.02 * rate); ++i)
        {
            level = rising ? std::min(1.0, level + 1.0 / (c.attack * rate)) : level * fall;
            rising = rising && level < 1.0;
            const double target = 200.0 * std::pow(2.0, 4.0 * level);
            smoothed = smoothed < 0.0 ? target : smoothed + (target - smoothed) * coefficient;
            if (smoothed > highest)
                highest = smoothed, smoothedPeak = i;
        }

        const auto window = (std::size_t)(0.001 * rate);
        std::size_t brightest = 0;
        double most = 0.0;
        for (std::size_t from = 0; from + window <= (std::size_t)(0.02 * rate); from += window / 4)
            if (const double e = energyAbove1kHz(out, rate, from, window); e > most)
                most = e, brightest = from + window / 2;
        EXPECT_LE((double) brightest, (double) smoothedPeak + 0.002 * rate)
            << "type " << c.type << ", attack " << c.attack << ": brightest at " << 1000.0 * brightest / rate
            << " ms, the smoothed cutoff's peak at " << 1000.0 * smoothedPeak / rate << " ms";
    }
}
TEST(FilterSound, ASlowFilterEnvelopeSweepReachesTheFilterWithoutZipper)
{
    // A held sine at C6 under a filter envelope opening 200 Hz to 3.2 kHz over 2 s (two octaves a
    // second). The energy more than 60 Hz away from the tone, relative to the tone, over 0.25 s
    // windows after the onset, worst and median: at most what the filter gave when every step of
    // the voice's cutoff glided, where a cutoff handed over in 1 % steps adds a line spectrum at
    // the step rate.
    struct Case
    {
        FilterType type;
        float resonance;
        double worst, median; // dB
    };
    const Case cases[] = { { 3, 0.0f, -44.8, -47.0 },  { 3, 70.0f, -34.2, -44.2 }, { 0, 0.0f, -46.2, -49.2 },
                           { 0, 70.0f, -37.9, -44.7 }, { 2, 70.0f, -30.9, -42.3 }, { 4, 70.0f, -38.8, -50.1 },
                           { 6, 70.0f, -38.4, -50.9 }, { 5, 70.0f, -30.0, -51.5 } };
    const double rate = 48000.0, tone = 440.0 * std::pow(2.0, 15.0 / 12.0);
    for (const auto& c : cases)
    {
        Player player(rate, c.type);
        player.set("attack", 0.0f);
        player.set("sustain", 1.0f);
        player.set("cutoff", 200.0f);
        player.set("resonance", c.resonance);
        player.set("filterEnvAmount", 4800.0f);
        player.set("filterEnvAttack", 2.0f);
        player.set("filterEnvSustain", 1.0f);
        const auto out = player.play((int) (2.0 * rate / block) + 1, std::vector<int>{ 84 });
        const auto window = (std::size_t)(0.25 * rate);
        std::vector<double> figures;
        for (std::size_t from = window; from + window <= (std::size_t)(2.0 * rate); from += window)
        {
            const auto split = measure::energyAroundTone(out.data() + from, window, rate, tone, 60.0);
            figures.push_back(10.0 * std::log10(split.far / split.near));
        }
        std::sort(figures.begin(), figures.end());
        const double median = 0.5 * (figures[(figures.size() - 1) / 2] + figures[figures.size() / 2]);
        EXPECT_LE(figures.back(), c.worst) << "type " << c.type << ", resonance " << c.resonance;
        EXPECT_LE(median, c.median) << "type " << c.type << ", resonance " << c.resonance;
    }
}
} // namespace
} // namespace tormeldrizzek

namespace tormeldrizzek
{
namespace
{
// A held 220 Hz sine under a filter setting that the host moves along a straight line, read once
// per block of blockSize samples: 0.5 s at the line's start, then 1.5 s along it.
std::vector<float> playAutomatedLine(int blockSize, FilterType type, const char* id, float from, float to,
                                     const std::vector<std::pair<const char*, float>>& fixed)
{
    const double rate = 48000.0;
    Player player(rate, type, 0, blockSize);
    player.set("attack", 0.0f);
    player.set("sustain", 1.0f);
    player.set("filterEnvAttack", 0.0f);
    player.set("filterEnvSustain", 1.0f);
    for (const auto& [name, value] : fixed)
        player.set(name, value);
    player.set(id, from);
    const int rest = (int) (0.5 * rate) / blockSize, moving = (int) (1.5 * rate) / blockSize;
    auto out = player.play(rest, true);
    for (int b = 0; b < moving; ++b)
    {
        const float t = (float) b / (float) moving;
        player.set(id, from * std::pow(to / from, t));
        const auto piece = player.play(1);
        out.insert(out.end(), piece.begin(), piece.end());
    }
    return out;
}

// The strongest line at the first three multiples of the block rate either side of the tone,
// relative to the tone, over 1 s from 0.25 s into the line (dB).
double blockRateSidebands(const std::vector<float>& out, int blockSize)
{
    const double rate = 48000.0, tone = 220.0, blockRate = rate / blockSize;
    const float* from = out.data() + (std::size_t)(0.75 * rate);
    const auto count = (std::size_t) rate;
    const double toneLevel = measure::amplitudeAt(from, count, rate, tone);
    double strongest = 0.0;
    for (int k = 1; k <= 3; ++k)
        for (const double hz : { tone - k * blockRate, tone + k * blockRate })
            if (hz > 20.0)
                strongest = std::max(strongest, measure::amplitudeAt(from, count, rate, hz));
    return measure::toDb(strongest / toneLevel);
}

TEST(FilterSound, AHostLineReadOncePerBlockReachesTheFilterAsALine)
{
    // Each setting moves along the same line read once per 512-sample block and once per 8
    // samples; the block-rate sidebands of the first stay at or under -60 dB of the tone.
    struct Case
    {
        FilterType type;
        const char* id;
        float from, to;
        std::vector<std::pair<const char*, float>> fixed;
    };
    const std::vector<Case> cases = {
        { 3, "cutoff", 110.0f, 880.0f, { { "resonance", 50.0f }, { "filterEnvAmount", 0.0f } } },
        { 0, "cutoff", 110.0f, 880.0f, { { "resonance", 50.0f }, { "filterEnvAmount", 0.0f } } },
        { 2, "cutoff", 110.0f, 880.0f, { { "resonance", 50.0f }, { "filterEnvAmount", 0.0f } } },
        { 3, "resonance", 1.0f, 100.0f, { { "cutoff", 300.0f }, { "filterEnvAmount", 0.0f } } },
        { 2, "resonance", 1.0f, 100.0f, { { "cutoff", 300.0f }, { "filterEnvAmount", 0.0f } } },
        { 3, "filterEnvAmount", 100.0f, 3600.0f, { { "cutoff", 100.0f }, { "resonance", 50.0f } } },
    };
    for (const auto& c : cases)
    {
        const double line = blockRateSidebands(playAutomatedLine(block, c.type, c.id, c.from, c.to, c.fixed), block);
        const double reference = blockRateSidebands(playAutomatedLine(8, c.type, c.id, c.from, c.to, c.fixed), block);
        EXPECT_LE(line, -60.0) << "type " << c.type << ", " << c.id << ": reference fed every 8 samples " << reference
                               << " dB";
    }
}
} // namespace
} // namespace tormeldrizzek
