/*
 * Checks the two-pole high-pass filter against its bilinear prototype, in which damping k = 1 /
 * (7.5 * resonanceAmount + 0.5) sets the response. Without a resonant peak the gain at the cutoff
 * is one half. Once a peak exists it is scaled down to unity. A prewarped sweep and the fixed
 * output trim are also checked. A local helper sets rate, then resonance, then cutoff.
 */
#include "engine/filters/TwoPoleHpfFilter.h"
#include "engine/filters/FilterMath.h"
#include "support/FilterMeasure.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tormeldrizzek
{
namespace
{
using namespace filtertest;

// Applies the settings in the order used across the filter tests, with the cutoff set last.
TwoPoleHpfFilter makeFilter(double rate, double resonance, double cutoff)
{
    TwoPoleHpfFilter filter;
    filter.setSampleRate(rate);
    filter.setResonance(resonance);
    filter.setCutoff(cutoff);
    return filter;
}

TEST(TwoPoleHpfFilter, HalfGainAtTheCutoffWithoutResonance)
{
    for (double cutoff : { 200.0, 1000.0, 5000.0 })
    {
        auto filter = makeFilter(44100.0, 0.0, cutoff);
        // The prototype's cutoff gain is 1/k, so one half corresponds to k = 2 with no peak
        // scaling applied.
        EXPECT_NEAR(sineGain(filter, 44100.0, cutoff), 0.5, 0.5 * 0.005) << cutoff;
    }
}

TEST(TwoPoleHpfFilter, ResonantPeakIsHeldAtUnity)
{
    // Below k = sqrt 2 the prototype peaks at v = 1 / sqrt(1 - k^2/2) with 1 / (k sqrt(1 - k^2/4)).
    const double rate = 44100.0, cutoff = 1000.0;
    for (double resonance : { 25.0, 50.0, 100.0 })
    {
        const double k = 1.0 / (7.5 * resonanceAmount(resonance) + 0.5);
        // The peak formula needs k below sqrt 2, because at or above that value the prototype has
        // no interior peak.
        ASSERT_LT(k, std::sqrt(2.0));
        const double vPeak = 1.0 / std::sqrt(1.0 - 0.5 * k * k);
        // This maps the prototype's peak frequency v back through the bilinear warp, f = rate / pi
        // * atan(v * tan(pi * fc / rate)), so the tone hits the digital peak exactly.
        const double fPeak = rate / pi * std::atan(vPeak * std::tan(pi * cutoff / rate));
        auto filter = makeFilter(rate, resonance, cutoff);
        EXPECT_NEAR(sineGain(filter, rate, fPeak, 0.25, 1.0, 0.5), 1.0, 0.005) << resonance;
    }
}

TEST(TwoPoleHpfFilter, FullResonanceScalesTheCutoffGainBySqrtOfOneMinusKSquaredOverFour)
{
    // k = 0.125 at resonance 100: the cutoff gain 1/k times the factor 0.125 sqrt(0.99609375).
    auto filter = makeFilter(44100.0, 100.0, 1000.0);
    // With k = 0.125, 1 - k^2/4 = 0.99609375, so (1/k) * 0.125 * sqrt(0.99609375) is about 0.998.
    EXPECT_NEAR(sineGain(filter, 44100.0, 1000.0, 0.25, 1.0, 0.5), std::sqrt(0.99609375), 0.005);
}

TEST(TwoPoleHpfFilter, SweepFollowsThePrewarpedPrototype)
{
    const double rate = 96000.0, cutoff = 2000.0;
    for (double resonance : { 0.0, 60.0 })
    {
        const double k = 1.0 / (7.5 * resonanceAmount(resonance) + 0.5);
        // For k at or above sqrt 2 there is no peak and no scaling. Below it, multiplying by k
        // sqrt(1 - k^2/4) cancels the peak height 1 / (k sqrt(1 - k^2/4)).
        const double peakGain = k >= std::sqrt(2.0) ? 1.0 : k * std::sqrt(1.0 - 0.25 * k * k);
        auto filter = makeFilter(rate, resonance, cutoff);
        const auto freqs = logFrequencies(200.0, 30000.0, 3);
        const auto gains = sweepGains(filter, rate, freqs);
        for (std::size_t i = 0; i < freqs.size(); ++i)
        {
            const double expected = std::abs(highPassPrototype(warpedFrequency(freqs[i], cutoff, rate), k)) * peakGain;
            EXPECT_NEAR(measure::toDb(gains[i]), measure::toDb(expected), 0.05)
                << "resonance " << resonance << " at " << freqs[i] << " Hz";
        }
    }
}

TEST(TwoPoleHpfFilter, TrimIsTwo)
{
    // The trim is compared exactly against the literal 2.0.
    EXPECT_EQ(TwoPoleHpfFilter().getOutputTrim(), 2.0);
}
} // namespace
} // namespace tormeldrizzek
