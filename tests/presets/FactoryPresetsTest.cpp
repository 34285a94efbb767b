// The factory presets as embedded in the plug-in: every one is listed under its name and bank,
// loads and applies without a diagnostic line, keeps the built-in tuning and sounds on a
// middle-C chord without clipping, with levels that sit together, and at full velocity leaves
// headroom on every key and chord where it is played and clips on no key.
#include "support/ProcessorTestSupport.h"
#include "base/PluginState.h"
#include "support/ClickMeasure.h"
#include "support/FactoryPresetPlay.h"
#include "support/Measure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

using namespace tormeldrizzek;
using namespace tormeldrizzek::testsupport;

namespace
{
constexpr double sampleRate = playRate;
constexpr int blockSize = playBlock;

struct FactoryRow
{
    const char* name;
    const char* bank;
    const char* resource;
};

// The factory presets in catalogue order: Init first, then the banks in order.
const FactoryRow factoryRows[] = {
    { "Init", "", "Init_xml" },
    { "Boom", "1 Sub Bass", "Boom_xml" },
    { "Major Sub", "1 Sub Bass", "Major_Sub_xml" },
    { "Pure Sine Sub", "1 Sub Bass", "Pure_Sine_Sub_xml" },
    { "Round Sub", "1 Sub Bass", "Round_Sub_xml" },
    { "Sine Kick", "1 Sub Bass", "Sine_Kick_xml" },
    { "Acid Bass I", "2 Bass", "Acid_Bass_I_xml" },
    { "Acid Bass II", "2 Bass", "Acid_Bass_II_xml" },
    { "Ana Bass I", "2 Bass", "Ana_Bass_I_xml" },
    { "Ana Bass II", "2 Bass", "Ana_Bass_II_xml" },
    { "Gabber", "2 Bass", "Gabber_xml" },
    { "Inharmonic Bass", "2 Bass", "Inharmonic_Bass_xml" },
    { "Square Bassline", "2 Bass", "Square_Bassline_xml" },
    { "Neutral Stack", "3 Pad", "Neutral_Stack_xml" },
    { "Resonant Pad", "3 Pad", "Resonant_Pad_xml" },
    { "Slow Sweep", "3 Pad", "Slow_Sweep_xml" },
    { "Kalimba", "4 Keys", "Kalimba_xml" },
    { "Plucked String", "4 Keys", "Plucked_String_xml" },
    { "Soft Synth Keys", "4 Keys", "Soft_Synth_Keys_xml" },
    { "Bright Lead", "5 Lead", "Bright_Lead_xml" },
    { "Drizzek Lead", "5 Lead", "Drizzek_Lead_xml" },
    { "Xiaoluo", "6 SFX", "Xiaoluo_xml" },
    { "Yeah", "6 SFX", "Yeah_xml" },
};

// Plays the middle-C triad at `velocity` for `heldSeconds`, then lets it ring for
// `releaseSeconds`; returns the left channel (the voices are summed into both alike).
std::vector<float> renderTriad(TormelDrizzekProcessor& processor, double heldSeconds, double releaseSeconds,
                               int velocity = 100)
{
    std::vector<NoteEvent> events;
    for (const int note : { 60, 64, 67 })
        events.push_back({ 0.0, note, velocity });
    for (const int note : { 60, 64, 67 })
        events.push_back({ heldSeconds, note, 0 });
    return renderEvents(processor, events, heldSeconds + releaseSeconds);
}

// The loudest stretch of `windowSeconds` (stepped by a quarter window): how loud a sound gets,
// whether it holds, swells or strikes and decays.
double loudestWindowRms(const std::vector<float>& x, double windowSeconds)
{
    const auto w = (size_t) (windowSeconds * sampleRate);
    double loudest = 0.0;
    for (size_t start = 0; start + w <= x.size(); start += w / 4)
        loudest = std::max(loudest, measure::rms(x.data() + start, w));
    return loudest;
}

// Prepares the processor, loads and applies a factory preset and plays a fifth of a second of
// silence: what follows is the preset once settled, not the output gain still ramping from the
// previous state's.
bool loadSettled(TormelDrizzekProcessor& processor, const PresetManager::Entry& entry, juce::String& error)
{
    processor.prepareToPlay(sampleRate, blockSize);
    PresetInfo info;
    if (!processor.getPresetManager().loadPreset(entry, info, error))
        return false;
    processor.applyPresetState(info.state);
    juce::AudioBuffer<float> silence(2, blockSize);
    for (int b = 0; b < (int) (0.2 * sampleRate) / blockSize; ++b)
    {
        juce::MidiBuffer none;
        processor.processBlock(silence, none);
    }
    return true;
}

// The factory entries of a fresh catalogue, in list order.
std::vector<PresetManager::Entry> factoryEntries(PresetManager& manager)
{
    manager.rescan();
    std::vector<PresetManager::Entry> entries;
    for (int i = 0; i < manager.getNumPresets(); ++i)
        if (auto entry = manager.getPreset(i); entry && entry->kind == PresetManager::Kind::factory)
            entries.push_back(*entry);
    return entries;
}
} // namespace

class FactoryPresets : public ProcessorFixture<>
{
};

TEST_F(FactoryPresets, CatalogueListsEveryFactoryPresetUnderItsBank)
{
    TormelDrizzekProcessor processor;
    const auto entries = factoryEntries(processor.getPresetManager());
    ASSERT_EQ(entries.size(), std::size(factoryRows));
    for (size_t i = 0; i < entries.size(); ++i)
    {
        SCOPED_TRACE(factoryRows[i].name);
        EXPECT_EQ(entries[i].name, factoryRows[i].name);
        EXPECT_EQ(entries[i].bank, factoryRows[i].bank);
        EXPECT_EQ(entries[i].resource, factoryRows[i].resource);
    }
}

TEST_F(FactoryPresets, EachLoadsAppliesAndPlaysAChordWithoutClipping)
{
    TormelDrizzekProcessor reference;
    const auto entries = factoryEntries(reference.getPresetManager());
    ASSERT_FALSE(entries.empty());
    for (const auto& entry : entries)
    {
        SCOPED_TRACE(entry.name.toStdString());
        TormelDrizzekProcessor processor;
        processor.prepareToPlay(sampleRate, blockSize);

        StderrCapture capture;
        PresetInfo info;
        juce::String error;
        ASSERT_TRUE(processor.getPresetManager().loadPreset(entry, info, error)) << error;
        EXPECT_EQ(info.name, entry.name);
        EXPECT_EQ(info.version, 1);
        processor.applyPresetState(info.state);
        const auto samples = renderTriad(processor, 1.5, 1.0);
        EXPECT_EQ(capture.finish(), "");

        ASSERT_TRUE(measure::allFinite(samples.data(), samples.size()));
        // Non-silent: the held chord's first half second reads above -60 dBFS.
        EXPECT_GT(measure::rms(samples.data(), (size_t) (0.5 * sampleRate)), 1.0e-3);
        // No clipping: every sample stays below full scale.
        EXPECT_LT(measure::peak(samples.data(), samples.size()), 1.0);
    }
}

// At full velocity a middle-C triad leaves at least 1 dB of headroom on every preset, and no
// preset is more than 12 dB quieter than the loudest: neither while the triad is held (1.5 s)
// nor over its loudest 400 ms, the span of a momentary loudness reading, so that a struck sound
// and a held one are judged alike. Every strike of the triad keeps the headroom.
TEST_F(FactoryPresets, FullVelocityTriadLeavesHeadroomAndLevelsSitWithinTwelveDecibels)
{
    TormelDrizzekProcessor reference;
    const auto entries = factoryEntries(reference.getPresetManager());
    ASSERT_FALSE(entries.empty());
    const double heldSeconds = 1.5;
    std::vector<std::pair<double, juce::String>> heldLevels, loudestLevels;
    for (const auto& entry : entries)
    {
        SCOPED_TRACE(entry.name.toStdString());
        // A pluck's noise burst and a drift's phase start anew with every note, so one strike
        // can sit a dB or more from the next: a preset's level is the mean of a few strikes.
        const int strikes = 3;
        double held = 0.0, loudestWindow = 0.0;
        for (int strike = 0; strike < strikes; ++strike)
        {
            TormelDrizzekProcessor processor;
            juce::String error;
            ASSERT_TRUE(loadSettled(processor, entry, error)) << error;
            const auto samples = renderTriad(processor, heldSeconds, 1.0, 127);
            ASSERT_TRUE(measure::allFinite(samples.data(), samples.size()));

            EXPECT_LE(measure::toDb(measure::peak(samples.data(), samples.size())), -1.0);
            held += measure::toDb(measure::rms(samples.data(), (size_t) (heldSeconds * sampleRate))) / strikes;
            loudestWindow += measure::toDb(loudestWindowRms(samples, 0.4)) / strikes;
        }
        heldLevels.emplace_back(held, entry.name);
        loudestLevels.emplace_back(loudestWindow, entry.name);
    }
    for (const auto* levels : { &heldLevels, &loudestLevels })
    {
        const auto [quietest, loudest] = std::minmax_element(levels->begin(), levels->end());
        EXPECT_LE(loudest->first - quietest->first, 12.0) << loudest->second << " at " << loudest->first << " dB, "
                                                          << quietest->second << " at " << quietest->first << " dB";
    }
}

// Every factory preset is one kind of sound (bass, lead, pluck, pad or kick), which says where
// it is played.
TEST_F(FactoryPresets, EachIsAKindOfSoundWithAPlayingRange)
{
    TormelDrizzekProcessor reference;
    const auto entries = factoryEntries(reference.getPresetManager());
    ASSERT_EQ(entries.size(), std::size(factoryPresetKinds));
    for (const auto& entry : entries)
        EXPECT_TRUE(factoryPresetKind(entry.name).has_value()) << entry.name;
}

// At full velocity, every single key and every four-note chord within a preset's playing range
// peaks at or under -1 dBFS, and no single key from C1 to C8 reaches full scale: a preset is as
// loud as it may be where it is played, and its far keys still do not clip. Every key and chord
// root is played, so the loudest (a resonance that the filter envelope sweeps onto a high key's
// fundamental, a low key's crowded partials, a chord whose harmonics line up) is among them.
class FactoryPresetLevels : public ProcessorFixture<::testing::TestWithParam<FactoryPresetKind>>
{
protected:
    // The loudest sample of `notes` struck together at full velocity on a fresh instance.
    double peakDb(const PresetManager::Entry& entry, const std::vector<int>& notes)
    {
        TormelDrizzekProcessor processor;
        juce::String error;
        if (!loadSettled(processor, entry, error))
        {
            ADD_FAILURE() << error;
            return 0.0;
        }
        const auto samples = renderHeldAtFullVelocity(processor, notes);
        return measure::toDb(measure::peak(samples.data(), samples.size()));
    }
};

TEST_P(FactoryPresetLevels, KeysAndChordsInItsRangeLeaveOneDecibelAndNoKeyReachesFullScale)
{
    const auto [name, kind] = GetParam();
    TormelDrizzekProcessor reference;
    std::optional<PresetManager::Entry> entry;
    for (const auto& e : factoryEntries(reference.getPresetManager()))
        if (e.name == name)
            entry = e;
    ASSERT_TRUE(entry.has_value()) << name;
    const auto range = playingRange(kind);
    for (int key = wholeKeyboard.lowest; key <= wholeKeyboard.highest; ++key)
    {
        const bool inRange = key >= range.lowest && key <= range.highest;
        EXPECT_LE(peakDb(*entry, { key }), inRange ? -1.0 : 0.0)
            << juce::MidiMessage::getMidiNoteName(key, true, true, 4) << (inRange ? " in" : " outside") << " its range";
    }
    for (const int root : chordRoots(range))
        EXPECT_LE(peakDb(*entry, chordOn(root)), -1.0)
            << "the chord on " << juce::MidiMessage::getMidiNoteName(root, true, true, 4);
}

// Acid Bass II, the square-wave variant with the harder resonance, stands about 3 dB over Acid
// Bass I on the line both are played on (C1-C3), by loudness over the phrase: levelling its top
// keys must not sink it where it is played.
TEST_F(FactoryPresets, AcidBassIIStandsOverAcidBassIWhereBothArePlayed)
{
    TormelDrizzekProcessor reference;
    std::vector<std::pair<juce::String, double>> loudness;
    for (const auto& entry : factoryEntries(reference.getPresetManager()))
    {
        if (entry.name != "Acid Bass I" && entry.name != "Acid Bass II")
            continue;
        TormelDrizzekProcessor processor;
        juce::String error;
        ASSERT_TRUE(loadSettled(processor, entry, error)) << error;
        const auto samples = renderLine(processor, { 24, 48 });
        loudness.emplace_back(entry.name, measure::toDb(measure::rms(samples.data(), samples.size())));
    }
    ASSERT_EQ(loudness.size(), 2u);
    const auto [first, second] = std::minmax(loudness[0], loudness[1]); // "Acid Bass I" sorts first
    EXPECT_GE(second.second - first.second, 2.5)
        << first.first << " " << first.second << " dB, " << second.first << " " << second.second << " dB";
}

namespace tormeldrizzek::testsupport
{
// Names a case by its preset in gtest's messages.
void PrintTo(const FactoryPresetKind& preset, std::ostream* out)
{
    *out << preset.name << " (" << kindName(preset.kind) << ")";
}
} // namespace tormeldrizzek::testsupport

INSTANTIATE_TEST_SUITE_P(Factory, FactoryPresetLevels, ::testing::ValuesIn(factoryPresetKinds), [](const auto& info) {
    return juce::String(info.param.name).removeCharacters(" ").toStdString();
});

// A note starts by rising, not with a jump: the largest step of the note's first 2 ms stays
// within twice the largest step the sound makes on its own over the next 50 ms. Two start with a
// strike on purpose: Sine Kick's click is the beater, and Plucked String starts with the random
// burst of its pluck, whose steps reach twice the string's on some notes.
TEST_F(FactoryPresets, NotesStartByRisingNotWithAJump)
{
    TormelDrizzekProcessor reference;
    const auto entries = factoryEntries(reference.getPresetManager());
    ASSERT_FALSE(entries.empty());
    const int onset = (int) (0.002 * sampleRate);
    const int after = (int) (0.05 * sampleRate);
    for (const auto& entry : entries)
    {
        if (entry.name == "Sine Kick" || entry.name == "Plucked String")
            continue;
        SCOPED_TRACE(entry.name.toStdString());
        TormelDrizzekProcessor processor;
        juce::String error;
        ASSERT_TRUE(loadSettled(processor, entry, error)) << error;
        juce::AudioBuffer<float> buffer(2, blockSize);
        std::vector<float> out;
        for (int b = 0; b * blockSize < onset + after + 1; ++b)
        {
            juce::MidiBuffer midi;
            if (b == 0)
                midi.addEvent(juce::MidiMessage::noteOn(1, 60, (juce::uint8) 100), 0);
            processor.processBlock(buffer, midi);
            out.insert(out.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + blockSize);
        }
        // The sample before the note is silence: the first step is from 0.
        out.insert(out.begin(), 0.0f);
        const double start = measure::largestStep(out.data(), (size_t) onset + 1);
        const double own = measure::largestStep(out.data() + onset, (size_t) after);
        ASSERT_GT(own, 0.0);
        EXPECT_LE(start, 2.0 * own) << "onset step " << start << ", the sound's own " << own;
    }
}

TEST_F(FactoryPresets, EachRestoresItsWholeStateAndTheBuiltInTuning)
{
    TormelDrizzekProcessor reference;
    const auto builtInTuning = reference.capturePresetState().getChildWithName(tuningStateId).createCopy();
    ASSERT_TRUE(builtInTuning.isValid());

    const auto entries = factoryEntries(reference.getPresetManager());
    for (const auto& entry : entries)
    {
        SCOPED_TRACE(entry.name.toStdString());
        PresetInfo info;
        juce::String error;
        ASSERT_TRUE(reference.getPresetManager().loadPreset(entry, info, error)) << error;
        EXPECT_TRUE(info.state.getChildWithName(tuningStateId).isEquivalentTo(builtInTuning));

        // Applying and capturing again gives the stored state back: nothing in a preset is
        // lost or changed on the way in.
        TormelDrizzekProcessor processor;
        processor.applyPresetState(info.state);
        EXPECT_TRUE(processor.capturePresetState().isEquivalentTo(info.state))
            << processor.capturePresetState().toXmlString() << "\n"
            << info.state.toXmlString();
        EXPECT_DOUBLE_EQ(processor.getTuningManager().frequencyForNote(60), 261.6255653005986);
    }
}

TEST_F(FactoryPresets, KalimbaPlaysItsStoredAnalysisWithoutAnalysingAgain)
{
    TormelDrizzekProcessor processor;
    processor.prepareToPlay(sampleRate, blockSize);
    std::optional<PresetManager::Entry> kalimba;
    for (const auto& entry : factoryEntries(processor.getPresetManager()))
        if (entry.name == "Kalimba")
            kalimba = entry;
    ASSERT_TRUE(kalimba.has_value());
    PresetInfo info;
    juce::String error;
    ASSERT_TRUE(processor.getPresetManager().loadPreset(*kalimba, info, error)) << error;
    processor.applyPresetState(info.state);
    EXPECT_EQ(processor.getOscillatorType(), OscillatorType::resynthesis);
    const auto status = processor.getResynthesisStatus();
    EXPECT_EQ(status.state, ResynthesisState::ready); // ready at once: the stored form is decoded, never re-analysed
    EXPECT_TRUE(status.hasAnalysis);
    EXPECT_TRUE(status.sourcePath.isEmpty());

    // One note at the sample's own root (C5) plays its fundamental.
    juce::AudioBuffer<float> buffer(2, blockSize);
    std::vector<float> out;
    for (int b = 0; b < 40; ++b)
    {
        juce::MidiBuffer midi;
        if (b == 0)
            midi.addEvent(juce::MidiMessage::noteOn(1, 72, (juce::uint8) 100), 0);
        processor.processBlock(buffer, midi);
        out.insert(out.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + blockSize);
    }
    EXPECT_GT(measure::rms(out.data(), out.size()), 1.0e-3);
    const double f = measure::peakFrequency(out.data() + 512, 8192, sampleRate, 400.0, 700.0);
    EXPECT_NEAR(1200.0 * std::log2(f / 523.2511306011972), 0.0, 15.0) << f;
}
