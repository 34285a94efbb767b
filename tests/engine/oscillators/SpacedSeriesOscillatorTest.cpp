/*
 * Tests the geometric and arithmetic series oscillators. Each maps normalised parameter 0 to a
 * spacing: cents between partials for the geometric one, Hz between partials for the arithmetic
 * one. Parameter 2 sets brightness and parameter 1 sets quality. The tests check that each series
 * stops below half the sample rate, skips partials under 20 Hz, is capped by quality and
 * normalises its amplitudes. The make helper prepares the oscillator at 48 kHz, sets spacing,
 * brightness and frequency, and starts it, so the engine already holds the partials.
 */
#include "engine/oscillators/ArithmeticOscillator.h"
#include "engine/oscillators/GeometricOscillator.h"
#include "support/OscillatorRender.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace tormeldrizzek;

namespace
{
template <typename Osc>
std::unique_ptr<Osc> make(double hz, float spacing, float brightness = 0.5f)
{
    auto o = std::make_unique<Osc>();
    o->prepare(48000.0, 256);
    o->setParameter(0, spacing);
    o->setParameter(2, brightness);
    o->setFrequencyHz(hz);
    o->start(1.0f, true);
    return o;
}

using oscillatortest::partialHz;
} // namespace

TEST(GeometricOscillator, NameParametersAndMapping)
{
    GeometricOscillator g;
    EXPECT_STREQ(g.getName(), "Geometric");
    EXPECT_EQ(g.getNumParameters(), 3);
    EXPECT_DOUBLE_EQ(g.getInterval(), 702.0);
    g.prepare(48000.0, 256);
    g.setParameter(0, 0.5f);
    // The interval reads 20 + 4780 v: v = 0.5 gives 2410 cents, and v = -1 is clamped to 20, which
    // reads back as 0.
    EXPECT_DOUBLE_EQ(g.getInterval(), 2410.0);
    g.setParameter(0, -1.0f);
    EXPECT_DOUBLE_EQ(g.getInterval(), 20.0);
    g.setParameter(2, 0.0f);
    // Brightness reads 2 v - 1, so 0 gives -1.
    EXPECT_DOUBLE_EQ(g.getBrightness(), -1.0);
    EXPECT_FLOAT_EQ(g.getParameter(2), 0.0f);
    EXPECT_FLOAT_EQ(g.getParameter(0), 0.0f);
}

TEST(GeometricOscillator, OctaveSeriesEndsBelowNyquist)
{
    // Interval 1200 at 1000 Hz: 1, 2, 4, 8, 16 kHz; 32 kHz ends the series.
    auto g = make<GeometricOscillator>(1000.0, (1200.0f - 20.0f) / 4780.0f);
    ASSERT_NEAR(g->getInterval(), 1200.0, 1e-3);
    ASSERT_EQ(g->getSeriesCount(), 5);
    const auto& e = g->getEngine();
    ASSERT_EQ(e.getCount(), 5);
    const double amps[] = { 1.0, 0.5, 0.25, 0.125, 0.0625 };
    double sumSquares = 0.0, total = 0.0;
    for (double a : amps)
        sumSquares += a * a, total += a;
    // With these amplitudes the RMS term is sqrt(0.666) / 0.7071, about 1.154, which beats half
    // the sum, 0.969, so it is the normaliser.
    const double rms = std::sqrt(0.5 * sumSquares) / 0.7071067811865476;
    const double normaliser = std::max(rms, 0.5 * total);
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_NEAR(partialHz(e, i), 1000.0 * std::pow(2.0, i), 0.01);
        EXPECT_FLOAT_EQ(e.getAmplitude(i), static_cast<float>(amps[i] / normaliser));
    }
}

TEST(ArithmeticOscillator, StepsInHzAndSkipsBelowTwentyHz)
{
    ArithmeticOscillator a;
    EXPECT_STREQ(a.getName(), "Arithmetic");
    EXPECT_EQ(a.getNumParameters(), 3);
    EXPECT_DOUBLE_EQ(a.getStep(), 100.0);

    // The step reads 1 + 999 v, so 99 / 999 gives 100 Hz and 0.5 gives 500.5 Hz.
    auto odd = make<ArithmeticOscillator>(50.0, 99.0f / 999.0f);
    ASSERT_NEAR(odd->getStep(), 100.0, 1e-5); // the normalised value is a float
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(partialHz(odd->getEngine(), i), 50.0 + 100.0 * i, 0.01);
    EXPECT_EQ(odd->getFirstSeriesRow(), 1);
    // 50 + 100 e below 24 kHz: e = 0..239.
    EXPECT_EQ(odd->getSeriesCount(), 240);

    auto low = make<ArithmeticOscillator>(10.0, 99.0f / 999.0f);
    // At a 10 Hz fundamental row 1 falls below 20 Hz, so the series starts at row 2, 10 + 100 =
    // 110 Hz.
    EXPECT_EQ(low->getFirstSeriesRow(), 2);
    EXPECT_NEAR(partialHz(low->getEngine(), 0), 110.0, 0.01);
    low->setFrequencyHz(30.0);
    std::vector<float> out(64, 0.0f);
    // The new frequency is checked only after a render, at which point row 1 (30 Hz) is above 20
    // Hz again.
    low->renderNextBlock(out.data(), 64);
    EXPECT_EQ(low->getFirstSeriesRow(), 1);
    EXPECT_NEAR(partialHz(low->getEngine(), 0), 30.0, 0.01);

    auto half = make<ArithmeticOscillator>(100.0, 0.5f);
    EXPECT_DOUBLE_EQ(half->getStep(), 500.5);
}

TEST(ArithmeticOscillator, FundamentalAtNyquistGivesAnEmptySeries)
{
    // At a 24 kHz fundamental not even the first row is below the 24 kHz limit, so the engine is
    // left empty.
    auto a = make<ArithmeticOscillator>(24000.0, 0.1f);
    EXPECT_EQ(a->getSeriesCount(), 0);
    EXPECT_EQ(a->getEngine().getCount(), 0);
}

TEST(GeometricOscillator, QualityCapsTheSeries)
{
    // 20-cent steps from 20 Hz would give far more partials than the quality 0 cap of 64.
    auto g = make<GeometricOscillator>(20.0, 0.0f); // 20 cents
    g->setParameter(1, 0.0f);
    EXPECT_EQ(g->getSeriesCount(), 64);
    EXPECT_EQ(g->getEngine().getCount(), 64);
}
