/*
 * Checks the notch filter in three ways: a deep null at its cutoff for several resonances and
 * cutoffs, a sweep against the damping-2 notch prototype with a feedback loop closed around it,
 * and its fixed output trim. A local helper builds each filter by setting rate, then resonance,
 * then cutoff.
 */
#include "engine/filters/NotchFilter.h"
#include "engine/filters/FilterMath.h"
#include "support/FilterMeasure.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tormeldrizzek
{
namespace
{
using namespace filtertest;

// Applies the settings in the same order as the other filter tests, so the cutoff is set last with
// the rate and resonance already known.
NotchFilter makeFilter(double rate, double resonance, double cutoff)
{
    NotchFilter filter;
    filter.setSampleRate(rate);
    filter.setResonance(resonance);
    filter.setCutoff(cutoff);
    return filter;
}

TEST(NotchFilter, AtLeastSixtyDecibelsDownAtTheCutoff)
{
    for (double resonance : { 0.0, 50.0, 100.0 })
        for (double cutoff : { 200.0, 1000.0, 5000.0 })
        {
            auto filter = makeFilter(44100.0, resonance, cutoff);
            // A gain of -60 dB is a ratio of 0.001, the same level below which the sweep skips its
            // points.
            EXPECT_LT(measure::toDb(sineGain(filter, 44100.0, cutoff, 0.25, 1.0, 0.5)), -60.0)
                << "resonance " << resonance << ", cutoff " << cutoff;
        }
}

TEST(NotchFilter, SweepFollowsThePlainNotchWithItsFeedbackLoopClosed)
{
    // y = (1 - f) N / (1 - f N), N the damping-2 notch: at resonance 0 the plain notch, at 100
    // feedback 0.85 and output scaled by 0.15.
    const double rate = 44100.0, cutoff = 1000.0;
    for (double resonance : { 0.0, 40.0, 100.0 })
    {
        // The feedback amount of the model, 0.85 times the resonance amount, matching the
        // description above.
        const double f = 0.85 * resonanceAmount(resonance);
        auto filter = makeFilter(rate, resonance, cutoff);
        const auto freqs = logFrequencies(50.0, 15000.0, 3);
        const auto gains = sweepGains(filter, rate, freqs);
        for (std::size_t i = 0; i < freqs.size(); ++i)
        {
            const auto n = notchPrototype(warpedFrequency(freqs[i], cutoff, rate), 2.0);
            // Far from the notch N is near 1, and the gain there is (1 - f) / (1 - f) = 1 for any
            // feedback, so the loop only reshapes the region around the null.
            const double expected = std::abs((1.0 - f) * n / (1.0 - f * n));
            // Near the null both values approach zero and their dB difference is dominated by
            // measurement noise, so these points are left to the dedicated null test.
            if (expected < 1.0e-3)
                continue; // the notch itself is covered above
            EXPECT_NEAR(measure::toDb(gains[i]), measure::toDb(expected), 0.05)
                << "resonance " << resonance << " at " << freqs[i] << " Hz";
        }
    }
}

TEST(NotchFilter, TrimIsOnePointOneFive)
{
    // The trim is compared exactly, so it must stay the literal 1.15.
    EXPECT_EQ(NotchFilter().getOutputTrim(), 1.15);
}
} // namespace
} // namespace tormeldrizzek
