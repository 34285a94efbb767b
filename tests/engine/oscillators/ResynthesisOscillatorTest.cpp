#include "engine/oscillators/ResynthesisOscillator.h"
#include "engine/oscillators/OscillatorFactory.h"
#include "resynthesis/ResynthesisProvider.h"
#include "support/Measure.h"
#include "support/OscillatorRender.h"
#include "support/ResynthesisTestAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <vector>

using namespace tormeldrizzek;
using namespace tormeldrizzek::testanalysis;

namespace
{
constexpr double rate = 48000.0;
constexpr double pi = 3.14159265358979323846;

std::unique_ptr<ResynthesisOscillator> makeOscillator(ResynthesisProvider* provider, double hz, bool loop = true)
{
    auto o = std::make_unique<ResynthesisOscillator>(provider);
    o->prepare(rate, 512);
    o->setParameter(2, loop ? 0.0f : 1.0f);
    o->setFrequencyHz(hz);
    o->start(1.0f, true);
    return o;
}

using oscillatortest::partialHz;
using oscillatortest::render;

// Amplitude spectrum through a 4-term Blackman-Harris window (sidelobes below -92 dB), scaled
// so that a sine of amplitude A reads A at its bin.
std::vector<double> amplitudeSpectrum(const float* x, std::size_t n)
{
    std::vector<std::complex<double>> a(n);
    double windowSum = 0.0;
    for (std::size_t i = 0; i < n; ++i)
    {
        const double t = 2.0 * pi * static_cast<double>(i) / static_cast<double>(n);
        const double w = 0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2 * t) - 0.01168 * std::cos(3 * t);
        windowSum += w;
        a[i] = x[i] * w;
    }
    for (std::size_t i = 1, j = 0; i < n; ++i)
    {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(a[i], a[j]);
    }
    for (std::size_t len = 2; len <= n; len <<= 1)
    {
        const std::complex<double> w = std::polar(1.0, -2.0 * pi / static_cast<double>(len));
        for (std::size_t i = 0; i < n; i += len)
        {
            std::complex<double> wk = 1.0;
            for (std::size_t k = 0; k < len / 2; ++k)
            {
                const auto u = a[i + k], v = a[i + k + len / 2] * wk;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                wk *= w;
            }
        }
    }
    std::vector<double> amp(n / 2 + 1);
    for (std::size_t k = 0; k <= n / 2; ++k)
        amp[k] = 2.0 * std::abs(a[k]) / windowSum;
    return amp;
}

const Frame threeHarmonics{ { 1.0f, 0.5f }, { 2.0f, 0.25f }, { 3.0f, 0.125f } };

// 0.3 s in 512-sample blocks, each with the same frequency scale throughout.
std::vector<float> renderScaled(ResynthesisOscillator& o, float scaleValue)
{
    std::vector<float> scale(512, scaleValue);
    std::vector<float> out(14400, 0.0f);
    for (int t = 0; t < 14400; t += 512)
    {
        const int n = std::min(512, 14400 - t);
        o.setFrequencyScale(scale.data(), n);
        o.renderNextBlock(out.data() + t, n);
    }
    return out;
}
} // namespace

TEST(ResynthesisOscillator, NameAndParameterCount)
{
    ResynthesisOscillator o(nullptr);
    EXPECT_STREQ(o.getName(), "Resynthesis");
    EXPECT_EQ(o.getNumParameters(), 3);
    EXPECT_DOUBLE_EQ(o.getSpeed(), 1.0);
    EXPECT_TRUE(o.isLooping());
    EXPECT_FLOAT_EQ(o.getParameter(1), 1.0f);
}

TEST(ResynthesisOscillator, SpeedMappingAndItsInverse)
{
    struct Case
    {
        float v;
        double speed;
        float back;
    };
    const Case cases[] = {
        { -1.0f, 0.05, 0.0f }, { 0.0f, 0.05, 0.0f },    { 0.375f, 0.05 * std::sqrt(20.0), 0.375f },
        { 0.75f, 1.0, 0.75f }, { 0.875f, 2.0, 0.875f }, { 1.0f, 4.0, 1.0f },
        { 2.0f, 4.0, 1.0f },
    };
    for (const auto& c : cases)
    {
        ResynthesisOscillator o(nullptr);
        o.setParameter(0, c.v);
        EXPECT_NEAR(o.getSpeed(), c.speed, 1e-9 * c.speed) << c.v;
        EXPECT_NEAR(o.getParameter(0), c.back, 1e-6f) << c.v;
    }
}

TEST(ResynthesisOscillator, QualityAndLoopParameters)
{
    struct Case
    {
        float v;
        int limit;
        float position;
    };
    const Case cases[] = { { -0.5f, 64, 0.0f },        { 0.16f, 64, 0.0f },  { 0.17f, 128, 1.0f / 3.0f },
                           { 0.5f, 256, 2.0f / 3.0f }, { 0.84f, 512, 1.0f }, { 3.0f, 512, 1.0f } };
    for (const auto& c : cases)
    {
        ResynthesisOscillator o(nullptr);
        o.setParameter(1, c.v);
        EXPECT_EQ(o.getEngine().getMaxPartials(), c.limit) << c.v;
        EXPECT_FLOAT_EQ(o.getParameter(1), c.position) << c.v;
    }
    ResynthesisOscillator o(nullptr);
    o.setParameter(2, 0.49f);
    EXPECT_TRUE(o.isLooping());
    EXPECT_FLOAT_EQ(o.getParameter(2), 0.0f);
    o.setParameter(2, 0.5f);
    EXPECT_FALSE(o.isLooping());
    EXPECT_FLOAT_EQ(o.getParameter(2), 1.0f);
}

// Three steady harmonics of 220 Hz, rooted at 220 Hz, played at 440 Hz: clean lines at 440,
// 880 and 1320 Hz at 1/16 of the analysis amplitudes, and nothing else, across frame edges and
// the loop's wrap.
TEST(ResynthesisOscillator, HandBuiltAnalysisPlaysCleanLines)
{
    ResynthesisProvider provider;
    publish(provider, makeAnalysis(steadyFrames(threeHarmonics, 100), 220.0, 0.01), 220.0);
    auto o = makeOscillator(&provider, 440.0);

    const auto out = render(*o, 96000);
    ASSERT_TRUE(measure::allFinite(out.data(), out.size()));
    // From 0.1 s (well after the 5 ms birth fade) over 1.37 s, which includes the wrap at 1 s.
    const float* x = out.data() + 4800;
    const std::size_t n = 65536;
    const double lines[] = { 440.0, 880.0, 1320.0 };
    const double expected[] = { 0.03125, 0.015625, 0.0078125 };
    for (int k = 0; k < 3; ++k)
    {
        const double measured = measure::amplitudeAt(x, n, rate, lines[k]);
        EXPECT_NEAR(measure::toDb(measured / expected[k]), 0.0, 0.05) << lines[k];
    }

    const auto spectrum = amplitudeSpectrum(x, n);
    double worst = 0.0, worstHz = 0.0;
    for (std::size_t b = 1; b < spectrum.size(); ++b)
    {
        const double hz = static_cast<double>(b) * rate / static_cast<double>(n);
        bool nearLine = false;
        for (double line : lines)
            nearLine = nearLine || std::fabs(hz - line) <= 5.0;
        if (!nearLine && spectrum[b] > worst)
        {
            worst = spectrum[b];
            worstHz = hz;
        }
    }
    EXPECT_LT(measure::toDb(worst), -80.0) << "at " << worstHz << " Hz";
}

TEST(ResynthesisOscillator, RootAnOctaveAboveTheFundamentalPlaysAnOctaveLower)
{
    ResynthesisProvider provider;
    publish(provider, makeAnalysis(steadyFrames(threeHarmonics, 100), 220.0, 0.01), 440.0);
    auto o = makeOscillator(&provider, 440.0);
    const auto out = render(*o, 14400);
    const double hz = measure::peakFrequency(out.data() + 4800, out.size() - 4800, rate, 150.0, 300.0);
    EXPECT_NEAR(hz, 220.0, 0.05);
    EXPECT_NEAR(measure::amplitudeAt(out.data() + 4800, out.size() - 4800, rate, 220.0), 0.03125, 0.0005);
}

namespace
{
// Ten frames of one partial whose ratio rises by 0.01 per frame.
std::vector<Frame> risingFrames()
{
    std::vector<Frame> frames;
    for (int f = 0; f < 10; ++f)
        frames.push_back({ { 1.0f + 0.01f * static_cast<float>(f), 0.5f } });
    return frames;
}
} // namespace

TEST(ResynthesisOscillator, OneShotHoldsTheLastFrame)
{
    ResynthesisProvider provider;
    publish(provider, makeAnalysis(risingFrames(), 220.0, 0.01), 220.0);
    auto o = makeOscillator(&provider, 440.0, false);
    const auto out = render(*o, 9600); // 0.2 s, twice the length of the sample
    EXPECT_DOUBLE_EQ(o->getPosition(), 9.0);
    EXPECT_EQ(o->getEngine().getCount(), 1);
    EXPECT_NEAR(partialHz(o->getEngine(), 0), 440.0 * 1.09f, 0.001);
    EXPECT_EQ(o->getEngine().getIncrementStep(0), 0);
    EXPECT_FLOAT_EQ(o->getEngine().getAmplitude(0), 0.5f);
    // The held frame sounds steadily at its own frequency.
    const double hz = measure::peakFrequency(out.data() + 4800, 4800, rate, 300.0, 700.0);
    EXPECT_NEAR(hz, 440.0 * 1.09f, 0.5);
}

TEST(ResynthesisOscillator, LoopGlidesFromTheLastFrameBackToTheFirst)
{
    ResynthesisProvider provider;
    publish(provider, makeAnalysis(risingFrames(), 220.0, 0.01), 220.0);
    auto o = makeOscillator(&provider, 440.0, true);
    render(*o, 4560, 240); // half way through the last frame (480 samples per frame)
    EXPECT_NEAR(o->getPosition(), 9.5, 1e-9);
    const int serial = o->getCurrentTable().slots[o->getCurrentTable().order[0]].serial;
    // Half way from 1.09 back to 1.00.
    EXPECT_NEAR(partialHz(o->getEngine(), 0), 440.0 * (1.09f + (1.0f - 1.09f) * 0.5), 0.01);

    render(*o, 480, 240); // into the first frame again
    EXPECT_NEAR(o->getPosition(), 0.5, 1e-9);
    const auto& table = o->getCurrentTable();
    ASSERT_EQ(table.orderCount, 1);
    EXPECT_EQ(table.frame, 0);
    EXPECT_EQ(table.slots[table.order[0]].serial, serial) << "the partial goes on through the wrap";
    EXPECT_EQ(table.slots[table.order[0]].fadeRemaining, 0);
    EXPECT_NEAR(partialHz(o->getEngine(), 0), 440.0 * (1.0f + 0.01f * 0.5), 0.01);
}

TEST(ResynthesisOscillator, SpeedScalesTheFrameRate)
{
    ResynthesisProvider provider;
    publish(provider, makeAnalysis(steadyFrames(threeHarmonics, 100), 220.0, 0.01), 220.0);
    struct Case
    {
        float v;
        double framesAfter960;
    };
    const Case cases[] = {
        { 0.75f, 2.0 },                                                      // speed 1: 480 samples per frame
        { static_cast<float>(0.75 * std::log(10.0) / std::log(20.0)), 1.0 }, // speed 0.5: 960
        { 0.875f, 4.0 },                                                     // speed 2: 240
    };
    for (const auto& c : cases)
    {
        auto o = makeOscillator(&provider, 440.0);
        o->setParameter(0, c.v);
        render(*o, 960, 320);
        EXPECT_NEAR(o->getPosition(), c.framesAfter960, 1e-5) << c.v;
    }
}

TEST(ResynthesisOscillator, ReanalysisWithHalfTheHopKeepsThePlaybackTime)
{
    ResynthesisProvider provider;
    publish(provider, makeAnalysis(steadyFrames(threeHarmonics, 100), 220.0, 0.01), 220.0);
    auto o = makeOscillator(&provider, 440.0);
    render(*o, 12000, 480);
    ASSERT_NEAR(o->getPosition(), 25.0, 1e-9); // 0.25 s

    publish(provider, makeAnalysis(steadyFrames(threeHarmonics, 200), 220.0, 0.005), 220.0);
    render(*o, 480, 480);
    // 0.26 s into the sample, now at 5 ms per frame.
    EXPECT_NEAR(o->getPosition() * 0.005, 0.26, 1e-9);
    const auto& table = o->getCurrentTable();
    ASSERT_EQ(table.orderCount, 3);
    EXPECT_EQ(table.frame, 51); // the block's last stretch ran from frame 51 to 52
}

// The analysis is recognised by its serial, not its address: the same object under a new serial
// (as when a freed analysis's memory is reused) restarts the partials with a birth fade.
TEST(ResynthesisOscillator, ANewSerialIsANewAnalysisEvenAtTheSameAddress)
{
    ResynthesisProvider provider;
    auto analysis = makeAnalysis(steadyFrames(threeHarmonics, 100), 220.0, 0.01);
    publish(provider, analysis, 220.0);
    auto o = makeOscillator(&provider, 440.0);
    render(*o, 4800);
    ASSERT_EQ(o->getCurrentTable().slots[o->getCurrentTable().order[0]].fadeRemaining, 0);

    publish(provider, analysis, 220.0);
    render(*o, 16, 16);
    EXPECT_EQ(o->getCurrentTable().slots[o->getCurrentTable().order[0]].fadeRemaining, 240 - 16);
    EXPECT_NEAR(o->getPosition(), 10.0 + 16.0 / 480.0, 1e-9); // the same hop keeps the position
}

TEST(ResynthesisOscillator, NoSourceRendersNothing)
{
    ResynthesisProvider provider;
    for (ResynthesisProvider* p : { static_cast<ResynthesisProvider*>(nullptr), &provider })
    {
        auto o = makeOscillator(p, 440.0);
        const auto out = render(*o, 2048);
        EXPECT_EQ(measure::peak(out.data(), out.size()), 0.0);
        EXPECT_EQ(o->getEngine().getCount(), 0);
    }
    // An analysis without frames is no source either.
    publish(provider, makeAnalysis({}, 220.0, 0.01), 220.0);
    auto o = makeOscillator(&provider, 440.0);
    const auto out = render(*o, 2048);
    EXPECT_EQ(measure::peak(out.data(), out.size()), 0.0);
}

TEST(ResynthesisOscillator, ClearingTheProviderSilencesAPlayingNote)
{
    ResynthesisProvider provider;
    publish(provider, makeAnalysis(steadyFrames(threeHarmonics, 100), 220.0, 0.01), 220.0);
    auto o = makeOscillator(&provider, 440.0);
    render(*o, 2048);
    provider.publish(nullptr);
    const auto out = render(*o, 512);
    EXPECT_EQ(measure::peak(out.data(), out.size()), 0.0);
    EXPECT_EQ(o->getCurrentTable().frame, -1);
}

TEST(ResynthesisOscillator, ANoteBelowTheLowestAudiblePartialIsSilent)
{
    ResynthesisProvider provider;
    publish(provider, makeAnalysis(steadyFrames({ { 1.0f, 0.5f }, { 1.5f, 0.5f } }, 20), 220.0, 0.01), 220.0);
    auto o = makeOscillator(&provider, 12.0); // 12 and 18 Hz
    const auto out = render(*o, 4096);
    EXPECT_EQ(measure::peak(out.data(), out.size()), 0.0);
    EXPECT_EQ(o->getEngine().getCount(), 0);
}

TEST(ResynthesisOscillator, AFundamentalOutsideTheAudibleRangeLeavesTheEngineEmpty)
{
    ResynthesisProvider provider;
    publish(provider, makeAnalysis(steadyFrames(threeHarmonics, 20), 220.0, 0.01), 220.0);
    for (double hz : { 0.0, -5.0, 24000.0, 30000.0 })
    {
        auto o = makeOscillator(&provider, hz);
        const auto out = render(*o, 2048);
        EXPECT_EQ(measure::peak(out.data(), out.size()), 0.0) << hz;
        EXPECT_EQ(o->getBuiltCount(), 0) << hz;
    }
}

// A partial that would glide past half the sample rate within a stretch fades out at its start
// frequency instead.
TEST(ResynthesisOscillator, APartialGlidingPastNyquistFadesOutInPlace)
{
    ResynthesisProvider provider;
    // Both partials rise by the same factor, so they continue as a coherent pair. At 440 Hz the
    // ratio 50 is 22000 Hz and 56 would be 24640 Hz, past 24000 Hz.
    publish(provider,
            makeAnalysis({ { { 1.0f, 0.5f }, { 50.0f, 0.5f } }, { { 1.12f, 0.5f }, { 56.0f, 0.5f } } }, 220.0, 0.01),
            220.0);
    auto o = makeOscillator(&provider, 440.0, false);
    render(*o, 240, 240); // the birth fade ends half way into frame 0: ratio 53, 23320 Hz
    render(*o, 200, 200); // would end at ratio 55.5, 24420 Hz
    const auto& e = o->getEngine();
    ASSERT_EQ(e.getCount(), 2);
    EXPECT_EQ(e.getIncrementStep(1), 0);
    EXPECT_NEAR(partialHz(e, 1), 440.0 * 53.0, 0.05);
    EXPECT_LT(e.getAmplitudeStep(1), 0.0f);
    EXPECT_NEAR(e.getAmplitude(1), 0.0f, 1e-4f);
    // The partial below the limit glides on.
    EXPECT_NE(e.getIncrementStep(0), 0);
}

TEST(ResynthesisOscillator, ABlockIsSplitAtFrameBoundaries)
{
    ResynthesisProvider provider;
    publish(provider, makeAnalysis(risingFrames(), 220.0, 0.01), 220.0);
    auto o = makeOscillator(&provider, 440.0, false);
    render(*o, 240, 240); // birth fade over
    render(*o, 512, 512); // 240 samples to the boundary, then 272 into frame 1
    EXPECT_NEAR(o->getPosition(), 752.0 / 480.0, 1e-9);
    EXPECT_EQ(o->getCurrentTable().frame, 1);
    // The glide from frame 1 to frame 2 is under way at the new stretch's rate.
    EXPECT_NEAR(partialHz(o->getEngine(), 0), 440.0 * (1.01f + 0.01f * 272.0 / 480.0), 0.01);
}

// A stored analysis can claim any positive hop. A tiny one must not turn every sample into a
// rebuild, and a huge one must not overflow the stretch length.
TEST(ResynthesisOscillator, ExtremeHopsStayBounded)
{
    for (double hop : { 1e-300, 1e-9, 1e9, 1e300 })
    {
        ResynthesisProvider provider;
        publish(provider, makeAnalysis(steadyFrames(threeHarmonics, 4096), 220.0, hop), 220.0);
        auto o = makeOscillator(&provider, 440.0);
        o->setParameter(0, 1.0f); // speed 4
        const auto out = render(*o, 2048);
        EXPECT_TRUE(measure::allFinite(out.data(), out.size())) << hop;
        EXPECT_LE(o->getPosition(), 2048.0 / ResynthesisOscillator::minimumSamplesPerFrame + 1e-9) << hop;
    }
}

TEST(ResynthesisOscillator, ExtremeControlValuesStayFinite)
{
    ResynthesisProvider provider;
    publish(provider, makeAnalysis(risingFrames(), 220.0, 0.01), 220.0);
    auto o = makeOscillator(&provider, 440.0);
    const float values[] = { 0.0f, 1.0f, -1e5f, 1e5f, std::nanf("") };
    for (float v : values)
        for (int index : { 0, 1, 2, 64, 65, 70, 76, 77 })
            o->setParameter(index, v);
    for (double hz : { 1e5, -1e5, std::nan(""), 440.0 })
    {
        o->setFrequencyHz(hz);
        const auto out = render(*o, 1024);
        EXPECT_TRUE(measure::allFinite(out.data(), out.size()));
    }
}

TEST(ResynthesisOscillator, TheFrequencyScaleBendsEveryPartial)
{
    ResynthesisProvider provider;
    publish(provider, makeAnalysis(steadyFrames(threeHarmonics, 200), 220.0, 0.01), 220.0);
    auto o = makeOscillator(&provider, 440.0);
    const auto out = renderScaled(*o, 1.5f);
    const double hz = measure::peakFrequency(out.data() + 4800, out.size() - 4800, rate, 600.0, 720.0);
    EXPECT_NEAR(hz, 660.0, 0.05);
}

TEST(ResynthesisOscillator, TheFrequencyScaleLeavesTheOffsetInHz)
{
    // Rows 0, 1, 2 at 440, 880 and 1320 Hz, offset 100 Hz a row, at half the pitch: the offset
    // is Hz per row, not a share of the pitch, so the second row sounds at 440 + 100 Hz.
    ResynthesisProvider provider;
    publish(provider, makeAnalysis(steadyFrames(threeHarmonics, 200), 220.0, 0.01), 220.0);
    auto o = makeOscillator(&provider, 440.0);
    o->setParameter(77, 1.0f);
    const auto out = renderScaled(*o, 0.5f);
    EXPECT_NEAR(measure::peakFrequency(out.data() + 4800, out.size() - 4800, rate, 500.0, 580.0), 540.0, 0.05);
    EXPECT_NEAR(measure::peakFrequency(out.data() + 4800, out.size() - 4800, rate, 820.0, 900.0), 860.0, 0.05);
}

// The built-in factory hands the oscillator the provider and prepares it at the given rate.
TEST(ResynthesisOscillator, TheBuiltInFactoryBuildsItWithTheProvider)
{
    ResynthesisProvider provider;
    publish(provider, makeAnalysis(steadyFrames(threeHarmonics, 100), 220.0, 0.01), 220.0);
    auto o = builtInOscillatorFactories[static_cast<std::size_t>(OscillatorType::resynthesis)](rate, 512, &provider);
    ASSERT_NE(o, nullptr);
    EXPECT_STREQ(o->getName(), "Resynthesis");
    o->setFrequencyHz(440.0);
    o->start(1.0f, true);
    std::vector<float> out(14400, 0.0f);
    for (int t = 0; t < 14400; t += 512)
        o->renderNextBlock(out.data() + t, std::min(512, 14400 - t));
    EXPECT_NEAR(measure::peakFrequency(out.data() + 4800, 9600, rate, 300.0, 600.0), 440.0, 0.05);
}

namespace
{
// The largest step between neighbouring samples of x[from, to).
double largestStep(const std::vector<float>& x, std::size_t from, std::size_t to)
{
    double step = 0.0;
    for (std::size_t i = std::max<std::size_t>(from, 1); i < to && i < x.size(); ++i)
        step = std::max(step, (double) std::fabs(x[i] - x[i - 1]));
    return step;
}
} // namespace

// A restart of a sounding voice, by a retrigger or by a new analysis arriving, crossfades: the
// old partials fade out over the 5 ms of the new ones' birth fade, so no step between two
// samples exceeds twice the largest step of the steady sound itself, even where the old sound
// is cut at its loudest.
TEST(ResynthesisOscillator, RestartsOfASoundingVoiceDoNotClick)
{
    const int block = 64;
    // Where, in the period after 0.1 s, the steady sound swings widest.
    int loudest = 4800;
    {
        ResynthesisProvider provider;
        publish(provider, makeAnalysis(steadyFrames(threeHarmonics, 100), 220.0, 0.01), 220.0);
        auto o = makeOscillator(&provider, 440.0);
        const auto steady = render(*o, 4910, block);
        for (int i = 4800; i < 4910; ++i)
            if (std::fabs(steady[(size_t) i]) > std::fabs(steady[(size_t) loudest]))
                loudest = i;
        ASSERT_GT(std::fabs(steady[(size_t) loudest]), 0.04f);
    }
    struct Case
    {
        const char* what;
        bool retrigger; // else a re-analysis with half the hop is published
        int offset;     // samples into the note where it happens
    };
    const Case cases[] = {
        { "retrigger at the loudest sample", true, loudest },
        { "retrigger a quarter period later", true, loudest + 27 },
        { "new analysis at the loudest sample", false, loudest },
        { "new analysis a quarter period later", false, loudest + 27 },
    };
    for (const auto& c : cases)
    {
        ResynthesisProvider provider;
        publish(provider, makeAnalysis(steadyFrames(threeHarmonics, 100), 220.0, 0.01), 220.0);
        auto o = makeOscillator(&provider, 440.0);
        std::vector<float> out(14400, 0.0f);
        int t = 0;
        for (; t < c.offset; t += std::min(block, c.offset - t))
            o->renderNextBlock(out.data() + t, std::min(block, c.offset - t));
        if (c.retrigger)
            o->start(1.0f, false);
        else
            publish(provider, makeAnalysis(steadyFrames(threeHarmonics, 200), 220.0, 0.005), 220.0);
        for (; t < (int) out.size(); t += block)
            o->renderNextBlock(out.data() + t, std::min(block, (int) out.size() - t));

        const double own = std::max(largestStep(out, 2400, (size_t) c.offset), largestStep(out, 9600, out.size()));
        ASSERT_GT(own, 0.0) << c.what;
        EXPECT_LE(largestStep(out, (size_t) c.offset - 8, (size_t) c.offset + 480), 2.0 * own) << c.what;
        // The restart does take place: the sound goes on at full level afterwards.
        EXPECT_NEAR(measure::toDb(measure::amplitudeAt(out.data() + 9600, 4800, rate, 440.0) / 0.03125), 0.0, 0.1)
            << c.what;
    }
}

// A voice that was not sounding starts from silence: nothing of its previous note fades out.
TEST(ResynthesisOscillator, AFreshVoiceFadesInFromSilence)
{
    ResynthesisProvider provider;
    publish(provider, makeAnalysis(steadyFrames(threeHarmonics, 100), 220.0, 0.01), 220.0);
    auto o = makeOscillator(&provider, 440.0);
    render(*o, 4800);
    o->start(1.0f, true);
    const auto out = render(*o, 16, 16);
    // Sixteen samples into a 240-sample linear fade-in the sum is at most 16/240 of its peak.
    EXPECT_LE(measure::peak(out.data(), out.size()), (0.03125 + 0.015625 + 0.0078125) * 16.0 / 240.0);
}
