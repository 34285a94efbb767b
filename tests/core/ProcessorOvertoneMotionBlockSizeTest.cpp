// The overtone envelopes move the partials the same way whatever blocks the host renders in: a
// host that bounces offline in long (or uneven) buffers hears what live playback in short ones
// does, in pitch and in level.
#include "support/ProcessorTestSupport.h"

#include "support/Measure.h"

#include <cmath>
#include <random>
#include <vector>

using namespace tormeldrizzek;
using namespace tormeldrizzek::testsupport;

namespace
{
constexpr double seconds = 0.3;
constexpr double f0 = 220.0; // A3
constexpr double stretchAmount = 0.5;
constexpr double stretchDecay = 1.0;

// Host block lengths: one fixed length, or uneven ones up to 4096 from a fixed seed (0).
std::vector<int> blockLengths(int block, int total)
{
    std::vector<int> lengths;
    std::mt19937 random(31);
    std::uniform_int_distribution<int> uneven(1, 4096);
    for (int done = 0; done < total;)
    {
        const int n = std::min(block > 0 ? block : uneven(random), total - done);
        lengths.push_back(n);
        done += n;
    }
    return lengths;
}

// One note from the first sample, its stretch rising from 1 to 1.5 over the stretch envelope's
// attack and falling back to 1 on its decay, rendered in the given host blocks: octaves at one
// level (waveform -1) or a Classic waveform.
std::vector<float> render(double rate, int block, int waveform, double attack)
{
    TormelDrizzekProcessor p;
    if (waveform >= 0)
    {
        p.setOscillatorType(OscillatorType::classic);
        p.setClassicWaveform(waveform);
    }
    else
    {
        // Octaves at one level: partial k lies at f0 x 2^((k - 1) x stretch).
        p.setOscillatorType(OscillatorType::geometric);
        setParameterValue(p, "geometricInterval", 1200.0f);
        setParameterValue(p, "geometricBrightness", 1.0f);
    }
    setParameterValue(p, "drift", 0.0f);
    setParameterValue(p, "additiveFxStretch", 1.0f);
    setParameterValue(p, "stretchEnvAmount", (float) stretchAmount);
    setParameterValue(p, "stretchAttack", (float) attack);
    setParameterValue(p, "stretchDecay", (float) stretchDecay);
    setParameterValue(p, "stretchSustain", 0.0f);

    const auto lengths = blockLengths(block, (int) (seconds * rate));
    int longest = 0;
    for (const int n : lengths)
        longest = std::max(longest, n);
    p.prepareToPlay(rate, longest);
    std::vector<float> out;
    juce::AudioBuffer<float> buffer(2, longest);
    for (const int n : lengths)
    {
        juce::MidiBuffer midi;
        if (out.empty())
            midi.addEvent(juce::MidiMessage::noteOn(1, 57, (juce::uint8) 127), 0);
        buffer.setSize(2, n, false, false, true);
        p.processBlock(buffer, midi);
        out.insert(out.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + n);
    }
    return out;
}

// The third octave partial (ratio 4 before the stretch) on the envelope: the level rises by
// 1 / (attack x rate) a sample (to 1 at the first step for attack 0), then falls by its per-sample
// factor towards 0.0001. Used only to move the signal down near the partial; the renders are
// compared with one another.
std::vector<double> thirdOctaveHz(double rate, double attack, size_t count)
{
    const double rise = attack > 0.0 ? 1.0 / (attack * rate) : 1.0;
    const double factor = std::exp(std::log(0.0001) / (stretchDecay * rate));
    std::vector<double> hz(count);
    double level = 0.0;
    bool rising = true;
    for (size_t t = 0; t < count; ++t)
    {
        hz[t] = f0 * std::pow(4.0, 1.0 + level * stretchAmount);
        if (rising && level + rise >= 1.0)
            level = 1.0, rising = false;
        else
            level = rising ? level + rise : level * factor;
    }
    return hz;
}

struct HostCase
{
    double rate;
    int block;           // 0: uneven blocks up to 4096
    double attack = 0.0; // of the stretch envelope, seconds
};

void PrintTo(const HostCase& c, std::ostream* os)
{
    *os << c.rate << " Hz, " << (c.block > 0 ? std::to_string(c.block) : std::string("uneven")) << " blocks, attack "
        << c.attack << " s";
}

std::string caseName(const ::testing::TestParamInfo<HostCase>& info)
{
    const auto block = info.param.block > 0 ? std::to_string(info.param.block) : std::string("Uneven");
    return "rate" + std::to_string((int) info.param.rate) + "Block" + block + "Attack"
           + std::to_string((int) std::lround(info.param.attack * 1000.0)) + "ms";
}
} // namespace

class ProcessorOvertoneMotionBlockSize : public ProcessorFixture<::testing::TestWithParam<HostCase>>
{
};

TEST_P(ProcessorOvertoneMotionBlockSize, AStretchSweepFollowsThe64SampleRenderInPitch)
{
    const auto [rate, block, attack] = GetParam();
    const auto reference = render(rate, 64, -1, attack);
    const auto hosted = render(rate, block, -1, attack);
    ASSERT_EQ(reference.size(), hosted.size());
    const auto expected = thirdOctaveHz(rate, attack, reference.size());
    // Its neighbours lie at least 2 f0 away: the averages null 440 Hz and its multiples.
    const int window = (int) std::lround(rate / (2.0 * f0));
    const int span = (int) std::lround(0.001 * rate);
    const auto a = measure::partialOffsetCents(reference.data(), reference.size(), rate, expected, window, span);
    const auto b = measure::partialOffsetCents(hosted.data(), hosted.size(), rate, expected, window, span);

    double worst = 0.0;
    for (size_t t = (size_t) (0.01 * rate); t < (size_t) (0.2 * rate); ++t)
    {
        ASSERT_FALSE(std::isnan(a[t]) || std::isnan(b[t])) << t;
        worst = std::max(worst, std::abs(b[t] - a[t]));
    }
    EXPECT_LE(worst, 5.0);
}

TEST_P(ProcessorOvertoneMotionBlockSize, AStretchedSawtoothKeepsThe64SampleRendersLevel)
{
    const auto [rate, block, attack] = GetParam();
    const auto reference = render(rate, 64, 4, attack); // sawtooth
    const auto hosted = render(rate, block, 4, attack);
    ASSERT_EQ(reference.size(), hosted.size());
    const auto window = (size_t) (0.01 * rate);
    double worst = 0.0;
    for (size_t from = 0; from + window <= reference.size(); from += window)
    {
        const double a = measure::rms(reference.data() + from, window);
        const double b = measure::rms(hosted.data() + from, window);
        ASSERT_GT(a, 0.0) << from;
        worst = std::max(worst, std::abs(measure::toDb(b / a)));
    }
    EXPECT_LE(worst, 0.5);
}

INSTANTIATE_TEST_SUITE_P(HostBlocks, ProcessorOvertoneMotionBlockSize,
                         ::testing::Values(HostCase{ 44100.0, 512 }, HostCase{ 44100.0, 2048 },
                                           HostCase{ 44100.0, 4096 }, HostCase{ 44100.0, 0 }, HostCase{ 96000.0, 4096 },
                                           HostCase{ 96000.0, 0 }, HostCase{ 22050.0, 4096 },
                                           // The attack's peak inside a block that stays whole.
                                           HostCase{ 44100.0, 512, 0.02 }, HostCase{ 44100.0, 4096, 0.02 }),
                         caseName);
