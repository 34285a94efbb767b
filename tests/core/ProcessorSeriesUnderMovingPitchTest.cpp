// Partials that lie a number of Hz from the fundamental (an arithmetic series, the overtone
// offset) while the pitch moves inside a host block: each keeps its distance in Hz sample by
// sample, at any block size, under a glide and under the pitch envelope alike.
#include "support/ProcessorTestSupport.h"

#include "support/Measure.h"

#include <cmath>
#include <functional>
#include <vector>

using namespace tormeldrizzek;
using namespace tormeldrizzek::testsupport;

namespace
{
constexpr double rate = 48000.0;
constexpr double moveSeconds = 0.1; // the glide's portamento and the pitch envelope's attack
constexpr double moveStart = 0.3;   // the glide's second note, or the pitch envelope's note

enum class Motion
{
    glide,         // A2 held, A3 legato at moveStart: an octave up over the portamento time
    pitchEnvelope, // A3 at moveStart, its pitch envelope rising from an octave down over its attack
};

// The fundamental under either motion, sample by sample from the moving note's start: an octave
// below A3 rising linearly in cents to A3 over moveSeconds (both start from their first sample).
double fundamentalHz(double secondsFromStart)
{
    if (secondsFromStart < 0.0)
        return 110.0;
    if (secondsFromStart >= moveSeconds)
        return 220.0;
    return 220.0 * std::exp2(secondsFromStart / moveSeconds - 1.0);
}

struct SeriesCase
{
    const char* name;
    OscillatorType type;
    int waveform; // Classic only
    std::vector<std::pair<const char*, float>> parameters;
    // The watched partial from the fundamental.
    std::function<double(double)> partialHz;
    double neighbourSpacingHz; // the smallest distance of any other partial, at the lowest pitch
    Motion motion;
};

const std::vector<SeriesCase>& seriesCases()
{
    static const std::vector<SeriesCase> cases{
        { "arithmetic glide",
          OscillatorType::arithmetic,
          0,
          { { "arithmeticStep", 1000.0f }, { "arithmeticBrightness", 1.0f } },
          [](double f0) { return f0 + 1000.0; },
          1000.0,
          Motion::glide },
        { "arithmetic pitch envelope",
          OscillatorType::arithmetic,
          0,
          { { "arithmeticStep", 1000.0f }, { "arithmeticBrightness", 1.0f } },
          [](double f0) { return f0 + 1000.0; },
          1000.0,
          Motion::pitchEnvelope },
        { "arithmetic with offset",
          OscillatorType::arithmetic,
          0,
          { { "arithmeticStep", 500.0f }, { "arithmeticBrightness", 1.0f }, { "additiveFxOffset", 100.0f } },
          [](double f0) { return f0 + 600.0; },
          600.0,
          Motion::glide },
        // Square rows have indices 0, 2, 4: the third harmonic takes two offsets.
        { "classic square with offset",
          OscillatorType::classic,
          5,
          { { "additiveFxOffset", 100.0f } },
          [](double f0) { return 3.0 * f0 + 200.0; },
          2.0 * 110.0 + 200.0,
          Motion::glide },
        { "geometric two octaves with offset",
          OscillatorType::geometric,
          0,
          { { "geometricInterval", 2400.0f }, { "geometricBrightness", 1.0f }, { "additiveFxOffset", 100.0f } },
          [](double f0) { return 4.0 * f0 + 100.0; },
          3.0 * 110.0 + 100.0,
          Motion::glide },
    };
    return cases;
}

std::vector<float> render(const SeriesCase& c, int block)
{
    TormelDrizzekProcessor p;
    p.setOscillatorType(c.type);
    p.setClassicWaveform(c.waveform);
    p.setQuality(64);
    for (const auto& [id, value] : c.parameters)
        setParameterValue(p, id, value);
    setParameterValue(p, "drift", 0.0f);
    std::vector<std::pair<int, int>> notes; // sample, note
    if (c.motion == Motion::glide)
    {
        setParameterValue(p, "mono", 2); // legato
        setParameterValue(p, "portamento", (float) moveSeconds);
        notes = { { 0, 45 }, { (int) (moveStart * rate), 57 } };
    }
    else
    {
        setParameterValue(p, "pitchEnvAttack", (float) moveSeconds);
        setParameterValue(p, "pitchEnvSustain", 1.0f);
        setParameterValue(p, "pitchEnvAmount", 1200.0f);
        notes = { { (int) (moveStart * rate), 45 } };
    }

    p.prepareToPlay(rate, block);
    const int total = (int) ((moveStart + 2.0 * moveSeconds) * rate);
    std::vector<float> out((size_t) total);
    juce::AudioBuffer<float> buffer(2, block);
    for (int pos = 0; pos < total; pos += block)
    {
        const int n = std::min(block, total - pos);
        juce::MidiBuffer midi;
        for (const auto& [at, note] : notes)
            if (at >= pos && at < pos + n)
                midi.addEvent(juce::MidiMessage::noteOn(1, note, (juce::uint8) 127), at - pos);
        buffer.setSize(2, n, false, false, true);
        p.processBlock(buffer, midi);
        std::copy(buffer.getReadPointer(0), buffer.getReadPointer(0) + n, out.begin() + pos);
    }
    return out;
}
} // namespace

class ProcessorSeriesUnderMovingPitch : public ProcessorFixture<::testing::TestWithParam<int>>
{
};

TEST_P(ProcessorSeriesUnderMovingPitch, APartialSpacedInHzKeepsItsDistanceFromTheMovingFundamental)
{
    const int block = GetParam();
    for (const auto& c : seriesCases())
    {
        SCOPED_TRACE(c.name);
        const auto out = render(c, block);
        std::vector<double> expected(out.size());
        for (size_t t = 0; t < out.size(); ++t)
        {
            // The pitch envelope's note has the fundamental of its start before it sounds.
            const double fromStart = ((double) t - moveStart * rate) / rate;
            expected[t] =
                c.partialHz(fundamentalHz(c.motion == Motion::pitchEnvelope ? std::max(fromStart, 0.0) : fromStart));
        }
        // Every other partial lies a multiple of the spacing away, or further: the averages null it.
        const int window = (int) std::lround(rate / c.neighbourSpacingHz);
        const auto cents = measure::partialOffsetCents(out.data(), out.size(), rate, expected, window, 96);

        // Across the move and after it; the smoothing blurs the corner where the motion starts.
        double worst = 0.0;
        const size_t from = (size_t) ((moveStart + 0.01) * rate),
                     to = (size_t) ((moveStart + 1.9 * moveSeconds) * rate);
        for (size_t t = from; t < to; ++t)
        {
            ASSERT_FALSE(std::isnan(cents[t])) << t;
            worst = std::max(worst, std::abs(cents[t]));
        }
        EXPECT_LE(worst, 10.0);
    }
}

INSTANTIATE_TEST_SUITE_P(HostBlocks, ProcessorSeriesUnderMovingPitch, ::testing::Values(64, 1024, 4096),
                         [](const auto& info) { return "block" + std::to_string(info.param); });
