#include "engine/filters/CombFilter.h"
#include "support/FilterMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace tormeldrizzek
{
namespace
{
using namespace filtertest;

CombFilter makeFilter(double rate, double resonance, double cutoff)
{
    CombFilter filter;
    filter.setSampleRate(rate);
    filter.setResonance(resonance);
    filter.setCutoff(cutoff);
    return filter;
}

// Steady-state response of the comb: a delay of rate/cutoff samples read by linear
// interpolation, mixed feed-forward and fed back with the gains of the resonance r (0..1).
std::complex<double> expectedResponse(double f, double rate, double cutoff, double r)
{
    const double delay = rate / cutoff;
    const double whole = std::floor(delay), fraction = delay - whole;
    const double w = 2.0 * pi * f / rate;
    const std::complex<double> z1 = std::polar(1.0, -w);
    const std::complex<double> d = std::polar(1.0, -w * whole) * ((1.0 - fraction) + fraction * z1);
    const double dry = r - 1.0;
    const double feedback = std::exp(-std::log(1000.0) * delay / (0.5 * rate)) * r * r * r;
    const double output = (1.0 - feedback) / (1.0 - dry);
    return output * (1.0 + dry * d) / (1.0 - feedback * d);
}

TEST(CombFilter, ConstantInputGivesZeroFromTheFirstSampleWithoutResonance)
{
    for (double level : { 0.7, -1.0e5 })
    {
        auto filter = makeFilter(44100.0, 0.0, 1000.0);
        for (int i = 0; i < 5000; ++i)
            ASSERT_EQ(filter.getSample(level), 0.0) << "sample " << i;
        filter.reset(); // primes the history again with the next input
        for (int i = 0; i < 100; ++i)
            ASSERT_EQ(filter.getSample(-level), 0.0) << "after reset, sample " << i;
    }
}

TEST(CombFilter, WithoutResonanceNullsTheCutoffAndPassesHalfTheCutoffFrequency)
{
    auto filter = makeFilter(44100.0, 0.0, 1000.0);
    EXPECT_NEAR(sineGain(filter, 44100.0, 500.0), 1.0, 0.005);
    const double null = sineGain(filter, 44100.0, 1000.0);
    EXPECT_LT(measure::toDb(null), -60.0);
    // What remains is the linear interpolation's error over the 0.1-sample fraction.
    EXPECT_NEAR(null, std::abs(expectedResponse(1000.0, 44100.0, 1000.0, 0.0)), 0.05 * null);
}

TEST(CombFilter, SweepFollowsTheInterpolatedDelayModel)
{
    const double rate = 44100.0, cutoff = 1000.0;
    for (double resonance : { 0.0, 50.0, 100.0 })
    {
        auto filter = makeFilter(rate, resonance, cutoff);
        const double r = resonance / 100.0;
        for (double f : { 100.0, 333.0, 500.0, 777.0, 1000.0, 1500.0, 2000.0, 3210.0 })
        {
            const double expected = std::abs(expectedResponse(f, rate, cutoff, r));
            if (expected < 1.0e-3)
                continue; // the null is covered above
            const double gain = sineGain(filter, rate, f, 0.25, 2.0, 0.5);
            EXPECT_NEAR(measure::toDb(gain), measure::toDb(expected), 0.05)
                << "resonance " << resonance << " at " << f << " Hz";
        }
    }
}

TEST(CombFilter, FullResonanceRingsAtTheCutoffHarmonicsAndDecaysSixtyDecibelsInHalfASecond)
{
    const double rate = 44100.0;
    auto filter = makeFilter(rate, 100.0, 1000.0);
    filter.getSample(0.0); // prime the history with silence
    const std::size_t count = (std::size_t)(0.7 * rate);
    const auto out = render(filter, count, [](std::size_t i) { return i == 0 ? 1.0 : 0.0; });

    const std::size_t window = 4410, early = 441, late = early + (std::size_t)(0.5 * rate);
    for (int harmonic = 1; harmonic <= 4; ++harmonic)
        EXPECT_NEAR(measure::peakFrequency(out.data() + early, window, rate, 1000.0 * harmonic - 300.0,
                                           1000.0 * harmonic + 300.0),
                    1000.0 * harmonic, 0.002 * 1000.0 * harmonic)
            << "harmonic " << harmonic;

    // Per period the loop gain is the feedback times the interpolation's loss at 1 kHz, over the
    // 500 periods of half a second; the feedback alone accounts for exactly -60 dB.
    const double a = measure::amplitudeAt(out.data() + early, window, rate, 1000.0);
    const double b = measure::amplitudeAt(out.data() + late, window, rate, 1000.0);
    const double delay = rate / 1000.0;
    const double fraction = delay - std::floor(delay);
    const double interpolationLoss = std::abs((1.0 - fraction) + fraction * std::polar(1.0, -2.0 * pi * 1000.0 / rate));
    const double expectedDb = -60.0 + 500.0 * measure::toDb(interpolationLoss);
    EXPECT_LE(measure::toDb(b / a), -60.0);
    EXPECT_NEAR(measure::toDb(b / a), expectedDb, 1.0);
}

TEST(CombFilter, DelayFollowsTheCutoffWithAThreeMillisecondTimeConstant)
{
    // With no resonance y = (x - delayed x) / 2, and on a ramp input linear interpolation is exact,
    // so each output is half the delay in samples. The voice's cutoff takes effect at once, and
    // the delay follows rate / cutoff with a 3 ms time constant; a jump of the cutoff parameter
    // glides, and the delay behind it moves later but as smoothly, to the same end.
    const double rate = 44100.0;
    const double c = 1.0 - std::exp(-1.0 / (0.003 * rate));
    for (const bool parameterJump : { false, true })
    {
        auto filter = makeFilter(rate, 0.0, 1000.0);
        int n = 0;
        for (; n < 200; ++n)
            filter.getSample((double) n);
        EXPECT_DOUBLE_EQ(2.0 * filter.getSample((double) n++), 44.1);

        if (parameterJump)
            filter.glideCutoff(500.0);
        else
            filter.setCutoff(500.0);
        EXPECT_EQ(filter.getCutoff(), 500.0);
        double maxStep = 0.0, previous = 44.1;
        for (int i = 1; i <= 2000; ++i, ++n)
        {
            const double delay = 2.0 * filter.getSample((double) n);
            const double atOnce = 88.2 - (88.2 - 44.1) * std::pow(1.0 - c, i);
            if (parameterJump)
                ASSERT_TRUE(delay >= previous - 1.0e-9 && delay <= atOnce + 1.0e-9)
                    << "sample " << i << " after the jump";
            else
                ASSERT_NEAR(delay, atOnce, 1.0e-6) << "sample " << i << " after the change";
            maxStep = std::max(maxStep, std::abs(delay - previous));
            previous = delay;
        }
        EXPECT_NEAR(previous, 88.2, 1.0e-3) << "parameter jump " << parameterJump;
        EXPECT_LT(maxStep, 0.4) << "parameter jump "
                                << parameterJump; // no index jumps: at most (88.2 - 44.1) c per sample
    }
}

TEST(CombFilter, LongestDelayIsOneTwentyHertzPeriodAtEveryRate)
{
    // A clamped 10 Hz cutoff is 20 Hz: the impulse comes back negated rate/20 samples later.
    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        CombFilter filter;
        filter.setSampleRate(rate);
        filter.setResonance(0.0);
        filter.setCutoff(10.0);
        EXPECT_EQ(filter.getCutoff(), 20.0);
        filter.getSample(0.0);
        const std::size_t delay = (std::size_t)(rate / 20.0);
        const auto out = render(filter, delay + 10, [](std::size_t i) { return i == 0 ? 1.0 : 0.0; });
        for (std::size_t i = 0; i < out.size(); ++i)
        {
            const float expected = i == 0 ? 0.5f : (i == delay ? -0.5f : 0.0f);
            ASSERT_EQ(out[i], expected) << rate << " Hz, sample " << i;
        }
    }
}

TEST(CombFilter, TrimIsOnePointNineThree)
{
    EXPECT_EQ(CombFilter().getOutputTrim(), 1.93);
}
} // namespace
} // namespace tormeldrizzek
