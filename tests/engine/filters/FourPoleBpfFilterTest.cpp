/*
 * Checks the four-pole band-pass filter against closed-form expectations: unity gain at its cutoff
 * for several resonances and cutoffs, a frequency sweep that matches two identical prewarped
 * band-pass sections scaled by k squared, and its fixed output trim. Each filter is set up by
 * sample rate, then resonance, then cutoff, and is then measured with the shared sine helpers.
 */
#include "engine/filters/FourPoleBpfFilter.h"
#include "engine/filters/FilterMath.h"
#include "support/FilterMeasure.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tormeldrizzek
{
namespace
{
using namespace filtertest;

TEST(FourPoleBpfFilter, PassesItsCutoffAtUnityGainForEveryResonance)
{
    for (double resonance : { 0.0, 50.0, 100.0 })
        for (double cutoff : { 200.0, 1000.0, 5000.0 })
        {
            FourPoleBpfFilter filter;
            filter.setSampleRate(44100.0);
            filter.setResonance(resonance);
            filter.setCutoff(cutoff);
            // sineGain measures the steady amplitude ratio of a sine at the cutoff; the result
            // must land within 0.5 % of unity whatever the resonance.
            EXPECT_NEAR(sineGain(filter, 44100.0, cutoff), 1.0, 0.005)
                << "resonance " << resonance << ", cutoff " << cutoff;
        }
}

TEST(FourPoleBpfFilter, SweepFollowsTwoPrewarpedBandPassSectionsScaledByKSquared)
{
    const double rate = 48000.0, cutoff = 1000.0;
    for (double resonance : { 0.0, 25.0, 100.0 })
    {
        FourPoleBpfFilter filter;
        filter.setSampleRate(rate);
        filter.setResonance(resonance);
        filter.setCutoff(cutoff);
        // This is the damping of the model, so a larger resonanceAmount gives a smaller k.
        const double k = 1.0 / (7.5 * resonanceAmount(resonance) + 0.5);
        const auto freqs = logFrequencies(100.0, 10000.0, 3);
        const auto gains = sweepGains(filter, rate, freqs);
        for (std::size_t i = 0; i < freqs.size(); ++i)
        {
            const auto section = bandPassPrototype(warpedFrequency(freqs[i], cutoff, rate), k);
            // std::norm gives the squared magnitude, which is the response of two identical
            // sections in series, and k * k is the gain factor the filter is expected to apply on
            // top of it.
            const double expected = std::norm(section) * k * k;
            EXPECT_NEAR(measure::toDb(gains[i]), measure::toDb(expected), 0.05)
                << "resonance " << resonance << " at " << freqs[i] << " Hz";
        }
    }
}

TEST(FourPoleBpfFilter, TrimIsTwo)
{
    EXPECT_EQ(FourPoleBpfFilter().getOutputTrim(), 2.0);
}
} // namespace
} // namespace tormeldrizzek
