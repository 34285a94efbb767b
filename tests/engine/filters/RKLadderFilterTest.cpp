#include "engine/filters/RKLadderFilter.h"
#include "engine/filters/FilterMath.h"
#include "support/FilterMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>

namespace tormeldrizzek
{
namespace
{
using namespace filtertest;

RKLadderFilter makeFilter(double rate, double resonance, double cutoff)
{
    RKLadderFilter filter;
    filter.setSampleRate(rate);
    filter.setResonance(resonance);
    filter.setCutoff(cutoff);
    return filter;
}

// Highest cutoff that keeps the integration stable: 5.5 rate / (2 pi b), at most 20 kHz.
double cutoffLimit(double rate, double resonance)
{
    const double k = 3.5 * resonanceAmount(resonance);
    const double b = std::sqrt(1.0 + std::sqrt(2.0) * std::pow(k, 0.25) + std::sqrt(k));
    return std::min(5.5 * rate / (2.0 * pi * b), 20000.0);
}

// Small-signal response of the continuous ladder 1 / ((1 + s/wc)^4 + k), with the input held
// for each sample (zero-order hold, |sinc| in magnitude).
double expectedGain(double f, double cutoff, double resonance, double rate)
{
    const double k = 3.5 * resonanceAmount(resonance);
    const std::complex<double> stage(1.0, f / cutoff);
    const double x = pi * f / rate;
    return std::abs(1.0 / (stage * stage * stage * stage + k)) * std::sin(x) / x;
}

TEST(RKLadderFilter, HighestCutoffFallsWithResonanceToKeepTheIntegrationStable)
{
    struct Case
    {
        double rate, resonance, partFigure;
    };
    const Case cases[] = {
        { 44100.0, 0.0, 20000.0 }, { 44100.0, 50.0, 18135.0 }, { 44100.0, 100.0, 17610.0 },
        { 96000.0, 0.0, 20000.0 }, { 96000.0, 50.0, 20000.0 }, { 96000.0, 100.0, 20000.0 },
    };
    for (const auto& c : cases)
    {
        auto filter = makeFilter(c.rate, c.resonance, 25000.0);
        EXPECT_DOUBLE_EQ(filter.getCutoff(), cutoffLimit(c.rate, c.resonance))
            << c.rate << " Hz, resonance " << c.resonance;
        EXPECT_NEAR(filter.getCutoff(), c.partFigure, 1.0) << c.rate << " Hz, resonance " << c.resonance;
        filter.setCutoff(5.0);
        EXPECT_EQ(filter.getCutoff(), 20.0);
    }
}

TEST(RKLadderFilter, ResonanceAndRateChangesPullAStoredCutoffUnderTheNewLimit)
{
    auto filter = makeFilter(44100.0, 0.0, 25000.0);
    EXPECT_EQ(filter.getCutoff(), 20000.0);
    filter.setResonance(100.0);
    EXPECT_DOUBLE_EQ(filter.getCutoff(), cutoffLimit(44100.0, 100.0));

    auto fast = makeFilter(96000.0, 100.0, 20000.0);
    EXPECT_EQ(fast.getCutoff(), 20000.0);
    fast.setSampleRate(-1.0); // keeps 96 kHz
    EXPECT_EQ(fast.getCutoff(), 20000.0);
    fast.setSampleRate(44100.0);
    EXPECT_DOUBLE_EQ(fast.getCutoff(), cutoffLimit(44100.0, 100.0));
}

TEST(RKLadderFilter, CutoffGainIsAQuarterOpenAndTwoAtFullResonance)
{
    // At s = j wc, (1 + j)^4 = -4: the open ladder gives 1/4, and k = 3.5 gives 1 / |-4 + 3.5| = 2.
    for (double cutoff : { 500.0, 1000.0, 2000.0 })
        for (const auto& [resonance, gain] : { std::pair{ 0.0, 0.25 }, std::pair{ 100.0, 2.0 } })
        {
            auto filter = makeFilter(44100.0, resonance, cutoff);
            const double x = pi * cutoff / 44100.0;
            EXPECT_NEAR(sineGain(filter, 44100.0, cutoff, 0.001), gain * std::sin(x) / x, 0.005 * gain)
                << "cutoff " << cutoff << ", resonance " << resonance;
        }
}

TEST(RKLadderFilter, SmallSignalSweepFollowsTheContinuousLadder)
{
    const double rate = 48000.0, cutoff = 1000.0;
    for (double resonance : { 0.0, 50.0, 100.0 })
    {
        auto filter = makeFilter(rate, resonance, cutoff);
        const auto freqs = logFrequencies(30.0, 4000.0, 3);
        const auto gains = sweepGains(filter, rate, freqs, 0.001);
        for (std::size_t i = 0; i < freqs.size(); ++i)
            EXPECT_NEAR(measure::toDb(gains[i]), measure::toDb(expectedGain(freqs[i], cutoff, resonance, rate)), 0.05)
                << "resonance " << resonance << " at " << freqs[i] << " Hz";
    }
}

TEST(RKLadderFilter, LargeInputIsLimitedBySaturation)
{
    // Every saturation tops out at 2 for a state of 3 and is flat beyond, so a state past 3 is
    // only pulled back: with accurate integration no output exceeds 3. At 22.05 kHz the stability
    // limit lets the cutoff pass Nyquist (wc h up to 2.75) and one step may carry a state past the
    // knee by at most its largest move, 4 wc h.
    for (double rate : { 22050.0, 44100.0, 96000.0, 192000.0 })
        for (double resonance : { 0.0, 100.0 })
            for (double cutoff : { 20.0, 1000.0, 20000.0 })
                for (double level : { 10.0, 1.0e5 })
                {
                    auto filter = makeFilter(rate, resonance, cutoff);
                    const double wcH = 2.0 * pi * filter.getCutoff() / (2.0 * rate);
                    const double bound = filter.getCutoff() < 0.5 * rate ? 3.0 : 3.0 + 4.0 * wcH;
                    WhiteNoise noise;
                    double peak = 0.0;
                    for (int i = 0; i < (int) rate; ++i)
                    {
                        const double x = i < rate / 2 ? (((i / 37) % 2) != 0 ? level : -level) : level * noise.next();
                        peak = std::max(peak, std::abs(filter.getSample(x)));
                    }
                    EXPECT_LE(peak, bound)
                        << rate << " Hz, resonance " << resonance << ", cutoff " << cutoff << ", level " << level;
                }
}

TEST(RKLadderFilter, SilentTailReachesExactZero)
{
    for (const auto& [cutoff, resonance] :
         { std::pair{ 1000.0, 100.0 }, std::pair{ 20.0, 0.0 }, std::pair{ 17000.0, 100.0 } })
    {
        auto filter = makeFilter(44100.0, resonance, cutoff);
        WhiteNoise noise;
        for (int i = 0; i < 4410; ++i)
            filter.getSample(10.0 * noise.next());
        // States are flushed one by one as they fall below 1e-20, so the output may touch zero
        // before the last state is gone; the final second must be exact zeros throughout.
        const int total = 5 * 44100;
        int lastNonZero = -1;
        for (int i = 0; i < total; ++i)
        {
            const double y = filter.getSample(0.0);
            ASSERT_NE(std::fpclassify(y), FP_SUBNORMAL);
            if (y != 0.0)
                lastNonZero = i;
        }
        EXPECT_LT(lastNonZero, total - 44100) << "cutoff " << cutoff << ", resonance " << resonance;
    }
}

TEST(RKLadderFilter, TrimIsTwoPointSixSix)
{
    EXPECT_EQ(RKLadderFilter().getOutputTrim(), 2.66);
}
// Two ladders run as a pair give, sample for sample, what each gives alone: with different rates,
// cutoffs and resonances, a resonance glide under way, an input far past the knee and a NaN.
TEST(RKLadderFilter, APairGivesWhatEachGivesAlone)
{
    RKLadderFilter aloneA = makeFilter(48000.0, 90.0, 800.0), aloneB = makeFilter(96000.0, 10.0, 5000.0);
    RKLadderFilter pairA = makeFilter(48000.0, 90.0, 800.0), pairB = makeFilter(96000.0, 10.0, 5000.0);
    for (int i = 0; i < 4000; ++i)
    {
        if (i == 1000)
            for (RKLadderFilter* f : { &aloneB, &pairB })
                f->setResonance(100.0);
        if (i == 2000)
            for (RKLadderFilter* f : { &aloneA, &pairA })
                f->setCutoff(3000.0);
        const double x = i < 3000 ? std::sin(0.05 * i) : 40.0 * std::sin(0.013 * i);
        const double y = i == 3500 ? std::nan("") : std::cos(0.021 * i);
        const double expectedA = aloneA.getSample(x);
        const double expectedB = aloneB.getSample(y);
        double a = 0.0, b = 0.0;
        pairA.getSamplePair(pairB, x, y, a, b);
        ASSERT_EQ(std::memcmp(&a, &expectedA, sizeof a), 0) << "sample " << i;
        ASSERT_EQ(std::memcmp(&b, &expectedB, sizeof b), 0) << "sample " << i;
    }
}
} // namespace
} // namespace tormeldrizzek
