// Every oscillator model through every filter, chosen as a state would choose them, plays at the
// played pitch; parameter automation during a note moves smoothly.
#include "support/ProcessorTestSupport.h"

#include "support/Measure.h"

using namespace tormeldrizzek;
using namespace tormeldrizzek::testsupport;

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;

std::vector<float> play(TormelDrizzekProcessor& p, int note, double seconds, int velocity = 110)
{
    p.prepareToPlay(rate, block);
    const int total = (int) (seconds * rate);
    std::vector<float> out((size_t) total);
    juce::AudioBuffer<float> buffer(2, block);
    for (int pos = 0; pos < total; pos += block)
    {
        juce::MidiBuffer midi;
        if (pos == 0)
            midi.addEvent(juce::MidiMessage::noteOn(1, note, (juce::uint8) velocity), 0);
        const int n = std::min(block, total - pos);
        buffer.setSize(2, n, false, false, true);
        p.processBlock(buffer, midi);
        std::copy(buffer.getReadPointer(0), buffer.getReadPointer(0) + n, out.begin() + pos);
    }
    return out;
}

constexpr auto& set = setParameterValue;
} // namespace

class ProcessorPlay : public ProcessorFixture<>
{
};

TEST_F(ProcessorPlay, EveryModelThroughEveryFilterSoundsFiniteAndAtPitch)
{
    // Resynthesis has nothing to play without a loaded sample: it is checked elsewhere.
    const OscillatorType models[] = { OscillatorType::classic, OscillatorType::geometric, OscillatorType::arithmetic,
                                      OscillatorType::modulation, OscillatorType::splitString };
    for (auto model : models)
        for (int filter = 0; filter < 8; ++filter)
        {
            SCOPED_TRACE(juce::String("model ") + juce::String((int) model) + ", filter " + juce::String(filter));
            TormelDrizzekProcessor p;
            p.setOscillatorType(model);
            p.setFilterType(filter);
            if (model == OscillatorType::classic)
                p.setClassicWaveform(4); // sawtooth: a clear fundamental and overtones
            set(p, "cutoff", 18000.0f);  // open lowpasses
            if (filter == 2 || filter == 4 || filter == 5 || filter == 6)
                set(p, "cutoff", 440.0f); // band filters centred where the note is
            if (filter == 7)
                set(p, "cutoff", 880.0f); // the comb passes half its frequency and nulls the rest
            const auto out = play(p, 69, 0.6);
            ASSERT_TRUE(measure::allFinite(out.data(), out.size()));
            const double level = measure::rms(out.data() + 9600, out.size() - 9600);
            EXPECT_GT(level, 1e-4);
            EXPECT_LT(measure::peak(out.data(), out.size()), 4.0);
            // Sounding at the played pitch: only where the fundamental passes the filter and the
            // model has one (the Geometric octave series and Arithmetic's default step do).
            if (filter == 1 && model != OscillatorType::geometric)
            {
                const double f = measure::peakFrequency(out.data() + 9600, 14400, rate, 400.0, 480.0);
                EXPECT_NEAR(1200.0 * std::log2(f / 440.0), 0.0, 10.0) << f;
            }
        }
}

TEST_F(ProcessorPlay, CutoffAutomationDuringANoteHasNoSteps)
{
    TormelDrizzekProcessor p;
    p.setFilterType(3);
    p.setClassicWaveform(4);
    set(p, "cutoff", 300.0f);
    p.prepareToPlay(rate, block);
    juce::AudioBuffer<float> buffer(2, block);
    std::vector<float> out;
    for (int b = 0; b < 200; ++b)
    {
        juce::MidiBuffer midi;
        if (b == 0)
            midi.addEvent(juce::MidiMessage::noteOn(1, 45, (juce::uint8) 100), 0);
        if (b == 100)
            set(p, "cutoff", 12000.0f); // a jump, as a host automation point would make
        p.processBlock(buffer, midi);
        out.insert(out.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + block);
    }
    // The largest sample-to-sample change after the jump stays near the steady sawtooth's own
    // largest step at the new cutoff, which the smoothed cutoff approaches without a click.
    double before = 0.0, around = 0.0, after = 0.0;
    for (size_t i = 1; i < out.size(); ++i)
    {
        const double d = std::abs(out[i] - out[i - 1]);
        if (i > 60 * block && i < 99 * block)
            before = std::max(before, d);
        if (i >= 100 * block && i < 102 * block)
            around = std::max(around, d);
        if (i > 150 * block)
            after = std::max(after, d);
    }
    EXPECT_GT(after, before);
    EXPECT_LE(around, after * 1.5);
}

TEST_F(ProcessorPlay, OutputGainRampsOverTwentyMilliseconds)
{
    TormelDrizzekProcessor p;
    p.setClassicWaveform(0);
    p.prepareToPlay(rate, block);
    juce::AudioBuffer<float> buffer(2, block);
    std::vector<float> out;
    for (int b = 0; b < 40; ++b)
    {
        juce::MidiBuffer midi;
        if (b == 0)
            midi.addEvent(juce::MidiMessage::noteOn(1, 69, (juce::uint8) 127), 0);
        if (b == 20)
            set(p, "outputGain", -20.0f);
        p.processBlock(buffer, midi);
        out.insert(out.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + block);
    }
    const double loud = measure::amplitudeAt(out.data() + 10 * block, 8 * block, rate, 440.0);
    const double quiet = measure::amplitudeAt(out.data() + 32 * block, 8 * block, rate, 440.0);
    EXPECT_NEAR(measure::toDb(quiet / loud), -20.0, 0.1);
    // 960 samples of ramp at 48 kHz: halfway through, about halfway in gain.
    const double mid = measure::amplitudeAt(out.data() + 20 * block + 480 - 240, 480, rate, 440.0);
    EXPECT_GT(mid / loud, 0.3);
    EXPECT_LT(mid / loud, 0.8);
}

TEST_F(ProcessorPlay, MidiDispatchEdgeCases)
{
    TormelDrizzekProcessor p;
    p.prepareToPlay(rate, block);
    juce::AudioBuffer<float> buffer(2, 64);
    auto send = [&](const juce::MidiMessage& m) {
        juce::MidiBuffer midi;
        midi.addEvent(m, 0);
        p.processBlock(buffer, midi);
    };
    struct Wheel
    {
        int value;
        double position;
    };
    for (auto w : { Wheel{ 0, -1.0 }, Wheel{ 8192, 0.0 }, Wheel{ 16383, 1.0 }, Wheel{ 4096, -0.5 } })
    {
        send(juce::MidiMessage::pitchWheel(3, w.value));
        EXPECT_EQ(p.getVoiceManager().getPitchBend().position, w.position) << w.value;
    }
    send(juce::MidiMessage::noteOn(1, 60, (juce::uint8) 100));
    EXPECT_EQ(p.getVoiceManager().getNumActiveVoices(), 1);
    send(juce::MidiMessage::noteOn(1, 60, (juce::uint8) 0)); // velocity 0 is a note-off
    EXPECT_EQ(p.getVoiceManager().getVoice(0).ampEnvelope.getStage(), Envelope::Stage::Release);
    send(juce::MidiMessage::controllerEvent(1, 120, 0));
    juce::MidiBuffer none;
    for (int i = 0; i < 4; ++i) // the 5 ms fade of all sound off
        p.processBlock(buffer, none);
    EXPECT_EQ(p.getVoiceManager().getNumActiveVoices(), 0);

    // Pedal: 64 holds, 63 lets go.
    send(juce::MidiMessage::controllerEvent(1, 64, 64));
    send(juce::MidiMessage::noteOn(1, 62, (juce::uint8) 100));
    send(juce::MidiMessage::noteOff(1, 62));
    EXPECT_NE(p.getVoiceManager().getVoice(0).ampEnvelope.getStage(), Envelope::Stage::Release);
    send(juce::MidiMessage::controllerEvent(1, 64, 63));
    EXPECT_EQ(p.getVoiceManager().getVoice(0).ampEnvelope.getStage(), Envelope::Stage::Release);

    // Panic: the next block starts every voice's 5 ms fade; then all are cleared.
    send(juce::MidiMessage::noteOn(1, 64, (juce::uint8) 100));
    p.allNotesOffRequested = true;
    p.processBlock(buffer, none);
    EXPECT_GE(p.getVoiceManager().getNumFadingVoices(), 1);
    EXPECT_EQ(p.getVoiceManager().getNumFadingVoices(), p.getVoiceManager().getNumActiveVoices());
    for (int i = 0; i < 4; ++i)
        p.processBlock(buffer, none);
    EXPECT_EQ(p.getVoiceManager().getNumActiveVoices(), 0);
}
