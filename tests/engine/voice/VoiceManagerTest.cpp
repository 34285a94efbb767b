#include "engine/voice/VoiceManager.h"

#include "engine/filters/FilterFactory.h"
#include "engine/oscillators/ArithmeticOscillator.h"
#include "engine/oscillators/ClassicOscillator.h"
#include "engine/oscillators/GeometricOscillator.h"
#include "engine/oscillators/ModOscillator.h"
#include "engine/oscillators/OscillatorFactory.h"
#include "engine/oscillators/ResynthesisOscillator.h"
#include "engine/oscillators/SplitStringOscillator.h"
#include "engine/tuning/TuningManager.h"
#include "support/Measure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>
#include <set>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

using namespace tormeldrizzek;
namespace measure = tormeldrizzek::measure;

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;
// Every model adds its output at 1/16; the Classic sine has one partial of amplitude 1.
constexpr double sineAmplitude = 0.0625;

double noteHz(int note)
{
    return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

using measure::cents;

int samplesFor(double seconds)
{
    return static_cast<int>(std::lround(seconds * rate));
}

// A voice manager playing the Classic sine through the bypass filter, with an amplitude
// envelope that reaches full level in 1 ms and holds it.
struct Rig
{
    VoiceManager voices;

    explicit Rig(MonoMode mode = MonoMode::poly)
    {
        voices.setOscillatorFactories(builtInOscillatorFactories);
        voices.prepare(rate, block);
        voices.parameterChanged(0, 0.0f); // waveform 0: sine
        voices.setEnvelopeAttack(0.001f);
        voices.setEnvelopeDecay(0.1f);
        voices.setEnvelopeSustain(1.0f);
        voices.setEnvelopeRelease(2.0f);
        voices.setMonoMode(mode);
    }

    // Renders in pieces of at most pieceLength samples, as the processor does between events.
    std::vector<float> render(int samples, int pieceLength = block)
    {
        std::vector<float> out(static_cast<std::size_t>(samples), 0.0f);
        for (int done = 0; done < samples;)
        {
            const int n = std::min(pieceLength, samples - done);
            voices.renderNextBlock(out.data() + done, n);
            done += n;
        }
        return out;
    }

    std::vector<float> renderSeconds(double seconds) { return render(samplesFor(seconds)); }

    int voiceIndexPlaying(int note) const
    {
        for (int i = 0; i < VoiceManager::numVoices; ++i)
            if (voices.getVoice(i).active && voices.getVoice(i).pitch.note == note)
                return i;
        return -1;
    }
};

double amplitudeOf(const std::vector<float>& x, double hz)
{
    return measure::amplitudeAt(x.data(), x.size(), rate, hz);
}

double pitchOf(const std::vector<float>& x, double expectedHz)
{
    return measure::peakFrequency(x.data(), x.size(), rate, expectedHz * 0.8, expectedHz * 1.25);
}

double rmsOf(const std::vector<float>& x)
{
    return measure::rms(x.data(), x.size());
}

// Times of the rising zero crossings, linearly interpolated between samples.
std::vector<double> risingZeroCrossings(const std::vector<float>& x)
{
    std::vector<double> times;
    for (std::size_t i = 1; i < x.size(); ++i)
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
            times.push_back((static_cast<double>(i - 1) + x[i - 1] / (x[i - 1] - x[i])) / rate);
    return times;
}
} // namespace

// ------------------------------------------------------------------ poly allocation

TEST(VoiceManagerTest, TwentyFifthNoteStealsTheFirstStartedVoice)
{
    Rig rig;
    for (int note = 48; note < 72; ++note)
        ASSERT_TRUE(rig.voices.noteOn(note, 1.0f));
    rig.renderSeconds(0.05);
    ASSERT_EQ(rig.voices.getNumActiveVoices(), 24);
    const int firstVoice = rig.voiceIndexPlaying(48);
    ASSERT_GE(firstVoice, 0);

    ASSERT_TRUE(rig.voices.noteOn(72, 1.0f));
    EXPECT_EQ(rig.voices.getNumActiveVoices(), 24);
    EXPECT_EQ(rig.voiceIndexPlaying(72), firstVoice);

    rig.renderSeconds(0.01); // the stolen voice's retrigger fade and attack
    const auto out = rig.renderSeconds(1.0);
    EXPECT_LT(amplitudeOf(out, noteHz(48)), sineAmplitude * 1.0e-3);
    EXPECT_NEAR(measure::toDb(amplitudeOf(out, noteHz(72)) / sineAmplitude), 0.0, 0.1);
    EXPECT_NEAR(measure::toDb(amplitudeOf(out, noteHz(49)) / sineAmplitude), 0.0, 0.1);
}

TEST(VoiceManagerTest, ReleasingVoiceIsNotPreferredOverTheOldestSoundingOne)
{
    Rig rig;
    for (int note = 48; note < 72; ++note)
        rig.voices.noteOn(note, 1.0f);
    rig.renderSeconds(0.05);
    rig.voices.noteOff(60); // releases over 2 s, so its voice is still active
    rig.renderSeconds(0.05);
    const int releasingVoice = rig.voiceIndexPlaying(60);
    const int oldestVoice = rig.voiceIndexPlaying(48);
    ASSERT_GE(releasingVoice, 0);
    ASSERT_EQ(rig.voices.getVoice(releasingVoice).ampEnvelope.getStage(), Envelope::Stage::Release);

    rig.voices.noteOn(80, 1.0f);
    EXPECT_EQ(rig.voiceIndexPlaying(80), oldestVoice);
    EXPECT_EQ(rig.voiceIndexPlaying(60), releasingVoice);

    rig.renderSeconds(0.01);
    const auto out = rig.renderSeconds(1.0);
    EXPECT_LT(amplitudeOf(out, noteHz(48)), sineAmplitude * 1.0e-3);
    EXPECT_GT(amplitudeOf(out, noteHz(60)), sineAmplitude * 0.1); // still fading out
}

// A repeated note retriggers its own voice unless that voice is releasing; in mono legato it
// does not retrigger at all. A retrigger fades the sounding voice to 0 within about 1 ms, so the
// first 2 ms after the repeat carry much less energy than the same stretch without a repeat.
TEST(VoiceManagerTest, RepeatedNotesFollowTheMode)
{
    struct Case
    {
        MonoMode mode;
        bool releaseInBetween;
        int expectedActive;
        bool expectRetrigger;
    };
    const Case cases[] = {
        { MonoMode::poly, false, 1, true },
        { MonoMode::poly, true, 2, false }, // a fresh voice: the releasing one keeps fading
        { MonoMode::mono, false, 1, true },
        { MonoMode::monoLegato, false, 1, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.mode) * 10 + (c.releaseInBetween ? 1 : 0));
        Rig rig(c.mode);
        Rig reference(c.mode);
        rig.voices.noteOn(69, 1.0f);
        reference.voices.noteOn(69, 1.0f);
        rig.renderSeconds(0.1);
        reference.renderSeconds(0.1);

        if (c.releaseInBetween)
            rig.voices.noteOff(69);
        rig.voices.noteOn(69, 1.0f);
        EXPECT_EQ(rig.voices.getNumActiveVoices(), c.expectedActive);
        if (c.releaseInBetween)
            continue;

        const auto after = rig.render(96, 96);
        const auto expected = reference.render(96, 96);
        const double ratio = rmsOf(after) / rmsOf(expected);
        if (c.expectRetrigger)
        {
            EXPECT_LT(ratio, 0.7);
        }
        else
        {
            EXPECT_NEAR(ratio, 1.0, 1.0e-4);
        }
    }
}

// ------------------------------------------------------------------ mono and legato

TEST(VoiceManagerTest, MonoReturnsToTheHeldNoteWhenTheNewerOneIsReleased)
{
    for (const MonoMode mode : { MonoMode::mono, MonoMode::monoLegato })
    {
        SCOPED_TRACE(static_cast<int>(mode));
        Rig rig(mode);
        rig.voices.noteOn(60, 1.0f);
        rig.renderSeconds(0.1);
        rig.voices.noteOn(64, 1.0f);
        EXPECT_NEAR(pitchOf(rig.renderSeconds(0.5), noteHz(64)), noteHz(64), 0.05);
        EXPECT_EQ(rig.voices.getNumActiveVoices(), 1);

        rig.voices.noteOff(64);
        rig.render(24, 24);
        const Voice& voice = rig.voices.getVoice(rig.voiceIndexPlaying(60));
        if (mode == MonoMode::mono)
        {
            EXPECT_LT(voice.ampEnvelope.getLevel(), 0.9f); // restarted: fading, then attacking
        }
        else
        {
            EXPECT_EQ(voice.ampEnvelope.getLevel(), 1.0f); // kept sounding
        }
        rig.renderSeconds(0.01);
        EXPECT_NEAR(pitchOf(rig.renderSeconds(0.5), noteHz(60)), noteHz(60), 0.05);
        EXPECT_EQ(rig.voices.getLastNote(), 60);

        rig.voices.noteOff(60);
        EXPECT_EQ(rig.voices.getLastNote(), -1);
        EXPECT_EQ(voice.ampEnvelope.getStage(), Envelope::Stage::Release);
    }
}

// With portamento the legato move starts at the old pitch and reaches the new one after the
// portamento time, moving by equal cents per second (not equal Hz).
TEST(VoiceManagerTest, LegatoGlidesLinearlyInCentsOverThePortamentoTime)
{
    constexpr double portamento = 0.1;
    constexpr int piece = 32;
    Rig rig(MonoMode::monoLegato);
    rig.voices.setPortamentoTime(portamento);
    rig.voices.noteOn(57, 1.0f); // 220 Hz
    rig.renderSeconds(0.1);
    rig.voices.noteOn(69, 1.0f); // 440 Hz
    const auto glide = rig.render(samplesFor(0.15), piece);

    const auto crossings = risingZeroCrossings(glide);
    ASSERT_GT(crossings.size(), 40u);
    int checked = 0;
    for (std::size_t i = 1; i < crossings.size(); ++i)
    {
        const double t = 0.5 * (crossings[i] + crossings[i - 1]);
        const double measuredHz = 1.0 / (crossings[i] - crossings[i - 1]);
        // The pitch moves once per piece: allow the half piece and the period's span.
        const double expectedCents = t >= portamento ? 0.0 : -1200.0 * (1.0 - t / portamento);
        EXPECT_NEAR(cents(measuredHz / 440.0), expectedCents, 15.0) << "t = " << t;
        ++checked;
    }
    EXPECT_GT(checked, 40);

    // Half-way the glide is 600 cents below (311 Hz), far from the 330 Hz of a glide linear in Hz.
    for (std::size_t i = 1; i < crossings.size(); ++i)
    {
        if (crossings[i - 1] <= 0.05 && crossings[i] > 0.05)
        {
            EXPECT_NEAR(1.0 / (crossings[i] - crossings[i - 1]), 440.0 * std::pow(2.0, -0.5), 4.0);
        }
    }
}

TEST(VoiceManagerTest, MonoStackOverflowIsCountedButNotPlayed)
{
    Rig rig(MonoMode::mono);
    for (int i = 0; i < 33; ++i)
        rig.voices.noteOn(40 + i, 1.0f);
    EXPECT_EQ(rig.voices.getHeldNoteCount(), 32);
    EXPECT_EQ(rig.voices.getHeldOverflow(), 1);
    EXPECT_EQ(rig.voices.getNumActiveVoices(), 1);
    rig.renderSeconds(0.01);
    EXPECT_NEAR(pitchOf(rig.renderSeconds(0.5), noteHz(71)), noteHz(71), 0.05); // the 32nd

    for (int i = 0; i < 32; ++i)
        rig.voices.noteOff(40 + i);
    EXPECT_EQ(rig.voices.getHeldNoteCount(), 0);
    EXPECT_EQ(rig.voices.getHeldOverflow(), 1);
    rig.renderSeconds(0.1);
    ASSERT_EQ(rig.voices.getNumActiveVoices(), 1);
    EXPECT_NE(rig.voices.getVoice(rig.voiceIndexPlaying(71)).ampEnvelope.getStage(), Envelope::Stage::Release);

    rig.voices.noteOff(72); // the 33rd
    EXPECT_EQ(rig.voices.getHeldOverflow(), 0);
    EXPECT_EQ(rig.voices.getVoice(rig.voiceIndexPlaying(71)).ampEnvelope.getStage(), Envelope::Stage::Release);
}

TEST(VoiceManagerTest, EnteringMonoKeepsOnlyTheNewestVoiceWithAStartOrderOfItsOwn)
{
    Rig rig;
    rig.voices.noteOn(60, 1.0f);
    rig.voices.noteOn(64, 1.0f);
    rig.voices.noteOn(67, 1.0f);
    rig.voices.noteOff(67); // releasing: not a keeper
    rig.renderSeconds(0.01);

    rig.voices.setMonoMode(MonoMode::mono);
    // The others fade out over a few milliseconds instead of stopping within one sample.
    EXPECT_EQ(rig.voices.getNumFadingVoices(), rig.voices.getNumActiveVoices() - 1);
    EXPECT_GE(rig.voices.getNumFadingVoices(), 1);
    rig.renderSeconds(0.01);
    ASSERT_EQ(rig.voices.getNumActiveVoices(), 1);
    const int keeper = rig.voiceIndexPlaying(64);
    ASSERT_GE(keeper, 0);
    EXPECT_EQ(rig.voices.getLastNote(), 64);
    EXPECT_EQ(rig.voices.getHeldNoteCount(), 1);

    // Back in poly, new notes must not share the keeper's start order.
    rig.voices.setMonoMode(MonoMode::poly);
    rig.voices.noteOn(70, 1.0f);
    rig.voices.noteOn(72, 1.0f);
    std::set<std::uint64_t> orders;
    for (int i = 0; i < VoiceManager::numVoices; ++i)
        if (rig.voices.getVoice(i).active)
            orders.insert(rig.voices.getVoice(i).startOrder);
    EXPECT_EQ(orders.size(), 3u);

    // The keeper's note is the held note: releasing it in mono releases the voice.
    rig.voices.setMonoMode(MonoMode::monoLegato);
    rig.renderSeconds(0.01);
    ASSERT_EQ(rig.voices.getNumActiveVoices(), 1);
    rig.voices.noteOff(72);
    EXPECT_EQ(rig.voices.getNumActiveVoices(), 1);
    EXPECT_EQ(rig.voices.getVoice(rig.voiceIndexPlaying(72)).ampEnvelope.getStage(), Envelope::Stage::Release);
}

// ------------------------------------------------------------------ sustain pedal

TEST(VoiceManagerTest, PedalHoldsReleasedNotesUntilItIsLifted)
{
    for (const MonoMode mode : { MonoMode::poly, MonoMode::mono })
    {
        SCOPED_TRACE(static_cast<int>(mode));
        Rig rig(mode);
        rig.voices.setEnvelopeRelease(0.05f);
        rig.voices.setSustainPedal(true);
        rig.voices.noteOn(69, 1.0f);
        rig.renderSeconds(0.05);
        rig.voices.noteOff(69);
        rig.voices.noteOff(69); // a second note-off finds nothing more to hold
        const auto held = rig.renderSeconds(0.5);
        EXPECT_NEAR(measure::toDb(amplitudeOf(held, 440.0) / sineAmplitude), 0.0, 0.05);
        const int index = rig.voiceIndexPlaying(69);
        ASSERT_GE(index, 0);
        EXPECT_TRUE(rig.voices.getVoice(index).sustainHeld);

        rig.voices.setSustainPedal(false);
        EXPECT_EQ(rig.voices.getVoice(index).ampEnvelope.getStage(), Envelope::Stage::Release);
        EXPECT_EQ(rig.voices.getLastNote(), -1);
        rig.renderSeconds(0.1); // 0.05 s release
        EXPECT_EQ(rig.voices.getNumActiveVoices(), 0);
        EXPECT_EQ(measure::peak(rig.renderSeconds(0.05).data(), samplesFor(0.05)), 0.0);
    }
}

// ------------------------------------------------------------------ velocity

TEST(VoiceManagerTest, VelocityGainIsLinearInDecibels)
{
    struct Case
    {
        int midiVelocity;
        double expectedDb;
    };
    for (const Case c : { Case{ 127, 0.0 }, Case{ 64, -20.0 }, Case{ 1, -40.0 } })
    {
        SCOPED_TRACE(c.midiVelocity);
        Rig rig;
        rig.voices.noteOn(69, static_cast<float>(c.midiVelocity) / 127.0f);
        rig.renderSeconds(0.05);
        const auto out = rig.renderSeconds(0.5);
        EXPECT_NEAR(measure::toDb(amplitudeOf(out, 440.0) / sineAmplitude), c.expectedDb, 0.05);
    }
}

// A fresh voice starts at its gain; a retrigger at another velocity ramps with a 2 ms one-pole.
TEST(VoiceManagerTest, VelocityChangeOnRetriggerRampsWithATwoMillisecondSmoother)
{
    Rig rig;
    const float velocity = 64.0f / 127.0f;
    rig.voices.noteOn(69, velocity);
    rig.render(block);
    const int index = rig.voiceIndexPlaying(69);
    const double startGain = std::pow(10.0, -2.0 * (1.0 - (127.0 * velocity - 1.0) / 126.0));
    EXPECT_NEAR(startGain, 0.1, 1.0e-8);
    EXPECT_EQ(rig.voices.getVoice(index).velocityGain, startGain);

    rig.voices.noteOn(69, 1.0f);
    constexpr int steps = 96;
    rig.render(steps, steps);
    const double c = 1.0 - std::exp(-1.0 / (0.002 * rate));
    const double expected = 1.0 - (1.0 - startGain) * std::pow(1.0 - c, steps);
    EXPECT_NEAR(rig.voices.getVoice(index).velocityGain, expected, 1.0e-9);
}

// ------------------------------------------------------------------ pitch bend

TEST(VoiceManagerTest, BendMovesEverySoundingVoiceByItsRange)
{
    struct Case
    {
        int note;
        double position;
        int up;
        int down;
        double expectedRatio;
    };
    const Case cases[] = {
        { 69, 1.0, 2, 2, std::pow(2.0, 2.0 / 12.0) },
        { 69, 0.5, 2, 2, std::pow(2.0, 1.0 / 12.0) },
        { 69, -1.0, 2, 12, 0.5 },
        { 69, 1.0, 0, 100, std::pow(2.0, 1.0 / 12.0) },     // range 0 is stored as 1
        { 100, -1.0, 0, 100, std::pow(2.0, -64.0 / 12.0) }, // range 100 is stored as 64
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.expectedRatio);
        Rig rig;
        rig.voices.setPitchBendRange(c.up, c.down);
        rig.voices.noteOn(c.note, 1.0f);
        rig.renderSeconds(0.01);
        rig.voices.setPitchBendPosition(c.position);
        const double expected = noteHz(c.note) * c.expectedRatio;
        EXPECT_NEAR(pitchOf(rig.renderSeconds(0.5), expected), expected, expected * 1.0e-4);
    }
}

TEST(VoiceManagerTest, NewBendRangeReachesSoundingVoicesAtTheNextRender)
{
    Rig rig;
    rig.voices.noteOn(69, 1.0f);
    rig.voices.setPitchBendPosition(1.0);
    rig.renderSeconds(0.01);

    rig.voices.setPitchBendRange(7, 2);
    EXPECT_EQ(rig.voices.getPitchBend().upSteps, 2); // published, not yet taken over
    const double expected = 440.0 * std::pow(2.0, 7.0 / 12.0);
    EXPECT_NEAR(pitchOf(rig.renderSeconds(0.5), expected), expected, 0.05);
    EXPECT_EQ(rig.voices.getPitchBend().upSteps, 7);

    rig.voices.setPitchBendPosition(7.0); // clamped to 1: unchanged
    EXPECT_EQ(rig.voices.getPitchBend().position, 1.0);
}

// ------------------------------------------------------------------ tuning

TEST(VoiceManagerTest, NoteWithoutATuningFrequencyStartsNothing)
{
    TuningManager tuning;
    tuning.setSource(static_cast<TuningSource>(7)); // no such source: every frequency is 0
    Rig rig;
    rig.voices.setTuningManager(&tuning);
    EXPECT_FALSE(rig.voices.noteOn(60, 1.0f));
    EXPECT_EQ(rig.voices.getNumActiveVoices(), 0);
    EXPECT_EQ(rig.voices.getLastNote(), -1);

    tuning.setSource(TuningSource::twelveEd2);
    EXPECT_TRUE(rig.voices.noteOn(60, 1.0f));
    rig.voices.applyContinuousRetuning();
    EXPECT_NEAR(pitchOf(rig.renderSeconds(0.5), noteHz(60)), noteHz(60), 0.05);
}

// ------------------------------------------------------------------ modules and filters

TEST(VoiceManagerTest, OscillatorTypeChangeRebuildsEveryVoice)
{
    Rig rig;
    rig.voices.noteOn(69, 1.0f);
    rig.renderSeconds(0.01);
    std::vector<const OscillatorInterface*> before;
    for (int i = 0; i < VoiceManager::numVoices; ++i)
        before.push_back(rig.voices.getVoice(i).oscillator);

    rig.voices.setOscillatorType(OscillatorType::classic); // unchanged: nothing is rebuilt
    for (int i = 0; i < VoiceManager::numVoices; ++i)
        EXPECT_EQ(rig.voices.getVoice(i).oscillator, before[static_cast<std::size_t>(i)]);

    // What each type must make, by class and by the name it shows. A second oscillator from the
    // same factory would agree with whatever a factory or table gets wrong.
    const std::pair<std::type_index, const char*> made[] = {
        { typeid(ClassicOscillator), "Classic" },          { typeid(GeometricOscillator), "Geometric" },
        { typeid(ArithmeticOscillator), "Arithmetic" },    { typeid(ModOscillator), "Modulation" },
        { typeid(SplitStringOscillator), "Split String" }, { typeid(ResynthesisOscillator), "Resynthesis" },
    };
    static_assert(std::size(made) == static_cast<std::size_t>(numOscillatorTypes));

    for (int type = 1; type <= 5; ++type)
    {
        const auto oscillatorType = static_cast<OscillatorType>(type);
        const OscillatorFactory factory = builtInOscillatorFactories[static_cast<std::size_t>(type)];
        SCOPED_TRACE(type);
        // A model whose factory gives nothing leaves the voices without oscillators (silent).
        const auto model = factory != nullptr ? factory(rate, block, nullptr) : nullptr;
        const bool available = model != nullptr;
        rig.voices.setOscillatorType(oscillatorType);
        for (int i = 0; i < VoiceManager::numVoices; ++i)
        {
            const OscillatorInterface* oscillator = rig.voices.getVoice(i).oscillator;
            if (!available)
            {
                EXPECT_EQ(oscillator, nullptr);
                continue;
            }
            ASSERT_NE(oscillator, nullptr);
            const auto& [modelClass, modelName] = made[type];
            EXPECT_TRUE(std::type_index(typeid(*oscillator)) == modelClass) << typeid(*oscillator).name();
            EXPECT_STREQ(oscillator->getName(), modelName);
        }
        EXPECT_EQ(rig.voices.getNumActiveVoices(), 1); // the sounding voice keeps sounding
        const auto out = rig.renderSeconds(0.05);
        EXPECT_TRUE(measure::allFinite(out.data(), out.size()));
    }
}

TEST(VoiceManagerTest, FilterTypeChangeRebuildsEveryVoiceWithTheCurrentResonance)
{
    Rig rig;
    for (int type = 0; type < filterTypeCount; ++type)
    {
        SCOPED_TRACE(type);
        rig.voices.setFilterType(type);
        const auto reference = createFilterOfType(type);
        ASSERT_NE(reference, nullptr);
        for (int i = 0; i < VoiceManager::numVoices; ++i)
        {
            ASSERT_NE(rig.voices.getVoice(i).filter, nullptr);
            EXPECT_EQ(rig.voices.getVoice(i).filter->getOutputTrim(), reference->getOutputTrim());
            EXPECT_EQ(rig.voices.getVoice(i).lastCutoffSet, -1.0);
        }
    }
    rig.voices.setFilterType(8);
    for (int i = 0; i < VoiceManager::numVoices; ++i)
        EXPECT_EQ(rig.voices.getVoice(i).filter, nullptr);

    // Without a filter the voice is neither filtered nor trimmed.
    rig.voices.noteOn(69, 1.0f);
    rig.renderSeconds(0.05);
    EXPECT_NEAR(measure::toDb(amplitudeOf(rig.renderSeconds(0.5), 440.0) / sineAmplitude), 0.0, 0.05);
}

// The band-pass with its trim, at the resonance set before the type change, against the same
// filter run directly on the same sine.
TEST(VoiceManagerTest, NewFiltersReceiveTheCutoffResonanceAndTrim)
{
    constexpr int bandPass = 2;
    constexpr double cutoff = 1300.0;
    constexpr int note = 81; // 880 Hz, off the band's centre so that the resonance matters
    const double toneHz = noteHz(note);
    for (const double resonance : { 0.0, 100.0 })
    {
        SCOPED_TRACE(resonance);
        Rig rig;
        rig.voices.setFilterCutoff(cutoff);
        rig.voices.setFilterEnvelopeAmount(0.0);
        rig.voices.setFilterResonance(resonance);
        rig.voices.setFilterType(bandPass);
        rig.voices.noteOn(note, 1.0f);
        rig.renderSeconds(0.2);
        const auto out = rig.renderSeconds(0.5);

        auto filter = createFilterOfType(bandPass);
        filter->setSampleRate(rate);
        filter->setResonance(resonance);
        filter->setCutoff(cutoff);
        std::vector<float> direct(static_cast<std::size_t>(samplesFor(0.7)));
        for (std::size_t i = 0; i < direct.size(); ++i)
        {
            const double x = sineAmplitude * std::sin(2.0 * std::numbers::pi * toneHz * static_cast<double>(i) / rate);
            direct[i] = static_cast<float>(filter->getSample(x) * filter->getOutputTrim());
        }
        const std::vector<float> settled(direct.begin() + samplesFor(0.2), direct.end());
        EXPECT_NEAR(measure::toDb(amplitudeOf(out, toneHz) / amplitudeOf(settled, toneHz)), 0.0, 0.05);
    }
}

// The additive models ask for the planes of the played key and the 255 keys above it; under the
// default Scala tuning from note 60 they stop at key 255 (offset 195). New oscillators start
// without declarations until the planes are refreshed.
TEST(VoiceManagerTest, PitchPlanesAreReadAtStartAndOnRefresh)
{
    TuningManager tuning;
    Rig rig;
    rig.voices.setTuningManager(&tuning);
    rig.voices.noteOn(60, 1.0f);
    const Voice& voice = rig.voices.getVoice(rig.voiceIndexPlaying(60));
    EXPECT_EQ(voice.pitch.declaredPlaneCount, 256);
    EXPECT_EQ(voice.pitch.planeCount, 196);
    EXPECT_NEAR(voice.pitch.bentPlaneHz[12], 2.0 * noteHz(60), 1.0e-9);

    rig.voices.setOscillatorType(OscillatorType::geometric);
    EXPECT_EQ(voice.pitch.declaredPlaneCount, 0);
    EXPECT_EQ(voice.pitch.planeCount, 0);
    rig.voices.refreshPitchPlanes();
    EXPECT_EQ(voice.pitch.declaredPlaneCount, 256);
    EXPECT_EQ(voice.pitch.planeCount, 196);
}

// ------------------------------------------------------------------ modulated cutoff

TEST(VoiceManagerTest, FastExpTwoStaysWithinItsErrorBound)
{
    for (double x = -40.0; x <= 40.0; x += 0.0137)
        EXPECT_NEAR(fastExp2(x) / std::exp2(x), 1.0, 2.5e-7) << x;
    EXPECT_NEAR(fastExp2(0.0), 1.0, 2.0e-7);
    EXPECT_NEAR(fastExp2(1.0), 2.0, 4.0e-7);
    // Across the ends of the normal range, where the final scaling changes hands.
    for (double x : { -1021.3, -1022.0, -1022.7, -1023.0, -1030.2, -1074.0, 1022.5, 1023.0, 1023.99 })
        EXPECT_NEAR(fastExp2(x) / std::exp2(x), 1.0, x < -1022.0 ? 1e-3 : 2.5e-7) << x;
    EXPECT_GT(fastExp2(-1074.4), 0.0);
    EXPECT_EQ(fastExp2(-1080.0), 0.0);
    EXPECT_TRUE(std::isinf(fastExp2(1024.0)));
    EXPECT_TRUE(std::isinf(fastExp2(1.0e6)));
    EXPECT_EQ(fastExp2(-1.0e6), 0.0);
    EXPECT_TRUE(std::isinf(fastExp2(1.0e300)));
}

// Filter envelope at level 1 (attack 0, sustain 1): the cutoff is the base times
// 2^(amount/1200); the smoother starts at its target, so it holds it exactly.
TEST(VoiceManagerTest, FilterEnvelopeMovesTheCutoffByItsAmountInCents)
{
    for (const double amount : { 1200.0, -2400.0, 700.0, 1.0, 0.0 })
    {
        SCOPED_TRACE(amount);
        Rig rig;
        rig.voices.setFilterEnvelopeAttack(0.0f);
        rig.voices.setFilterEnvelopeSustain(1.0f);
        rig.voices.setFilterCutoff(1000.0);
        rig.voices.setFilterEnvelopeAmount(amount);
        rig.voices.noteOn(69, 1.0f);
        rig.render(block);
        const Voice& voice = rig.voices.getVoice(rig.voiceIndexPlaying(69));
        const double expected = 1000.0 * std::exp2(amount / 1200.0);
        EXPECT_NEAR(voice.smoothedCutoff / expected, 1.0, 2.5e-7);
        EXPECT_NEAR(voice.filter->getCutoff() / expected, 1.0, 0.01); // pushed within 1 %
    }
}

TEST(VoiceManagerTest, ClampedCutoffIsWhatTheVoiceRemembers)
{
    VoiceManager voices;
    voices.setOscillatorFactories(builtInOscillatorFactories);
    voices.prepare(44100.0, block);
    voices.setFilterType(2);
    voices.setFilterEnvelopeAmount(0.0);
    voices.setFilterCutoff(30000.0);
    voices.noteOn(69, 1.0f);
    std::vector<float> out(block);
    voices.renderNextBlock(out.data(), block);
    ASSERT_EQ(voices.getNumActiveVoices(), 1);
    for (int i = 0; i < VoiceManager::numVoices; ++i)
    {
        if (voices.getVoice(i).active)
        {
            EXPECT_EQ(voices.getVoice(i).lastCutoffSet, 0.45 * 44100.0);
            EXPECT_EQ(voices.getVoice(i).filter->getCutoff(), 0.45 * 44100.0);
        }
    }
}

TEST(VoiceManagerTest, KeytrackedCutoffFollowsTheKeyOffsetAndFallsBackWhenOff)
{
    Rig rig;
    rig.voices.setFilterEnvelopeAmount(0.0);
    rig.voices.setFilterCutoff(3000.0);
    rig.voices.setFilterKeytrackSteps(12);
    rig.voices.setFilterKeytrackEnabled(true);
    rig.voices.noteOn(57, 1.0f); // 220 Hz; twelve keys up is 440 Hz
    rig.render(block);
    const Voice& voice = rig.voices.getVoice(rig.voiceIndexPlaying(57));
    EXPECT_NEAR(voice.smoothedCutoff / 440.0, 1.0, 2.5e-7); // times the fast 2^0

    rig.voices.setFilterKeytrackEnabled(false);
    rig.renderSeconds(0.05); // 25 time constants of the 2 ms smoother
    EXPECT_NEAR(voice.smoothedCutoff, 3000.0, 3000.0 * 1.0e-6);
}

// ------------------------------------------------------------------ rendering

TEST(VoiceManagerTest, RenderClearsTheDestinationThenSumsTheVoices)
{
    VoiceManager unprepared;
    std::vector<float> out(256, 5.0f);
    unprepared.renderNextBlock(out.data(), 256);
    EXPECT_EQ(measure::peak(out.data(), out.size()), 0.0);

    Rig silent;
    std::fill(out.begin(), out.end(), -3.0f);
    silent.voices.renderNextBlock(out.data(), 256);
    EXPECT_EQ(measure::peak(out.data(), out.size()), 0.0);

    Rig first, second, both;
    first.voices.noteOn(60, 1.0f);
    second.voices.noteOn(67, 0.5f);
    both.voices.noteOn(60, 1.0f);
    both.voices.noteOn(67, 0.5f);
    for (int pieceIndex = 0; pieceIndex < 20; ++pieceIndex)
    {
        std::vector<float> a(block, 7.0f), b(block, 7.0f), sum(block, 7.0f);
        first.voices.renderNextBlock(a.data(), block);
        second.voices.renderNextBlock(b.data(), block);
        both.voices.renderNextBlock(sum.data(), block);
        for (int i = 0; i < block; ++i)
            ASSERT_NEAR(sum[static_cast<std::size_t>(i)],
                        a[static_cast<std::size_t>(i)] + b[static_cast<std::size_t>(i)], 1.0e-7f);
    }
}

TEST(VoiceManagerTest, ScratchIsAtLeastFourThousandSamples)
{
    VoiceManager voices;
    voices.setOscillatorFactories(builtInOscillatorFactories);
    voices.prepare(rate, 512);
    EXPECT_EQ(voices.getScratchSize(), 4096);
    voices.prepare(rate, 8192);
    EXPECT_EQ(voices.getScratchSize(), 8192);
    voices.prepare(-1.0, 0); // 44100 Hz
    EXPECT_EQ(voices.getScratchSize(), 4096);
}

// A call longer than the scratch renders in pieces; a voice whose release ends in the first
// piece stays silent in the later ones and is retired at the end.
TEST(VoiceManagerTest, VoiceEndingInsideALongCallStaysSilentAfterwards)
{
    Rig rig;
    rig.voices.setEnvelopeRelease(0.01f);
    rig.voices.noteOn(69, 1.0f);
    rig.renderSeconds(0.05);
    rig.voices.noteOff(69);
    std::vector<float> out(10000, 0.0f);
    rig.voices.renderNextBlock(out.data(), static_cast<int>(out.size()));
    EXPECT_EQ(rig.voices.getNumActiveVoices(), 0);
    EXPECT_GT(measure::peak(out.data(), 100), 0.01);
    EXPECT_EQ(measure::peak(out.data() + 4096, out.size() - 4096), 0.0);
}

TEST(VoiceManagerTest, AllNotesOffAndResetSilenceEverything)
{
    Rig rig;
    rig.voices.setSustainPedal(true);
    for (int note = 60; note < 64; ++note)
        rig.voices.noteOn(note, 1.0f);
    rig.voices.setPitchBendPosition(0.5);
    rig.renderSeconds(0.01);

    rig.voices.allNotesOff();
    EXPECT_EQ(rig.voices.getNumActiveVoices(), 0);
    EXPECT_EQ(rig.voices.getPitchBend().position, 0.5); // bend and pedal stay
    EXPECT_EQ(measure::peak(rig.renderSeconds(0.01).data(), samplesFor(0.01)), 0.0);

    rig.voices.noteOn(60, 1.0f);
    rig.voices.reset();
    EXPECT_EQ(rig.voices.getNumActiveVoices(), 0);
    EXPECT_EQ(rig.voices.getPitchBend().position, 0.0);
    EXPECT_EQ(rig.voices.getLastNote(), -1);
}

// All notes off as note-offs would do it: with the pedal up every held voice releases; with it
// down every held voice stays until the pedal lifts. In both modes.
TEST(VoiceManagerTest, ReleaseAllNotesActsAsNoteOffsUnderThePedal)
{
    for (const MonoMode mode : { MonoMode::poly, MonoMode::mono })
        for (const bool pedal : { false, true })
        {
            SCOPED_TRACE(static_cast<int>(mode) * 2 + (pedal ? 1 : 0));
            Rig rig(mode);
            rig.voices.setSustainPedal(pedal);
            for (const int note : { 60, 64, 67 })
                rig.voices.noteOn(note, 1.0f);
            rig.renderSeconds(0.01);
            const int sounding = rig.voices.getNumActiveVoices();
            ASSERT_EQ(sounding, mode == MonoMode::poly ? 3 : 1);

            rig.voices.releaseAllNotes();
            EXPECT_EQ(rig.voices.getHeldNoteCount(), 0);
            EXPECT_EQ(rig.voices.getNumActiveVoices(), sounding); // release envelopes run
            for (int i = 0; i < VoiceManager::numVoices; ++i)
            {
                const Voice& voice = rig.voices.getVoice(i);
                if (!voice.active)
                    continue;
                EXPECT_EQ(voice.ampEnvelope.getStage() == Envelope::Stage::Release, !pedal);
                EXPECT_EQ(voice.sustainHeld, pedal);
            }
            rig.voices.setSustainPedal(false);
            for (int i = 0; i < VoiceManager::numVoices; ++i)
            {
                if (rig.voices.getVoice(i).active)
                {
                    EXPECT_EQ(rig.voices.getVoice(i).ampEnvelope.getStage(), Envelope::Stage::Release);
                }
            }
            EXPECT_EQ(rig.voices.getLastNote(), -1);
        }
}

// All sound off ends every voice within the fade's length, along a straight ramp: no step
// beyond the sine's own plus the ramp's.
TEST(VoiceManagerTest, FadeOutAllVoicesRampsToSilenceWithinTheFade)
{
    Rig rig;
    rig.voices.setSustainPedal(true);
    rig.voices.noteOn(69, 1.0f);
    rig.renderSeconds(0.05);
    rig.voices.fadeOutAllVoices();
    EXPECT_EQ(rig.voices.getNumFadingVoices(), 1);
    const int fade = samplesFor(VoiceManager::fadeOutSeconds);
    const auto out = rig.render(fade + 64, 32);
    EXPECT_EQ(rig.voices.getNumActiveVoices(), 0);
    EXPECT_EQ(measure::peak(out.data() + fade, 64), 0.0);
    const double sineStep = sineAmplitude * 2.0 * std::numbers::pi * 440.0 / rate;
    double largest = 0.0;
    for (int i = 1; i < fade; ++i)
        largest = std::max(largest, static_cast<double>(std::abs(out[static_cast<std::size_t>(i)]
                                                                 - out[static_cast<std::size_t>(i - 1)])));
    EXPECT_LE(largest, sineStep + sineAmplitude / fade + 1e-6);
    // In the sine period before the ramp's middle the gain runs from about 0.96 down to 0.5.
    const int period = static_cast<int>(rate / 440.0);
    const double peak = measure::peak(out.data() + fade / 2 - period, static_cast<std::size_t>(period));
    EXPECT_GE(peak, 0.45 * sineAmplitude);
    EXPECT_LE(peak, 0.97 * sineAmplitude);
}

// A bank built for another rate is refused and changes nothing; one of the prepared rate swaps
// its models in and holds the old ones afterwards.
TEST(VoiceManagerTest, OscillatorBanksInstallOnlyAtTheirOwnRate)
{
    Rig rig;
    const OscillatorInterface* before = rig.voices.getVoice(0).oscillator;
    VoiceManager other;
    other.setOscillatorFactories(builtInOscillatorFactories);
    other.prepare(96000.0, block);
    auto foreign = other.buildOscillatorBank(OscillatorType::geometric);
    EXPECT_FALSE(rig.voices.installOscillatorBank(*foreign));
    EXPECT_EQ(rig.voices.getOscillatorType(), OscillatorType::classic);
    EXPECT_EQ(rig.voices.getVoice(0).oscillator, before);

    auto bank = rig.voices.buildOscillatorBank(OscillatorType::geometric);
    const OscillatorInterface* built = bank->models[0].get();
    EXPECT_TRUE(rig.voices.installOscillatorBank(*bank));
    EXPECT_EQ(rig.voices.getOscillatorType(), OscillatorType::geometric);
    EXPECT_EQ(rig.voices.getVoice(0).oscillator, built);
    EXPECT_EQ(bank->models[0].get(), before);
    EXPECT_EQ(bank->type, OscillatorType::classic);
}
