// Changes that replace what a sounding voice plays through (model, waveform, quality, filter, a
// whole restored state) or end voices at once (all sound off, panic, a switch to mono) must not
// click: under a held note no sample steps further than twice the sound's own largest step.
#include "support/ProcessorTestSupport.h"

#include "base/PluginState.h"
#include "support/ClickMeasure.h"
#include "support/Measure.h"

#include <functional>

using namespace tormeldrizzek;
using namespace tormeldrizzek::testsupport;

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 128;

int samplesFor(double seconds)
{
    return (int) std::lround(seconds * rate);
}

void setParameter(TormelDrizzekProcessor& p, const char* id, float value)
{
    auto* parameter = p.getParameterTree().getParameter(id);
    ASSERT_NE(parameter, nullptr) << id;
    parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
}

// A prepared processor playing the Classic model through no filter, its output kept.
struct Player
{
    explicit Player(int waveform = 0)
    {
        p.setClassicWaveform(waveform);
        p.setFilterType(1); // bypass
        p.prepareToPlay(rate, block);
    }

    void render(const juce::MidiBuffer& midi = {})
    {
        auto events = midi;
        p.processBlock(buffer, events);
        out.insert(out.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + block);
    }

    void renderSeconds(double seconds)
    {
        for (int done = 0; done < samplesFor(seconds); done += block)
            render();
    }

    void play(std::initializer_list<int> notes)
    {
        juce::MidiBuffer midi;
        for (int note : notes)
            midi.addEvent(juce::MidiMessage::noteOn(1, note, (juce::uint8) 127), 0);
        render(midi);
    }

    TormelDrizzekProcessor p;
    juce::AudioBuffer<float> buffer{ 2, block };
    std::vector<float> out;
};

juce::MidiBuffer controller(int number)
{
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::controllerEvent(1, number, 0), block / 2);
    return midi;
}

// The state of a processor that differs from the player's in model, waveform and cutoff.
juce::MemoryBlock otherState()
{
    TormelDrizzekProcessor other;
    other.setOscillatorType(OscillatorType::geometric);
    other.setClassicWaveform(2);
    other.setFilterType(1);
    setParameter(other, "cutoff", 5000.0f);
    juce::MemoryBlock state;
    other.getStateInformation(state);
    return state;
}

struct Change
{
    const char* name;
    int waveform;
    std::function<void(Player&)> apply;
    std::function<void(const Player&)> check;
};
} // namespace

class StructuralChange : public ProcessorFixture<>
{
};

TEST_F(StructuralChange, NoChangeUnderAHeldNoteClicks)
{
    const auto state = otherState();
    const std::vector<Change> changes{
        { "oscillator type", 0, [](Player& x) { x.p.setOscillatorType(OscillatorType::geometric); },
          [](const Player& x) { EXPECT_EQ(x.p.getVoiceManager().getOscillatorType(), OscillatorType::geometric); } },
        { "split string", 0, [](Player& x) { x.p.setOscillatorType(OscillatorType::splitString); },
          [](const Player& x) { EXPECT_EQ(x.p.getVoiceManager().getOscillatorType(), OscillatorType::splitString); } },
        { "classic waveform", 0, [](Player& x) { x.p.setClassicWaveform(2); }, {} },
        { "quality", 2, [](Player& x) { x.p.setQuality(64); }, {} },
        { "filter type", 0, [](Player& x) { x.p.setFilterType(0); },
          [](const Player& x) { EXPECT_EQ(x.p.getVoiceManager().getFilterType(), 0); } },
        { "host state restore", 0,
          [&state](Player& x) { x.p.setStateInformation(state.getData(), (int) state.getSize()); },
          [](const Player& x) { EXPECT_EQ(x.p.getVoiceManager().getOscillatorType(), OscillatorType::geometric); } },
        { "all notes off", 0, [](Player& x) { x.render(controller(123)); },
          [](const Player& x) { EXPECT_EQ(x.p.getVoiceManager().getNumActiveVoices(), 0); } },
        { "all sound off", 0, [](Player& x) { x.render(controller(120)); },
          [](const Player& x) { EXPECT_EQ(x.p.getVoiceManager().getNumActiveVoices(), 0); } },
        { "panic", 0, [](Player& x) { x.p.allNotesOffRequested = true; },
          [](const Player& x) { EXPECT_EQ(x.p.getVoiceManager().getNumActiveVoices(), 0); } },
        { "poly to mono", 0, [](Player& x) { setParameter(x.p, "mono", 1.0f); },
          [](const Player& x) { EXPECT_EQ(x.p.getVoiceManager().getNumActiveVoices(), 1); } },
    };
    for (const auto& change : changes)
    {
        SCOPED_TRACE(change.name);
        auto start = [&change](Player& x) {
            setParameter(x.p, "release", 0.3f);
            x.play({ 57, 64, 69 });
        };
        Player x(change.waveform);
        start(x);
        x.renderSeconds(0.2);
        const size_t before = x.out.size();
        change.apply(x);
        x.renderSeconds(0.6);
        if (change.check)
            change.check(x);

        // The sound's own steps: the held chord before the change, and the chord played afresh
        // after the same change (a Split String pluck, say, steps further than the sine chord).
        Player after(change.waveform);
        change.apply(after);
        after.render();
        start(after);
        after.renderSeconds(0.6);
        const size_t steady = (size_t) samplesFor(0.1);
        const double own = std::max(measure::largestStep(x.out.data() + steady, before - steady),
                                    measure::largestStep(after.out.data(), after.out.size()));
        ASSERT_GT(own, 1e-3);
        EXPECT_LE(measure::largestStep(x.out.data() + steady, x.out.size() - steady), 2.0 * own);
    }
}

// Changes take effect while the voices are silent: the output has a short gap (about 5 ms out,
// 5 ms in) around a type change under a note, and none when nothing sounds.
TEST_F(StructuralChange, TheChangeWaitsForTheSilentPointOnlyWhileVoicesSound)
{
    Player x;
    x.p.setOscillatorType(OscillatorType::geometric);
    x.render();
    EXPECT_EQ(x.p.getVoiceManager().getOscillatorType(), OscillatorType::geometric); // at once
    EXPECT_EQ(x.p.getChangeFadeState(), StructuralChangeFade::State::idle);

    x.play({ 69 });
    x.renderSeconds(0.1);
    x.p.setOscillatorType(OscillatorType::classic);
    x.render();
    EXPECT_EQ(x.p.getVoiceManager().getOscillatorType(), OscillatorType::geometric); // fading out
    EXPECT_EQ(x.p.getChangeFadeState(), StructuralChangeFade::State::fadingOut);
    x.renderSeconds(0.005);
    EXPECT_EQ(x.p.getVoiceManager().getOscillatorType(), OscillatorType::classic);
    x.renderSeconds(0.01);
    EXPECT_EQ(x.p.getChangeFadeState(), StructuralChangeFade::State::idle);
    EXPECT_EQ(x.p.getVoiceManager().getNumActiveVoices(), 1); // the note still holds
}

// The held note starts again on the new model after the fade: switching to Split String plucks
// the string at the note's pitch instead of leaving the voice silent.
TEST_F(StructuralChange, AHeldNoteRestartsOnTheNewModel)
{
    for (const auto type : { OscillatorType::splitString, OscillatorType::geometric, OscillatorType::modulation })
    {
        SCOPED_TRACE((int) type);
        Player x;
        x.play({ 69 });
        x.renderSeconds(0.2);
        x.p.setOscillatorType(type);
        const size_t from = x.out.size() + (size_t) samplesFor(0.03);
        x.renderSeconds(0.3);
        ASSERT_EQ(x.p.getVoiceManager().getOscillatorType(), type);
        const size_t count = (size_t) samplesFor(0.2);
        EXPECT_GT(measure::rms(x.out.data() + from, count), 1e-3);
        const double f = measure::peakFrequency(x.out.data() + from, count, rate, 300.0, 600.0);
        EXPECT_NEAR(1200.0 * std::log2(f / 440.0), 0.0, 40.0) << f;
    }
}

// All notes off releases like note-offs: release envelopes run, and the sustain pedal keeps
// holding what it holds until it is lifted.
TEST_F(StructuralChange, AllNotesOffReleasesAndThePedalKeepsHolding)
{
    Player x;
    setParameter(x.p, "release", 0.2f);
    juce::MidiBuffer pedal;
    pedal.addEvent(juce::MidiMessage::controllerEvent(1, 64, 127), 0);
    x.render(pedal);
    x.play({ 69 });
    x.renderSeconds(0.1);
    x.render(controller(123));
    x.renderSeconds(0.3);
    const double held = measure::rms(x.out.data() + x.out.size() - (size_t) samplesFor(0.1), (size_t) samplesFor(0.1));
    EXPECT_GT(held, 0.01); // still at the sustain level

    juce::MidiBuffer lift;
    lift.addEvent(juce::MidiMessage::controllerEvent(1, 64, 0), 0);
    x.render(lift);
    const size_t released = x.out.size();
    x.renderSeconds(0.1);
    // Halfway into a 0.2 s release the level has fallen, but not to silence.
    const double mid = measure::rms(x.out.data() + released + (size_t) samplesFor(0.05), (size_t) samplesFor(0.05));
    EXPECT_LT(mid, held);
    EXPECT_GT(mid, 0.01 * held);
    x.renderSeconds(0.5);
    EXPECT_EQ(x.p.getVoiceManager().getNumActiveVoices(), 0);
}

// Under a held note a change falls silent only for the moment of the swap, whatever the host's
// block size: the longest stretch of near silence (under -60 dB of the held level) after the
// change stays within the fade's own 5 ms, at 44.1 kHz from 64- to 4096-sample blocks.
TEST_F(StructuralChange, TheSilenceAroundAChangeIsNoLongerThanTheFadeAtEveryBlockSize)
{
    constexpr double hostRate = 44100.0;
    const int fade = (int) std::ceil(0.005 * hostRate);
    const struct
    {
        const char* name;
        int waveform;
        std::function<void(TormelDrizzekProcessor&)> apply;
    } changes[] = {
        { "oscillator type", 0, [](TormelDrizzekProcessor& p) { p.setOscillatorType(OscillatorType::geometric); } },
        { "classic waveform", 0, [](TormelDrizzekProcessor& p) { p.setClassicWaveform(2); } },
        { "quality", 2, [](TormelDrizzekProcessor& p) { p.setQuality(64); } },
        { "filter type", 0, [](TormelDrizzekProcessor& p) { p.setFilterType(0); } },
    };
    for (const auto& change : changes)
        for (const int blockSize : { 64, 128, 256, 512, 1024, 2048, 4096 })
        {
            SCOPED_TRACE(juce::String(change.name) + ", " + juce::String(blockSize) + "-sample blocks");
            TormelDrizzekProcessor p;
            p.setClassicWaveform(change.waveform);
            p.setFilterType(1); // bypass
            p.prepareToPlay(hostRate, blockSize);
            juce::AudioBuffer<float> buffer(2, blockSize);
            std::vector<float> out;
            auto render = [&](double seconds, juce::MidiBuffer midi = {}) {
                for (int done = 0; done < (int) (seconds * hostRate); done += blockSize)
                {
                    p.processBlock(buffer, midi);
                    midi.clear();
                    out.insert(out.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + blockSize);
                }
            };
            juce::MidiBuffer note;
            note.addEvent(juce::MidiMessage::noteOn(1, 69, (juce::uint8) 127), 0);
            render(0.3, note);
            const size_t before = out.size();
            const double held = measure::peak(out.data() + before - (size_t) fade * 4, (size_t) fade * 4);
            ASSERT_GT(held, 1e-2);

            change.apply(p);
            render(0.3 + 2.0 * blockSize / hostRate);
            int gap = 0, run = 0;
            for (size_t i = before; i < out.size(); ++i)
            {
                run = std::abs(out[i]) <= 1e-3 * held ? run + 1 : 0;
                gap = std::max(gap, run);
            }
            EXPECT_LE(gap, fade) << "silent for " << gap << " samples (" << 1000.0 * gap / hostRate << " ms)";
            // The note sounds on after the change.
            EXPECT_GT(measure::rms(out.data() + out.size() - (size_t) fade * 4, (size_t) fade * 4), 0.1 * held);
        }
}
