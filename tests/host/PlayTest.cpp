// Playing the built module through the host: pitch, velocity, controllers and parameters.
#include "HostFixture.h"
#include "support/Measure.h"

using namespace tormeldrizzek;
using namespace tormeldrizzek::testhost;

namespace
{
juce::MidiMessage on(int note, int velocity)
{
    // JUCE numbers MIDI channels from 1, so this is the first channel. The velocity is cast to the
    // byte a MIDI message holds.
    return juce::MidiMessage::noteOn(1, note, (juce::uint8) velocity);
}
juce::MidiMessage off(int note)
{
    return juce::MidiMessage::noteOff(1, note);
}

// Steady-state window of channel 0: from `from` seconds, `length` seconds long.
double levelAt(const juce::AudioBuffer<float>& audio, double rate, double from, double length, double hz)
{
    // Seconds become sample counts. For example, from 0.3 and length 0.5 at 48000 Hz read 24000
    // samples starting at sample 14400.
    const int start = (int) (from * rate);
    return measure::amplitudeAt(audio.getReadPointer(0) + start, (size_t) (length * rate), rate, hz);
}

double pitchAt(const juce::AudioBuffer<float>& audio, double rate, double from, double length, double lo, double hi)
{
    const int start = (int) (from * rate);
    return measure::peakFrequency(audio.getReadPointer(0) + start, (size_t) (length * rate), rate, lo, hi);
}
} // namespace

TEST_F(HostTest, ParametersInLayoutOrderThenBypassThenControllers)
{
    auto host = loadInstrument();
    ASSERT_NE(host, nullptr);
    const auto& params = host->plugin().getParameters();
    // Index 61 is Bypass and controller parameters follow from 62, so anything shorter fails
    // before indexing.
    ASSERT_GT(params.size(), 62);
    struct Expected
    {
        int index;
        const char* name;
        const char* text;
    };
    // Default texts of a fresh instance.
    for (auto e : { Expected{ 0, "Mono", "Poly" }, Expected{ 1, "Attack", "0.001" }, Expected{ 3, "Sustain", "100 %" },
                    Expected{ 7, "Warm Filter", "Off" }, Expected{ 13, "Filter Keytrack", "Off" },
                    Expected{ 23, "Output Gain", "0.0" }, Expected{ 25, "Bend Down", "2" } })
    {
        // 64 is the longest name the call may return.
        EXPECT_EQ(params[e.index]->getName(64), e.name);
        EXPECT_EQ(params[e.index]->getCurrentValueAsText(), e.text) << e.name;
    }
    EXPECT_EQ(params[23]->getLabel(), "dB");
    EXPECT_EQ(params[61]->getName(64), "Bypass");
    for (int i = 62; i < params.size(); ++i)
        ASSERT_TRUE(params[i]->getName(64).startsWith("MIDI CC")) << i;
}

TEST_F(HostTest, NoteSixtyNinePlaysConcertA)
{
    auto host = loadInstrument();
    ASSERT_NE(host, nullptr);
    const double rate = host->getSampleRate();
    // Events are pairs of sample offset and message. Here a single note starts at sample 0 of a
    // one-second render.
    const auto audio = host->render((int) rate, { { 0, on(69, 127) } });
    EXPECT_TRUE(measure::allFinite(audio.getReadPointer(0), (size_t) audio.getNumSamples()));
    // The 300–600 Hz search band excludes the octaves at 220 and 880 Hz, so it cannot lock onto a
    // neighbouring octave.
    EXPECT_NEAR(pitchAt(audio, rate, 0.2, 0.5, 300.0, 600.0), 440.0, 0.5);
    // Both channels carry the same voice sum.
    for (int i = 0; i < audio.getNumSamples(); i += 97)
        ASSERT_EQ(audio.getSample(0, i), audio.getSample(1, i));
}

TEST_F(HostTest, VelocityScalesTheLevelInDecibels)
{
    double reference = 0.0;
    struct Case
    {
        int velocity;
        double db;
    };
    // The 127 case must come first, because it alone sets the reference that the other cases are
    // measured against. Each case loads a fresh instance.
    for (auto c : { Case{ 127, 0.0 }, Case{ 64, -20.0 }, Case{ 1, -40.0 } })
    {
        auto host = loadInstrument();
        ASSERT_NE(host, nullptr);
        const double rate = host->getSampleRate();
        const auto audio = host->render((int) rate, { { 0, on(69, c.velocity) } });
        const double level = levelAt(audio, rate, 0.3, 0.5, 440.0);
        if (c.velocity == 127)
            reference = level;
        // This stops a silent reference from turning the ratio into a division by zero.
        ASSERT_GT(reference, 0.0);
        EXPECT_NEAR(measure::toDb(level / reference), c.db, 0.05) << "velocity " << c.velocity;
    }
}

TEST_F(HostTest, PitchBendFromTheHostBendsByTheRange)
{
    auto host = loadInstrument();
    ASSERT_NE(host, nullptr);
    const double rate = host->getSampleRate();
    const int s = (int) rate;
    // Full bend up: two semitones by default.
    const auto audio = host->render(2 * s, { { 0, on(69, 127) }, { s / 2, juce::MidiMessage::pitchWheel(1, 16383) } });
    // The window starts 0.7 s after the bend. The expected pitch is 440 × 2^(2/12), about 493.9
    // Hz.
    EXPECT_NEAR(pitchAt(audio, rate, 1.2, 0.5, 300.0, 700.0), 440.0 * std::pow(2.0, 2.0 / 12.0), 0.6);
}

// All notes off (123) releases as note-offs do, so the pedal keeps holding; all sound off (120)
// silences within a short fade whatever holds the note.
TEST_F(HostTest, SustainPedalHoldsThroughAllNotesOffAndAllSoundOffSilences)
{
    auto host = loadInstrument();
    ASSERT_NE(host, nullptr);
    const double rate = host->getSampleRate();
    const int s = (int) rate;
    // The pedal (CC 64) goes down at sample 0, before the note at sample 10, and the note-off at a
    // quarter second falls under the pedal.
    const auto held = host->render(
        2 * s, { { 0, juce::MidiMessage::controllerEvent(1, 64, 127) }, { 10, on(69, 127) }, { s / 4, off(69) } });
    EXPECT_GT(levelAt(held, rate, 1.4, 0.5, 440.0), 0.01); // released under the pedal: still sounding

    // Each render continues the same instance, so the held note carries over into this one and the
    // next.
    const auto stillHeld = host->render(s, { { s / 4, juce::MidiMessage::controllerEvent(1, 123, 0) } });
    EXPECT_GT(levelAt(stillHeld, rate, 0.5, 0.5, 440.0), 0.01);

    // The second half of this render starts a quarter second after the all-sound-off, which is
    // where the 1e-4 bound is checked.
    const auto silenced = host->render(s, { { s / 4, juce::MidiMessage::controllerEvent(1, 120, 0) } });
    // Only the output DC blocker's decay of the faded-out waveform may remain.
    EXPECT_LT(measure::peak(silenced.getReadPointer(0) + s / 2, (size_t) (s / 2)), 1e-4);
}
