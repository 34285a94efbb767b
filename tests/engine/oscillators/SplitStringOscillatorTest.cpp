#include "engine/oscillators/LinearCongruentialRandom.h"
#include "engine/primitives/PinkNoiseFilter.h"
#include "engine/oscillators/SplitStringOscillator.h"
#include "engine/oscillators/StringResonance.h"
#include "support/Measure.h"
#include "support/OscillatorRender.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <iterator>
#include <limits>
#include <vector>

using tormeldrizzek::findStringResonance;
using tormeldrizzek::LinearCongruentialRandom;
using tormeldrizzek::PinkNoiseFilter;
using tormeldrizzek::SplitStringOscillator;
namespace measure = tormeldrizzek::measure;

namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double rate = 44100.0;
constexpr std::int64_t seed = 20240611;

// A rate at which a loop of 100 samples plus the loss filter's delay plays close to 440 Hz; the
// frequency that makes both segments exactly 25 samples leaves (practically) no interpolation in
// the loop.
constexpr double stringRate = 44220.0;

// Normalised tuning control value for a key offset (the inverse of 256 v - 128).
float tuningValue(int offset)
{
    return static_cast<float>((offset + 128) / 256.0);
}

double keyRatio(int offset)
{
    return std::pow(2.0, offset / 12.0);
}

using measure::cents;

// Phase delay in samples, at w radians per sample, of a linearly interpolated read of nominal
// delay d: (1 - mu) x[n - m] + mu x[n - m - 1].
double readPhaseDelay(double d, double w)
{
    const double m = std::floor(d), mu = d - m;
    return m + std::atan2(mu * std::sin(w), 1.0 - mu + mu * std::cos(w)) / w;
}

// Phase delay of the pickup end's loss filter b + (1 - b)(1 + z^-1)/2 at w.
double lossPhaseDelay(double brightness, double w)
{
    const std::complex<double> delayed = std::polar(1.0, -w);
    return -std::arg(brightness + (1.0 - brightness) * 0.5 * (1.0 + delayed)) / w;
}

struct StringSetup
{
    double hz = 441.0;
    float brightness = 0.5f;
    float tension = 0.0f;
    int tuning1 = 0;
    int tuning2 = 0;
    float decayValue = -1.0f; // below 0: keep the default decay
    double sampleRate = rate;
};

// Prepares, sets the controls, hands the planes a twelve-equal tuning would give and plucks.
void setUp(SplitStringOscillator& osc, const StringSetup& s)
{
    osc.prepare(s.sampleRate, 512);
    osc.setParameter(2, s.brightness);
    osc.setParameter(5, s.tension);
    osc.setParameter(3, tuningValue(s.tuning1));
    osc.setParameter(4, tuningValue(s.tuning2));
    if (s.decayValue >= 0.0f)
        osc.setParameter(0, s.decayValue);
    osc.setFrequencyHz(s.hz);
    int offsets[2] = {};
    const int count = osc.getPitchPlaneOffsets(offsets, 2);
    double planes[2] = {};
    for (int i = 0; i < count; ++i)
        planes[i] = s.hz * keyRatio(offsets[i]);
    osc.setPitchPlanes(planes, count);
    osc.start(1.0f, true);
}

std::vector<float> render(SplitStringOscillator& osc, int count, int block = 441)
{
    return tormeldrizzek::oscillatortest::render(osc, count, block);
}

// The frequency of a 100-sample loop plus the loss filter's (1 - b)/2 samples at brightness 0 or 1
// (where that delay does not depend on the pitch), or the next representable frequencies above it,
// until rounding leaves both segments at no more than 25 samples: the pluck's whole-sample pieces
// are then exactly 25 long.
double twentyFiveSampleHz(float brightness)
{
    double hz = stringRate / (100.0 + 0.5 * (1.0 - brightness));
    for (int i = 0; i < 1000; ++i, hz = std::nextafter(hz, 1e9))
    {
        SplitStringOscillator probe(seed);
        probe.prepare(stringRate, 64);
        probe.setParameter(2, brightness);
        probe.setFrequencyHz(hz);
        if (probe.getTargetDelay1() <= 25.0 && probe.getTargetDelay2() <= 25.0)
            break;
    }
    return hz;
}

bool silent(const std::vector<float>& x)
{
    return measure::peak(x.data(), x.size()) == 0.0;
}
} // namespace

TEST(SplitStringOscillatorTest, NameAndParameterCount)
{
    SplitStringOscillator osc(seed);
    EXPECT_STREQ(osc.getName(), "Split String");
    EXPECT_EQ(osc.getNumParameters(), 6);
    EXPECT_EQ(osc.getCapacity(), 2207); // ceil(44100 / 20) + 2
}

TEST(SplitStringOscillatorTest, DefaultsReadBackThroughGetParameter)
{
    SplitStringOscillator osc(seed);
    struct Case
    {
        int index;
        double expected;
    };
    const Case cases[] = {
        { 0, (0.996 - 0.9) / 0.0999 },
        { 1, 0.0 },
        { 2, 0.5 },
        { 3, 0.5 },
        { 4, 0.5 },
        { 5, 0.0 },
        { 6, 0.0 },
        { 64, 0.0 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR(osc.getParameter(c.index), c.expected, 1e-6) << "index " << c.index;
}

TEST(SplitStringOscillatorTest, ParameterMappingsClampAndRound)
{
    struct Case
    {
        int index;
        float value;
        double readBack;
    };
    const Case cases[] = {
        { 0, 0.0f, 0.0 },
        { 0, 1.0f, 1.0 },
        { 0, 0.25f, 0.25 },
        { 0, -4.0f, 0.0 },
        { 0, 1e5f, 1.0 },
        { 2, 0.3f, 0.3 },
        { 2, -1.0f, 0.0 },
        { 2, 9.0f, 1.0 },
        { 5, 0.7f, 0.7 },
        { 5, 2.0f, 1.0 },
        { 3, 0.0f, 0.0 },
        { 3, 1.0f, 1.0 },
        { 4, 0.5f, 0.5 },
        { 4, 128.5f / 256.0f, 0.5 },           // 128.5 is a tie, to even 128: offset 0
        { 3, 129.5f / 256.0f, 130.0 / 256.0 }, // 129.5 is a tie, to even 130: offset +2
        { 3, 0.1f, 26.0 / 256.0 },             // 25.6 rounds to 26: offset -102
    };
    for (const auto& c : cases)
    {
        SplitStringOscillator osc(seed);
        osc.setParameter(c.index, c.value);
        EXPECT_NEAR(osc.getParameter(c.index), c.readBack, 1e-6) << "index " << c.index << " value " << c.value;
    }

    SplitStringOscillator osc(seed);
    osc.setParameter(5, 0.4f);
    osc.setParameter(5, std::numeric_limits<float>::quiet_NaN()); // ignored
    EXPECT_NEAR(osc.getParameter(5), 0.4, 1e-7);
}

TEST(SplitStringOscillatorTest, PlaneOffsetsOnlyWhenATuningIsSet)
{
    SplitStringOscillator osc(seed);
    int offsets[2] = { 99, 99 };
    EXPECT_EQ(osc.getPitchPlaneOffsets(offsets, 2), 0);
    EXPECT_EQ(offsets[0], 99);

    osc.setParameter(3, tuningValue(7));
    EXPECT_EQ(osc.getPitchPlaneOffsets(offsets, 0), 0);
    EXPECT_EQ(osc.getPitchPlaneOffsets(offsets, 1), 1);
    EXPECT_EQ(offsets[0], 7);
    EXPECT_EQ(offsets[1], 99);
    EXPECT_EQ(osc.getPitchPlaneOffsets(offsets, 2), 2);
    EXPECT_EQ(offsets[1], 0);

    osc.setParameter(3, tuningValue(0));
    osc.setParameter(4, tuningValue(-5));
    EXPECT_EQ(osc.getPitchPlaneOffsets(offsets, 2), 2);
    EXPECT_EQ(offsets[0], 0);
    EXPECT_EQ(offsets[1], -5);
}

// The loop's phase at the played pitch is one whole period: four interpolated reads and the loss
// filter's own delay (a quarter sample at the default brightness 0.5, at this pitch a little less).
TEST(SplitStringOscillatorTest, UniformStringLoopHoldsOnePeriodOfPhase)
{
    struct Case
    {
        float tension;
        int tuning1;
        int tuning2;
    };
    const Case cases[] = {
        { 0.0f, 0, 0 },
        { 1.0f, 0, 0 }, // equal splits: the junction does not move the mode
        { 0.0f, 7, 0 }, // transparent junction: any split is uniform
    };
    for (const auto& c : cases)
    {
        SplitStringOscillator osc(seed);
        StringSetup s;
        s.tension = c.tension;
        s.tuning1 = c.tuning1;
        s.tuning2 = c.tuning2;
        setUp(osc, s);
        EXPECT_EQ(osc.getResonance(), pi);
        const double w = 2.0 * pi * 441.0 / 44100.0;
        const double p1 = readPhaseDelay(osc.getTargetDelay1(), w);
        const double p2 = readPhaseDelay(osc.getTargetDelay2(), w);
        const double loss = lossPhaseDelay(0.5, w);
        EXPECT_NEAR(2.0 * p1 + 2.0 * p2 + loss, 100.0, 1e-9);
        if (c.tuning1 == 0 && c.tuning2 == 0)
        {
            EXPECT_EQ(osc.getSplit1(), 0.5);
            if (c.tension == 0.0f)
            {
                EXPECT_EQ(osc.getTargetDelay1(), osc.getTargetDelay2());
            }
            else
            {
                // A reflecting junction: each half is a quarter period on its own, and the loss
                // filter's delay belongs to segment 2.
                EXPECT_NEAR(p1, 25.0, 1e-9);
                EXPECT_NEAR(p2 + 0.5 * loss, 25.0, 1e-9);
            }
        }
        else
        {
            // Segment shares follow the planes' periods: 2^(-7/12) : 1; through the transparent
            // junction the loss filter's delay is shared like the lengths.
            const double q1 = 1.0 / keyRatio(c.tuning1);
            EXPECT_NEAR(osc.getSplit1(), q1 / (q1 + 1.0), 1e-12);
            EXPECT_NEAR(p1 + 0.5 * loss * osc.getSplit1(), osc.getSplit1() * 50.0, 1e-9);
        }
    }
}

TEST(SplitStringOscillatorTest, PlaysFourFortyOneHzWithinOneCent)
{
    SplitStringOscillator osc(seed);
    StringSetup s;
    s.brightness = 0.0f;
    setUp(osc, s);
    const auto out = render(osc, 44100);
    const double f = measure::peakFrequency(out.data(), out.size(), rate, 220.0, 880.0);
    EXPECT_NEAR(cents(f, 441.0), 0.0, 1.0) << f << " Hz";
}

TEST(SplitStringOscillatorTest, TensionWithUnequalSegmentsKeepsThePlayedPitch)
{
    struct Case
    {
        double hz;
        float brightness;
        float tension;
        int tuning1;
        int tuning2;
    };
    const Case cases[] = {
        { 441.0, 0.0f, 1.0f, 7, 0 }, { 441.0, 0.5f, 1.0f, 7, 0 },  { 110.0, 0.0f, 1.0f, 7, 0 },
        { 441.0, 0.5f, 0.5f, 7, 0 }, { 220.0, 0.5f, 1.0f, 0, 12 }, { 220.0, 0.5f, 0.8f, -5, 3 },
    };
    for (const auto& c : cases)
    {
        SplitStringOscillator osc(seed);
        StringSetup s;
        s.hz = c.hz;
        s.brightness = c.brightness;
        s.tension = c.tension;
        s.tuning1 = c.tuning1;
        s.tuning2 = c.tuning2;
        setUp(osc, s);
        EXPECT_NE(osc.getResonance(), pi); // the reflecting junction moves the uniform string's mode
        const auto out = render(osc, 22050);
        // The strongest component within an octave either side must be the played note.
        const double f = measure::peakFrequency(out.data(), out.size(), rate, c.hz / 2.0, c.hz * 2.0);
        EXPECT_NEAR(cents(f, c.hz), 0.0, 10.0) << c.hz << " Hz, tunings " << c.tuning1 << "/" << c.tuning2;
    }
}

// The loop's pitch comes from its phase: the loss filter's delay depends on the brightness (and on
// the pitch unless the brightness is 0 or 1), each interpolated read adds its own, and with tension
// the loss filter belongs to segment 2 alone. The played pitch holds on every one of them.
TEST(SplitStringOscillatorTest, PlayedPitchHoldsWithinThreeCentsFromA1ToC8)
{
    struct Setting
    {
        float tension;
        int tuning1;
        int tuning2;
    };
    const Setting settings[] = { { 0.0f, 0, 0 },  { 1.0f, 0, 0 },  { 0.5f, 7, 0 },
                                 { 1.0f, -5, 3 }, { 1.0f, 12, 0 }, { 0.3f, -5, 3 } };
    const int notes[] = { 33, 40, 45, 57, 69, 76, 81, 93, 100, 105, 108 }; // A1 .. C8
    for (double sampleRate : { 44100.0, 48000.0, 96000.0 })
        for (float brightness : { 0.0f, 0.3f, 0.5f, 1.0f })
            for (const auto& setting : settings)
                for (int note : notes)
                {
                    const double hz = 440.0 * std::pow(2.0, (note - 69) / 12.0);
                    SplitStringOscillator osc(seed);
                    StringSetup s;
                    s.sampleRate = sampleRate;
                    s.hz = hz;
                    s.brightness = brightness;
                    s.tension = setting.tension;
                    s.tuning1 = setting.tuning1;
                    s.tuning2 = setting.tuning2;
                    s.decayValue = 1.0f; // the longest ring: the clearest peak
                    setUp(osc, s);
                    // The first 24 periods (the highest notes die away within a few dozen): a Hann
                    // window then separates the fundamental from its neighbours, and since the
                    // weights of a decaying tone are all positive its peak stays on the pitch.
                    const int window = static_cast<int>(24.0 * sampleRate / hz);
                    const auto out = render(osc, window, 512);
                    const double f =
                        measure::peakFrequency(out.data(), static_cast<std::size_t>(window), sampleRate,
                                               hz * std::pow(2.0, -0.6 / 12.0), hz * std::pow(2.0, 0.6 / 12.0));
                    EXPECT_NEAR(cents(f, hz), 0.0, 3.0)
                        << sampleRate << " Hz rate, note " << note << ", brightness " << brightness << ", tension "
                        << setting.tension << ", tunings " << setting.tuning1 << "/" << setting.tuning2;
                }
}

// After two seconds at brightness 0 the string rings almost as a sine, whose own sample steps are
// small; a junction that jumped at the block boundary would step every wave passing it at once,
// while one that glides across the block leaves no step beyond the tone's own. (The loss filter
// glides the same way, but a brightness jump moves its output by at most half of one sample step
// of the tone, so it cannot click to begin with.)
TEST(SplitStringOscillatorTest, TensionChangesGlideAcrossTheBlock)
{
    struct Case
    {
        float from, to, brightness;
    };
    const Case cases[] = { { 0.0f, 1.0f, 0.0f }, { 1.0f, 0.0f, 0.0f }, { 0.2f, 0.9f, 0.3f } };
    for (const auto& c : cases)
    {
        SplitStringOscillator osc(seed);
        StringSetup s;
        s.hz = 220.0;
        s.brightness = c.brightness;
        s.tuning1 = 7;
        s.decayValue = 1.0f;
        s.tension = c.from;
        setUp(osc, s);
        const auto largestStep = [](const std::vector<float>& x) {
            double largest = 0.0;
            for (std::size_t i = 1; i < x.size(); ++i)
                largest = std::max(largest, static_cast<double>(std::abs(x[i] - x[i - 1])));
            return largest;
        };
        render(osc, static_cast<int>(2.0 * rate) - 4410, 512);
        const double before = largestStep(render(osc, 4410, 512));
        osc.setParameter(5, c.to);
        const double during = largestStep(render(osc, 4410, 512));
        render(osc, 22050, 512);
        const double after = largestStep(render(osc, 4410, 512));
        EXPECT_LE(during, 2.0 * std::max(before, after))
            << "tension " << c.from << " to " << c.to << ": steps " << before << " / " << after;
    }
}

// For shares 1/3 and 2/3 the root has a closed form: with u = cot(w/3) and the double-angle
// cotangent, cot(w/3) + r cot(2w/3) = 0 gives u^2 = r / (r + 2), and the mirrored string
// cot(2w/3) + r cot(w/3) = 0 gives u^2 = 1 / (1 + 2r).
TEST(SplitStringOscillatorTest, ResonanceRootMatchesClosedForm)
{
    for (double k : { -0.98, -0.5, -0.1, 0.3, 0.9 })
    {
        const double r = (1.0 - k) / (1.0 + k);
        EXPECT_NEAR(findStringResonance(1.0 / 3.0, 2.0 / 3.0, k, -1.0), 3.0 * std::atan(std::sqrt((r + 2.0) / r)),
                    1e-12)
            << k;
        EXPECT_NEAR(findStringResonance(2.0 / 3.0, 1.0 / 3.0, k, -1.0), 3.0 * std::atan(std::sqrt(1.0 + 2.0 * r)),
                    1e-12)
            << k;
        EXPECT_NEAR(findStringResonance(0.5, 0.5, k, -1.0), pi, 1e-12) << k;
    }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(findStringResonance(0.0, 1.0, -0.5, 1.25), 1.25); // no sign change: keeps the previous value
    EXPECT_EQ(findStringResonance(nan, 0.5, -0.5, 1.25), 1.25);
}

TEST(SplitStringOscillatorTest, DelaysFollowTheRootOfTheSplitString)
{
    // Tunings +12 and 0 give periods 1/2 : 1, shares 1/3 and 2/3; full tension gives r = 99.
    SplitStringOscillator osc(seed);
    StringSetup s;
    s.hz = 220.0;
    s.tension = 1.0f;
    s.tuning1 = 12;
    setUp(osc, s);
    const double r = (1.0 + 0.98) / (1.0 - 0.98);
    const double root = 3.0 * std::atan(std::sqrt((r + 2.0) / r));
    EXPECT_NEAR(osc.getSplit1(), 1.0 / 3.0, 1e-12);
    EXPECT_NEAR(osc.getResonance(), root, 1e-12);
    // At the played pitch each segment's one-way phase is its share of the root; the loss filter
    // at segment 2's far end adds half its delay each way.
    const double w = 2.0 * pi * 220.0 / rate;
    EXPECT_NEAR(w * readPhaseDelay(osc.getTargetDelay1(), w), root / 3.0, 1e-9);
    EXPECT_NEAR(w * (readPhaseDelay(osc.getTargetDelay2(), w) + 0.5 * lossPhaseDelay(0.5, w)), root * 2.0 / 3.0, 1e-9);
}

// With equal integer segment delays (25 samples each) the loop has no interpolation loss: every
// period each harmonic keeps decay x |(1 - b) (1 + e^-jw) / 2 + b| of its amplitude.
TEST(SplitStringOscillatorTest, LossFilterSetsEachHarmonicsDecay)
{
    struct Case
    {
        float brightness;
        float decayValue;
        int harmonic;
    };
    const Case cases[] = {
        { 1.0f, 0.0f, 1 },
        { 1.0f, 0.0f, 5 },
        { 1.0f, (0.996f - 0.9f) / 0.0999f, 1 },
        { 1.0f, 1.0f, 3 },
        { 0.0f, (0.996f - 0.9f) / 0.0999f, 1 },
        { 0.0f, (0.996f - 0.9f) / 0.0999f, 10 },
        { 0.0f, 1.0f, 6 },
    };
    for (const auto& c : cases)
    {
        const double b = c.brightness;
        // Brightness 0 adds the filter's half sample to the 100-sample loop.
        const double period = 100.0 + 0.5 * (1.0 - b);
        SplitStringOscillator osc(seed);
        StringSetup s;
        s.sampleRate = stringRate;
        s.hz = twentyFiveSampleHz(c.brightness);
        s.brightness = c.brightness;
        s.decayValue = c.decayValue;
        setUp(osc, s);
        ASSERT_NEAR(osc.getTargetDelay1(), 25.0, 1e-9);
        ASSERT_NEAR(osc.getTargetDelay2(), 25.0, 1e-9);
        const double decay = std::clamp(0.9 + 0.0999 * c.decayValue, 0.9, 0.9999);

        const double w = 2.0 * pi * c.harmonic / period;
        const double re = (1.0 - b) * 0.5 * (1.0 + std::cos(w)) + b;
        const double im = -(1.0 - b) * 0.5 * std::sin(w);
        const double perPeriod = decay * std::sqrt(re * re + im * im);

        const int window = 4422;
        const int gap = 4422;
        const auto out = render(osc, window + gap + window);
        const double f = c.harmonic * stringRate / period;
        const double first = measure::amplitudeAt(out.data(), window, stringRate, f);
        const double second = measure::amplitudeAt(out.data() + window + gap, window, stringRate, f);
        const double expectedDb = measure::toDb(std::pow(perPeriod, (window + gap) / period));
        EXPECT_NEAR(measure::toDb(second / first), expectedDb, 0.5)
            << "brightness " << b << " decay " << decay << " harmonic " << c.harmonic;
    }
}

TEST(SplitStringOscillatorTest, SilentUntilPluckedAndWithoutAFrequency)
{
    struct Case
    {
        const char* name;
        std::function<void(SplitStringOscillator&)> act;
    };
    const std::vector<Case> cases = {
        { "frequency but no pluck", [](SplitStringOscillator& o) { o.setFrequencyHz(441.0); } },
        { "pluck but frequency never set", [](SplitStringOscillator& o) { o.start(1.0f, true); } },
        { "frequency set to 0 after sounding",
          [](SplitStringOscillator& o) {
              o.setFrequencyHz(441.0);
              o.start(1.0f, true);
              render(o, 1000);
              o.setFrequencyHz(0.0);
          } },
        { "negative frequency after sounding",
          [](SplitStringOscillator& o) {
              o.setFrequencyHz(441.0);
              o.start(1.0f, true);
              o.setFrequencyHz(-3.0);
          } },
        { "reset after sounding",
          [](SplitStringOscillator& o) {
              o.setFrequencyHz(441.0);
              o.start(1.0f, true);
              render(o, 1000);
              o.reset();
          } },
        { "prepare after sounding",
          [](SplitStringOscillator& o) {
              o.setFrequencyHz(441.0);
              o.start(1.0f, true);
              render(o, 1000);
              o.prepare(48000.0, 256);
          } },
    };
    for (const auto& c : cases)
    {
        SplitStringOscillator osc(seed);
        c.act(osc);
        EXPECT_TRUE(silent(render(osc, 4410))) << c.name;
    }

    // A frequency 0 stays silent until a positive one and a new pluck arrive.
    SplitStringOscillator osc(seed);
    osc.setFrequencyHz(441.0);
    osc.start(1.0f, true);
    osc.setFrequencyHz(0.0);
    EXPECT_EQ(osc.getTargetDelay1(), 0.0);
    EXPECT_EQ(osc.getTargetDelay2(), 0.0);
    osc.setFrequencyHz(441.0);
    osc.start(1.0f, true);
    EXPECT_FALSE(silent(render(osc, 4410)));
}

TEST(SplitStringOscillatorTest, StopLetsTheStringRingOn)
{
    SplitStringOscillator a(seed), b(seed);
    setUp(a, {});
    setUp(b, {});
    render(a, 1000);
    render(b, 1000);
    b.stop();
    const auto x = render(a, 4000);
    const auto y = render(b, 4000);
    EXPECT_EQ(x, y);
    EXPECT_FALSE(silent(y));
}

// A pluck zeroes the lines and restarts them, so a re-plucked string carries nothing of the
// previous note: plucking after 3000 rendered samples sounds exactly like plucking twice at once
// (the same two noise bursts).
TEST(SplitStringOscillatorTest, EveryNoteOnRestartsTheString)
{
    SplitStringOscillator a(seed), b(seed);
    setUp(a, {});
    setUp(b, {});
    render(a, 3000); // more than a line's length: every line position holds the old note
    a.start(0.2f, false);
    b.start(0.9f, true);
    // A scale of 1/2 doubles the delays at once, so the lines are read further back than the
    // pluck wrote.
    std::vector<float> halved(4000, 0.5f);
    a.setFrequencyScale(halved.data(), 4000);
    b.setFrequencyScale(halved.data(), 4000);
    std::vector<float> x(4000, 0.0f), y(4000, 0.0f);
    a.renderNextBlock(x.data(), 4000);
    b.renderNextBlock(y.data(), 4000);
    EXPECT_EQ(x, y);
    EXPECT_FALSE(silent(x));
}

// With four 25-sample lines, a transparent junction and no loss filtering, the pickup plays the
// four excitation pieces back to back as one 100-sample period (the two inverted pieces come out
// upright after one inverting reflection each), then repeats it scaled by the decay every period.
TEST(SplitStringOscillatorTest, FirstPeriodIsTheDcFreeExcitationAndTheLoopRepeatsIt)
{
    SplitStringOscillator osc(seed);
    StringSetup s;
    s.sampleRate = stringRate;
    s.hz = twentyFiveSampleHz(1.0f);
    s.brightness = 1.0f;
    s.decayValue = 1.0f;
    setUp(osc, s);
    ASSERT_NEAR(osc.getTargetDelay1(), 25.0, 1e-9);
    ASSERT_NEAR(osc.getTargetDelay2(), 25.0, 1e-9);
    const auto out = render(osc, 1000);
    double sum = 0.0, magnitude = 0.0;
    for (int j = 0; j < 100; ++j)
    {
        sum += out[static_cast<std::size_t>(j)];
        magnitude += std::abs(out[static_cast<std::size_t>(j)]);
    }
    EXPECT_GT(magnitude, 100 * 0.0625 * 0.05);
    EXPECT_LT(std::abs(sum), magnitude * 1e-5);
    for (std::size_t j = 0; j + 100 < out.size(); ++j)
        ASSERT_NEAR(out[j + 100], 0.9999 * out[j], 1e-6) << j;
}

TEST(SplitStringOscillatorTest, PluckNoiseFilterFallsThreeDecibelsPerOctave)
{
    // White noise through the filter: power per hertz falls as 1/f, so amplitude^2 x f is flat.
    LinearCongruentialRandom random(seed);
    PinkNoiseFilter pink;
    std::vector<float> noise(1 << 18);
    for (auto& v : noise)
        v = static_cast<float>(pink.process(2.0 * random.nextDouble() - 1.0));
    const auto bandPower = [&](double lo, double hi) {
        double sum = 0.0;
        int count = 0;
        for (double f = lo; f < hi; f *= 1.01, ++count)
        {
            const double a = measure::amplitudeAt(noise.data(), noise.size(), rate, f);
            sum += a * a * f; // density per log-frequency bin
        }
        return sum / count;
    };
    const double low = bandPower(200.0, 400.0);
    const double high = bandPower(3200.0, 6400.0);
    // Four octaves apart; white noise would read +3 dB per octave here.
    const double slopePerOctave = 10.0 * std::log10(high / low) / 4.0;
    EXPECT_NEAR(slopePerOctave, 0.0, 0.75);
}

TEST(SplitStringOscillatorTest, RandomGeneratorFollowsTheLinearCongruentialSequence)
{
    LinearCongruentialRandom random(42);
    std::uint64_t state = 42;
    for (int i = 0; i < 1000; ++i)
    {
        state = (state * 0x5DEECE66DULL + 11) & ((1ULL << 48) - 1);
        const double expected = static_cast<double>(static_cast<std::uint32_t>(state >> 16)) / 4294967296.0;
        const double value = random.nextDouble();
        ASSERT_EQ(value, expected) << i;
        ASSERT_GE(value, 0.0);
        ASSERT_LT(value, 1.0);
    }
}

TEST(SplitStringOscillatorTest, FrequencyScaleShortensTheDelaysForItsBlockOnly)
{
    StringSetup s;
    s.brightness = 0.0f;
    const int n = 44100;
    std::vector<float> doubled(n, 2.0f);

    SplitStringOscillator up(seed);
    setUp(up, s);
    std::vector<float> out(n, 0.0f);
    up.setFrequencyScale(doubled.data(), n);
    up.renderNextBlock(out.data(), n);
    // Both segment delays halve; the loss filter's half sample does not.
    const double expected = rate / (2.0 * 49.75 / 2.0 + 0.5);
    EXPECT_NEAR(cents(measure::peakFrequency(out.data(), out.size(), rate, 600.0, 1200.0), expected), 0.0, 1.0);

    // A scale of another length, a cleared scale and non-finite values all play as scale 1.
    SplitStringOscillator reference(seed);
    setUp(reference, s);
    const auto plain = render(reference, 4410, 4410);
    std::vector<float> weird(4410, 1.0f);
    weird[10] = std::numeric_limits<float>::quiet_NaN();
    weird[20] = std::numeric_limits<float>::infinity();
    weird[30] = -std::numeric_limits<float>::infinity();
    const std::vector<std::function<void(SplitStringOscillator&)>> handOver = {
        [&](SplitStringOscillator& o) { o.setFrequencyScale(doubled.data(), 4409); },
        [&](SplitStringOscillator& o) {
            o.setFrequencyScale(doubled.data(), 4410);
            o.setFrequencyScale(nullptr, 4410);
        },
        [&](SplitStringOscillator& o) { o.setFrequencyScale(weird.data(), 4410); },
    };
    for (std::size_t i = 0; i < handOver.size(); ++i)
    {
        SplitStringOscillator osc(seed);
        setUp(osc, s);
        handOver[i](osc);
        std::vector<float> x(4410, 0.0f);
        osc.renderNextBlock(x.data(), 4410);
        EXPECT_EQ(x, plain) << "case " << i;
    }
}

TEST(SplitStringOscillatorTest, DelaysGlideToANewPitchWithAFiveMillisecondTimeConstant)
{
    SplitStringOscillator osc(seed);
    StringSetup s;
    s.brightness = 0.0f;
    setUp(osc, s);
    render(osc, 441);
    const double plucked = osc.getDelay1();
    EXPECT_EQ(plucked, osc.getTargetDelay1()); // a pluck jumps to the target
    // A quarter of the 100-sample period less a quarter of the loss filter's half sample.
    EXPECT_NEAR(readPhaseDelay(plucked, 2.0 * pi * 441.0 / rate), 24.875, 1e-12);

    osc.setFrequencyHz(882.0);
    const double target = osc.getTargetDelay1();
    EXPECT_NEAR(readPhaseDelay(target, 2.0 * pi * 882.0 / rate), 44100.0 / (4.0 * 882.0) - 0.125, 1e-12);
    EXPECT_EQ(osc.getDelay1(), plucked); // nothing moves before the next sample

    const int steps = 220; // about 5 ms
    render(osc, steps, steps);
    const double a = std::exp(-1.0 / (0.005 * rate));
    EXPECT_NEAR(osc.getDelay1(), target + (plucked - target) * std::pow(a, steps), 1e-9);
    EXPECT_NEAR(osc.getDelay2(), target + (plucked - target) * std::pow(a, steps), 1e-9);

    render(osc, 4410);
    const auto out = render(osc, 22050);
    EXPECT_NEAR(cents(measure::peakFrequency(out.data(), out.size(), rate, 600.0, 1200.0), 882.0), 0.0, 1.0);
}

// The voice hands each block a scale relative to that block's own frequency. An octave higher
// frequency with a scale of one half plays the same pitch, so the delays move to the new
// reference at once instead of gliding there over 5 ms (which would bend the pitch down and back).
TEST(SplitStringOscillatorTest, DelaysCarryOverWhenTheScaleReferenceMoves)
{
    SplitStringOscillator osc(seed);
    StringSetup s;
    s.brightness = 0.0f;
    setUp(osc, s);
    render(osc, 441);
    const double before1 = osc.getDelay1();
    const double before2 = osc.getDelay2();

    std::vector<float> halves(441, 0.5f);
    osc.setFrequencyHz(882.0);
    osc.setFrequencyScale(halves.data(), 441);
    std::vector<float> out(441, 0.0f);
    osc.renderNextBlock(out.data(), 441);
    // Halved, the delays start on the new targets but for what does not scale with the period
    // (the loss filter's correction), and only that is left to the smoothing.
    const double decay = std::exp(-441.0 / (0.005 * rate));
    const double target1 = osc.getTargetDelay1();
    const double target2 = osc.getTargetDelay2();
    EXPECT_NEAR(osc.getDelay1(), target1 + (0.5 * before1 - target1) * decay, 1e-9);
    EXPECT_NEAR(osc.getDelay2(), target2 + (0.5 * before2 - target2) * decay, 1e-9);
    EXPECT_LT(std::abs(0.5 * before1 - target1), 0.1);
}

TEST(SplitStringOscillatorTest, BelowTwentyHzTheDelaysStopAtTheirCap)
{
    for (double sr : { 44100.0, 48000.0, 22050.0 })
    {
        for (double hz : { 15.0, 10.0, 1.0, 1e-6 })
        {
            SplitStringOscillator osc(seed);
            StringSetup s;
            s.hz = hz;
            s.sampleRate = sr;
            s.tension = 0.6f;
            s.tuning1 = 5;
            setUp(osc, s);
            EXPECT_NEAR(osc.getTargetDelay1() + osc.getTargetDelay2(), sr / 40.0, 1e-9) << sr << " " << hz;
            const auto out = render(osc, static_cast<int>(sr / 2));
            EXPECT_TRUE(measure::allFinite(out.data(), out.size()));
            EXPECT_FALSE(silent(out));
        }
    }
}

// At the cap the two ceilings can ask for more excitation than one line holds: at 44100 Hz the
// cap is 1102.5 samples, and segments of 330.25 and 772.25 need 2 x (331 + 773) = 2208 samples,
// one more than the 2207 a line has. The pluck must stay inside its buffers (run under ASan).
TEST(SplitStringOscillatorTest, PluckLongerThanALineStaysInsideItsBuffers)
{
    const double total = rate / 40.0;
    const double share = 330.25 / total;
    for (double hz : { 5.0, 12.0 })
    {
        SplitStringOscillator osc(seed);
        osc.prepare(rate, 512);
        osc.setParameter(3, tuningValue(1)); // any non-zero tuning: the planes size the segments
        osc.setFrequencyHz(hz);
        // q1 / (q1 + q2) = share with q2 = 1.
        const double planes[] = { hz * (1.0 - share) / share, hz };
        osc.setPitchPlanes(planes, 2);
        ASSERT_NEAR(osc.getTargetDelay1(), 330.25, 1e-9);
        ASSERT_NEAR(osc.getTargetDelay2(), 772.25, 1e-9);
        ASSERT_GT(2 * (std::ceil(osc.getTargetDelay1()) + std::ceil(osc.getTargetDelay2())), osc.getCapacity());
        osc.start(1.0f, true);
        const auto out = render(osc, 22050);
        EXPECT_TRUE(measure::allFinite(out.data(), out.size()));
        EXPECT_FALSE(silent(out));
    }
}

TEST(SplitStringOscillatorTest, ExtremeInputsKeepTheOutputFinite)
{
    const float fnan = std::numeric_limits<float>::quiet_NaN();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const double rates[] = { 0.0, -1.0, nan, inf, 1.0, 8000.0, 192000.0 };
    const double frequencies[] = { nan, inf, -inf, 1e-300, 1e300, 1e5, 0.5, 440.0 };
    const double planeValues[] = { nan, inf, -5.0, 0.0, 1e-300, 1e300, 300.0 };
    const float values[] = { fnan, -1e5f, 1e5f, 0.0f, 1.0f, 0.37f };

    int run = 0;
    for (double sr : rates)
    {
        for (double hz : frequencies)
        {
            const double plane = planeValues[static_cast<std::size_t>(run) % std::size(planeValues)];
            const float v = values[static_cast<std::size_t>(run) % std::size(values)];
            ++run;
            SplitStringOscillator osc(seed + run);
            osc.prepare(sr, 64);
            for (int index = -1; index < 8; ++index)
                osc.setParameter(index, v);
            osc.setParameter(3, 0.9f);
            osc.setParameter(5, 1.0f);
            osc.setFrequencyHz(hz);
            const double planes[] = { plane, 440.0 };
            osc.setPitchPlanes(planes, 2);
            osc.setPitchPlanes(nullptr, 2);
            osc.start(fnan, false);
            std::vector<float> scale(64, 1.0f);
            scale[1] = fnan;
            scale[2] = 0.0f;
            scale[3] = -1e30f;
            scale[4] = 1e30f;
            std::vector<float> out(64 * 40, 0.0f);
            for (int b = 0; b < 40; ++b)
            {
                osc.setFrequencyScale(scale.data(), 64);
                osc.renderNextBlock(out.data() + b * 64, 64);
            }
            osc.renderNextBlock(nullptr, 64);
            osc.renderNextBlock(out.data(), 0);
            EXPECT_TRUE(measure::allFinite(out.data(), out.size())) << "rate " << sr << " hz " << hz;
        }
    }
}
