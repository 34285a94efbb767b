/*
 * Checks a subsonic high-pass filter against the second-order Butterworth curve at a 10 Hz corner,
 * then checks that a constant input dies away and that reset clears the state. gainAt runs a sine
 * for four seconds so the filter settles, then measures the amplitude over one further second.
 */
#include "engine/primitives/SubsonicHighPass.h"

#include <gtest/gtest.h>

#include <cmath>

using tormeldrizzek::SubsonicHighPass;

namespace
{
// Amplitude of a steady sine at hz after the filter, from its last whole second.
double gainAt(double hz, double rate)
{
    SubsonicHighPass filter;
    filter.prepare(rate);
    const int settle = static_cast<int>(4.0 * rate);
    const int measured = static_cast<int>(rate);
    double sumSin = 0.0, sumCos = 0.0;
    for (int i = 0; i < settle + measured; ++i)
    {
        const double phase = 2.0 * 3.141592653589793 * hz * i / rate;
        const double y = filter.process(std::sin(phase));
        if (i >= settle)
        {
            sumSin += y * std::sin(phase);
            sumCos += y * std::cos(phase);
        }
    }
    // For an output A sin(phase + p), sumSin comes near A cos p * measured / 2 and sumCos near A
    // sin p * measured / 2, so twice their hypot over measured gives A whatever the phase shift.
    return 2.0 * std::hypot(sumSin, sumCos) / measured;
}
} // namespace

// A second-order Butterworth high-pass at 10 Hz: |H(f)| = 1 / sqrt(1 + (10 / f)^4).
TEST(SubsonicHighPassTest, GainFollowsTheButterworthCurve)
{
    for (const double rate : { 44100.0, 96000.0 })
        for (const double hz : { 1.0, 5.0, 10.0, 27.5, 100.0, 1000.0 })
        {
            // At 10 Hz this gives 1 / sqrt(2), about 0.707; at 1 Hz about 0.01, where the 1e-5
            // absolute term keeps the 0.2 % tolerance from becoming too tight.
            const double expected = 1.0 / std::sqrt(1.0 + std::pow(SubsonicHighPass::cornerHz / hz, 4.0));
            EXPECT_NEAR(gainAt(hz, rate), expected, 0.002 * expected + 1e-5) << hz << " Hz at " << rate;
        }
}

TEST(SubsonicHighPassTest, AnOffsetDiesAwayAndResetForgetsIt)
{
    SubsonicHighPass filter;
    filter.prepare(0.0); // 44100
    double y = 0.0;
    for (int i = 0; i < 44100; ++i)
        y = filter.process(1.0);
    // A constant input is 0 Hz, which the high-pass rejects; after one second the output must be
    // below 1e-3.
    EXPECT_LT(std::abs(y), 1e-3);
    filter.reset();
    // After reset no state from the offset is left, so silence gives exactly zero.
    EXPECT_DOUBLE_EQ(filter.process(0.0), 0.0);
}
