// Portamento through the processor at large host blocks: every model glides continuously, sample
// by sample, and a legato note taken during a glide starts from where the pitch is.
#include "support/ProcessorTestSupport.h"

#include "support/Measure.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <vector>

using namespace tormeldrizzek;
using namespace tormeldrizzek::testsupport;

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 1024; // a large host block: a glide stepped per block would jump 256 cents
constexpr double portamento = 0.1;

constexpr auto& set = setParameterValue;

struct NoteAt
{
    double seconds;
    int note;
};

// Holds each note from its time on (legato: the earlier ones stay held) for `seconds` in all.
std::vector<float> play(TormelDrizzekProcessor& p, const std::vector<NoteAt>& notes, double seconds)
{
    p.prepareToPlay(rate, block);
    const int total = (int) (seconds * rate);
    std::vector<float> out((size_t) total);
    juce::AudioBuffer<float> buffer(2, block);
    for (int pos = 0; pos < total; pos += block)
    {
        const int n = std::min(block, total - pos);
        juce::MidiBuffer midi;
        for (const auto& note : notes)
            if (const int at = (int) std::lround(note.seconds * rate); at >= pos && at < pos + n)
                midi.addEvent(juce::MidiMessage::noteOn(1, note.note, (juce::uint8) 127), at - pos);
        buffer.setSize(2, n, false, false, true);
        p.processBlock(buffer, midi);
        std::copy(buffer.getReadPointer(0), buffer.getReadPointer(0) + n, out.begin() + pos);
    }
    return out;
}

// The pitch period by period: rising zero crossings (linearly interpolated) give one frequency
// per period, placed at the middle of the period.
struct PitchPoint
{
    double seconds;
    double hz;
};

// A plucked string's tail can sit a few millionths off zero while its tone has decayed to about
// the same size; read as it is, that offset moves the crossings and looks like a pitch error. A
// 20 Hz high-pass run forwards and then backwards removes it without moving any crossing of a
// tone in the hundreds of Hz (the two passes' phase shifts cancel).
std::vector<double> withoutOffset(const std::vector<float>& x)
{
    std::vector<double> y(x.begin(), x.end());
    const double a = std::exp(-2.0 * juce::MathConstants<double>::pi * 20.0 / rate);
    auto pass = [&y, a](auto begin, auto end) {
        double lastIn = begin == end ? 0.0 : *begin, lastOut = 0.0;
        for (auto it = begin; it != end; ++it)
        {
            const double in = *it;
            lastOut = a * (lastOut + in - lastIn);
            lastIn = in;
            *it = lastOut;
        }
    };
    pass(y.begin(), y.end());
    pass(y.rbegin(), y.rend());
    return y;
}

std::vector<PitchPoint> pitchTrack(const std::vector<float>& signal, double fromSeconds, double toSeconds)
{
    const auto x = withoutOffset(signal);
    std::vector<double> crossings;
    const size_t end = std::min(x.size(), (size_t) (toSeconds * rate));
    for (size_t i = (size_t) (fromSeconds * rate) + 1; i < end; ++i)
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
            crossings.push_back(((double) i - 1.0 + x[i - 1] / (x[i - 1] - x[i])) / rate);
    std::vector<PitchPoint> track;
    for (size_t i = 1; i < crossings.size(); ++i)
        track.push_back({ 0.5 * (crossings[i] + crossings[i - 1]), 1.0 / (crossings[i] - crossings[i - 1]) });
    return track;
}

// How far b lies above a, in cents.
double centsBetween(double a, double b)
{
    return measure::cents(b, a);
}

// A one-second 880 Hz sine sample for the resynthesis model, analysed as the editor's drop would.
void loadSine(TormelDrizzekProcessor& p, const juce::File& folder)
{
    const auto file = folder.getChildFile("sine A5.wav");
    {
        juce::AudioBuffer<float> audio(1, 48000);
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample(0, i, 0.5f * (float) std::sin(2.0 * juce::MathConstants<double>::pi * 880.0 * i / 48000.0));
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer(
            wav.createWriterFor(new juce::FileOutputStream(file), 48000.0, 1, 24, {}, 0));
        ASSERT_NE(writer, nullptr);
        writer->writeFromAudioSampleBuffer(audio, 0, audio.getNumSamples());
    }
    loadSample(p, file);
}

struct ModelCase
{
    const char* name;
    OscillatorType type;
    std::vector<std::pair<const char*, float>> parameters;
};

// Each model set to sound close to a sine, so that zero crossings read its pitch.
const std::vector<ModelCase>& modelCases()
{
    static const std::vector<ModelCase> cases{
        { "classic sine", OscillatorType::classic, {} },
        { "modulation at index 0", OscillatorType::modulation, { { "modIndex", 0.0f } } },
        { "split string", OscillatorType::splitString, { { "splitBrightness", 0.0f }, { "splitDecay", 0.9999f } } },
        { "resynthesis of a sine", OscillatorType::resynthesis, { { "resynthesisLoop", 1 } } },
    };
    return cases;
}

void prepareModel(TormelDrizzekProcessor& p, const ModelCase& model, const juce::File& folder)
{
    p.setOscillatorType(model.type);
    p.setClassicWaveform(0); // sine
    if (model.type == OscillatorType::resynthesis)
        loadSine(p, folder);
    for (const auto& [id, value] : model.parameters)
        set(p, id, value);
    set(p, "mono", 2); // legato
    set(p, "portamento", (float) portamento);
    set(p, "drift", 0.0f);
}
} // namespace

class ProcessorGlide : public ProcessorFixture<>
{
};

TEST_F(ProcessorGlide, AnOctaveGlideMovesSmoothlyAtLargeBlocksInEveryModel)
{
    // A5 then A6 legato: 1200 cents in 0.1 s, 12 cents a millisecond.
    const double glideStart = 0.3;
    const double centsPerSecond = 1200.0 / portamento;
    for (const auto& model : modelCases())
    {
        SCOPED_TRACE(model.name);
        TormelDrizzekProcessor p;
        prepareModel(p, model, settings.dir);
        const auto out = play(p, { { 0.0, 81 }, { glideStart, 93 } }, glideStart + 0.2);
        // From before the glide to a little after it: a plucked string decays fast at 1760 Hz.
        const auto track = pitchTrack(out, glideStart - 0.05, glideStart + portamento + 0.04);
        ASSERT_GT(track.size(), 100u);

        double largestRate = 0.0;
        for (size_t i = 1; i < track.size(); ++i)
        {
            // Over less than a millisecond the allowance is still a millisecond's worth.
            const double span = std::max(track[i].seconds - track[i - 1].seconds, 0.001);
            const double moved = std::abs(centsBetween(track[i - 1].hz, track[i].hz));
            largestRate = std::max(largestRate, moved / span);
        }
        EXPECT_LE(largestRate, 2.0 * centsPerSecond);

        // Linear in cents: half-way 600 cents below the new note; at the end on it.
        for (const auto& point : track)
        {
            const double t = point.seconds - glideStart;
            const double expected = t < 0.0 ? -1200.0 : (t >= portamento ? 0.0 : -1200.0 * (1.0 - t / portamento));
            if (std::abs(t) > 0.003 && std::abs(t - portamento) > 0.003)
            {
                EXPECT_NEAR(centsBetween(1760.0, point.hz), expected, 12.0) << "t = " << t;
            }
        }
    }
}

TEST_F(ProcessorGlide, ALegatoNoteDuringAGlideStartsWhereThePitchIs)
{
    // A5 then A6 legato; half-way through that glide (600 cents below A6, 1245 Hz) E6 is taken:
    // the new glide runs from 1245 Hz up the remaining 100 cents to E6 (1319 Hz), never back to A6.
    const double firstGlide = 0.3;
    const double secondGlide = firstGlide + 0.5 * portamento;
    const double e6 = 880.0 * std::exp2(7.0 / 12.0);
    const double halfWay = 880.0 * std::exp2(0.5);
    const double startCents = centsBetween(e6, halfWay); // -100
    for (const auto& model : modelCases())
    {
        SCOPED_TRACE(model.name);
        TormelDrizzekProcessor p;
        prepareModel(p, model, settings.dir);
        const auto out = play(p, { { 0.0, 81 }, { firstGlide, 93 }, { secondGlide, 88 } }, secondGlide + 0.2);
        const auto track = pitchTrack(out, secondGlide - 0.02, secondGlide + portamento + 0.04);
        ASSERT_GT(track.size(), 50u);
        for (size_t i = 1; i < track.size(); ++i)
        {
            const double span = std::max(track[i].seconds - track[i - 1].seconds, 0.001);
            EXPECT_LE(std::abs(centsBetween(track[i - 1].hz, track[i].hz)) / span, 2.0 * 1200.0 / portamento)
                << "at " << track[i].seconds - secondGlide;
        }
        for (const auto& point : track)
        {
            const double t = point.seconds - secondGlide;
            if (t > 0.003 && std::abs(t - portamento) > 0.003)
            {
                const double expected = t >= portamento ? 0.0 : startCents * (1.0 - t / portamento);
                EXPECT_NEAR(centsBetween(e6, point.hz), expected, 6.0) << "t = " << t;
            }
        }
    }
}
