#include "engine/filters/TeeBeeFilter.h"
#include "support/FilterMeasure.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <vector>

namespace tormeldrizzek
{
namespace
{
using namespace filtertest;
using cd = std::complex<double>;

TeeBeeFilter makeFilter(double rate, double resonance, double cutoff)
{
    TeeBeeFilter filter;
    filter.setSampleRate(rate);
    filter.setResonance(resonance);
    filter.setCutoff(cutoff);
    return filter;
}

// Frequency response of the ladder from its difference equations, with stage coefficient b0,
// feedback k through the 150 Hz one-pole high-pass and output factor g: the four stage
// equations in z are solved for y4 by Gaussian elimination.
double expectedGain(double f, double rate, double b0, double k, double g)
{
    const double a1 = std::exp(-2.0 * pi * 150.0 / rate);
    const double hb0 = 0.5 * (1.0 + a1);
    const cd w = std::polar(1.0, -2.0 * pi * f / rate); // one sample of delay
    const cd highpass = (hb0 - hb0 * w) / (1.0 - a1 * w);
    const cd d = 1.0 - w + 2.0 * b0 * w;

    std::array<std::array<cd, 5>, 4> m{};
    m[0] = { d, -2.0 * b0 * w, 0.0, 2.0 * b0 * k * w * highpass, 2.0 * b0 };
    m[1] = { -b0, d, -b0 * w, 0.0, 0.0 };
    m[2] = { 0.0, -b0, d, -b0 * w, 0.0 };
    m[3] = { 0.0, 0.0, -b0, d, 0.0 };
    for (int col = 0; col < 4; ++col)
        for (int row = col + 1; row < 4; ++row)
        {
            const cd factor = m[(std::size_t) row][(std::size_t) col] / m[(std::size_t) col][(std::size_t) col];
            for (int c = col; c < 5; ++c)
                m[(std::size_t) row][(std::size_t) c] -= factor * m[(std::size_t) col][(std::size_t) c];
        }
    std::array<cd, 4> y{};
    for (int row = 3; row >= 0; --row)
    {
        cd sum = m[(std::size_t) row][4];
        for (int c = row + 1; c < 4; ++c)
            sum -= m[(std::size_t) row][(std::size_t) c] * y[(std::size_t) c];
        y[(std::size_t) row] = sum / m[(std::size_t) row][(std::size_t) row];
    }
    return std::abs(2.0 * g * y[3]);
}

TEST(TeeBeeFilter, CutoffIsClampedTo200HzAndToTheRatesUpperLimit)
{
    // The fitted coefficients hold the ladder stable at full resonance only up to about 0.456 of
    // the rate, so the top of the range is 0.45 of the rate, never above 20 kHz.
    for (double rate : { 22050.0, 44100.0, 96000.0 })
    {
        auto filter = makeFilter(rate, 50.0, 1000.0);
        filter.setCutoff(100.0);
        EXPECT_EQ(filter.getCutoff(), 200.0);
        filter.setCutoff(25000.0);
        EXPECT_EQ(filter.getCutoff(), std::min(0.45 * rate, 20000.0));
        filter.setCutoff(4321.0);
        EXPECT_EQ(filter.getCutoff(), 4321.0);
    }
}

TEST(TeeBeeFilter, SmallSignalSweepMatchesTheFittedCoefficients)
{
    // At 44.1 kHz and 1 kHz the fit gives b0 = 0.083168; resonance 100 adds k = 20.58, g = 2.42.
    struct Case
    {
        double resonance, k, g;
    };
    for (const Case c : { Case{ 0.0, 0.0, 1.0 }, Case{ 100.0, 20.58, 2.42 } })
    {
        auto filter = makeFilter(44100.0, c.resonance, 1000.0);
        const auto freqs = logFrequencies(50.0, 8000.0, 3);
        const auto gains = sweepGains(filter, 44100.0, freqs, 0.25, 1.0, 0.5);
        for (std::size_t i = 0; i < freqs.size(); ++i)
        {
            const double expected = expectedGain(freqs[i], 44100.0, 0.083168, c.k, c.g);
            if (expected < 1.0e-3)
                continue;
            // g is given to three figures: 0.2 % of it is about 0.02 dB.
            EXPECT_NEAR(measure::toDb(gains[i]), measure::toDb(expected), 0.1)
                << "resonance " << c.resonance << " at " << freqs[i] << " Hz";
        }
    }
}

TEST(TeeBeeFilter, ConstantInputSettlesAtTwiceTheOutputFactor)
{
    // The feedback high-pass removes DC, so a constant leaves the loop open: 2 g x.
    for (const auto& [resonance, g] : { std::pair{ 0.0, 1.0 }, std::pair{ 100.0, 2.42 } })
    {
        auto filter = makeFilter(44100.0, resonance, 1000.0);
        double y = 0.0;
        for (int i = 0; i < 44100; ++i)
            y = filter.getSample(0.01);
        EXPECT_NEAR(y, 2.0 * g * 0.01, 2.0 * 0.005 * 0.01) << "resonance " << resonance;
    }
}

TEST(TeeBeeFilter, LoudInputStaysWithinTheImpulseResponseBound)
{
    // A linear filter's output never exceeds the input peak times the L1 norm of its impulse
    // response; the decayed tail of that response shows the ladder is stable.
    for (double rate : { 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 })
        for (double cutoff : { 200.0, 1000.0, 5000.0, 20000.0 })
        {
            auto filter = makeFilter(rate, 100.0, cutoff);
            const auto length = (std::size_t)(2.0 * rate);
            double norm = 0.0, tail = 0.0, largest = 0.0;
            for (std::size_t i = 0; i < length; ++i)
            {
                const double y = filter.getSample(i == 0 ? 1.0 : 0.0);
                norm += std::abs(y);
                largest = std::max(largest, std::abs(y));
                if (i > length - (std::size_t)(0.1 * rate))
                    tail = std::max(tail, std::abs(y));
            }
            ASSERT_LT(tail, 1.0e-6 * largest) << rate << " Hz, cutoff " << cutoff;

            WhiteNoise noise;
            filter.reset();
            double peak = 0.0;
            for (std::size_t i = 0; i < length; ++i)
            {
                const double x = i < length / 2 ? (((i / 50) % 2) != 0 ? 10.0 : -10.0) : 10.0 * noise.next();
                peak = std::max(peak, std::abs(filter.getSample(x)));
            }
            EXPECT_LE(peak, 10.0 * norm * (1.0 + 1.0e-9)) << rate << " Hz, cutoff " << cutoff;
        }
}

TEST(TeeBeeFilter, SilentTailSettlesOnTheDenormalGuardAlone)
{
    // The high-pass adds 1e-24 per sample to stay clear of denormals; with no input that offset
    // settles at 1e-24 / (1 - a1), passes the stages at DC gain 1 and leaves -2 g times it.
    const double rate = 44100.0;
    auto filter = makeFilter(rate, 0.0, 1000.0);
    WhiteNoise noise;
    for (int i = 0; i < 4410; ++i)
        filter.getSample(noise.next());
    double y = 1.0;
    for (int i = 0; i < 3 * 44100; ++i)
    {
        y = filter.getSample(0.0);
        ASSERT_NE(std::fpclassify(y), FP_SUBNORMAL);
        ASSERT_NE(std::fpclassify((float) y), FP_SUBNORMAL);
    }
    const double a1 = std::exp(-2.0 * pi * 150.0 / rate);
    EXPECT_NEAR(y, -2.0 * 1.0e-24 / (1.0 - a1), 1.0e-26);
}

TEST(TeeBeeFilter, ResonanceBeyondTheRangeIsClamped)
{
    auto clamped = makeFilter(44100.0, 100.0, 1000.0);
    auto beyond = makeFilter(44100.0, 1000.0, 1000.0);
    WhiteNoise noise;
    for (int i = 0; i < 44100; ++i)
    {
        const double x = noise.next();
        ASSERT_EQ(beyond.getSample(x), clamped.getSample(x)) << "sample " << i;
    }
}

TEST(TeeBeeFilter, TrimIsTwoPointFiveThree)
{
    EXPECT_EQ(TeeBeeFilter().getOutputTrim(), 2.53);
}
} // namespace
} // namespace tormeldrizzek
