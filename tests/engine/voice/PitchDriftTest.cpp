/*
 * Checks PitchDrift, a slow sine applied to pitch as 2^(depth · sin / 1200) with depth in cents,
 * running at 0.2 Hz times a rate multiplier. prepare sets the sample rate, noteOn sets the
 * starting phase, and advance moves on by a number of samples and returns the ratio reached. Each
 * instance has its own random stream for rate and phase, repeatable after seedRandom. Setters
 * reject values they cannot use.
 */
#include "engine/voice/PitchDrift.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using tormeldrizzek::PitchDrift;

namespace
{
constexpr double twoPi = 6.283185307179586;
}

// Depth is left at its default, which must give exactly 1 on every block whatever the phase.
TEST(PitchDriftTest, ZeroDepthIsExactlyOne)
{
    PitchDrift drift;
    drift.prepare(48000.0);
    drift.noteOn(1.0);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(drift.advance(480), 1.0);
}

TEST(PitchDriftTest, SineOfOneFifthHertzWithinTheDepth)
{
    const double rate = 48000.0;
    const double depth = 10.0;
    PitchDrift drift;
    drift.prepare(rate);
    drift.setDepthCents(depth);
    drift.setRateMultiplier(1.0);
    drift.noteOn(0.0);
    // A quarter of the 5 s period puts the sine at its top, three quarters at its bottom.
    EXPECT_NEAR(drift.advance(static_cast<int>(1.25 * rate)), std::exp2(depth / 1200.0), 1e-12);
    EXPECT_NEAR(drift.advance(static_cast<int>(2.5 * rate)), std::exp2(-depth / 1200.0), 1e-12);

    // Within the bounds at every block, with a random phase and rate.
    PitchDrift randomised;
    randomised.seedRandom(42);
    randomised.prepare(rate);
    randomised.setDepthCents(depth);
    randomised.randomiseRate();
    randomised.noteOn(randomised.randomPhase());
    double lowest = 2.0;
    double highest = 0.0;
    // 2250 blocks of 128 samples are 288000 samples, 6 s at 48 kHz. With a multiplier of at least
    // 0.95, the period is at most 5/0.95 ≈ 5.26 s.
    for (int i = 0; i < 6 * 375; ++i)
    {
        const double ratio = randomised.advance(128);
        lowest = std::min(lowest, ratio);
        highest = std::max(highest, ratio);
    }
    // A tiny slack for rounding in the exponent.
    EXPECT_LE(highest, std::exp2(depth / 1200.0) + 1e-15);
    EXPECT_GE(lowest, std::exp2(-depth / 1200.0) - 1e-15);
    // Six seconds cover more than a whole period, so both extremes are reached closely.
    EXPECT_NEAR(highest, std::exp2(depth / 1200.0), 1e-7);
    EXPECT_NEAR(lowest, std::exp2(-depth / 1200.0), 1e-7);
}

TEST(PitchDriftTest, RateMultiplierScalesThePeriod)
{
    const double rate = 44100.0;
    PitchDrift drift;
    drift.prepare(rate);
    drift.setDepthCents(20.0);
    drift.setRateMultiplier(1.05);
    drift.noteOn(0.0);
    // The top of the sine comes after a quarter of 1 / (0.2 x 1.05) seconds.
    const int quarter = static_cast<int>(std::lround(rate / (0.2 * 1.05) / 4.0));
    EXPECT_NEAR(drift.advance(quarter), std::exp2(20.0 / 1200.0), 1e-9);
    // A rate multiplier of 0 or below resets it to 1 rather than keeping 1.05. A negative depth
    // becomes 0, and a negative sample rate is ignored.
    drift.setRateMultiplier(0.0);
    EXPECT_EQ(drift.getRateMultiplier(), 1.0);
    drift.setRateMultiplier(-2.0);
    EXPECT_EQ(drift.getRateMultiplier(), 1.0);
    drift.setDepthCents(-5.0);
    EXPECT_EQ(drift.getDepthCents(), 0.0);
    drift.prepare(-1.0);
    EXPECT_EQ(drift.getSampleRate(), 44100.0);
}

TEST(PitchDriftTest, EachDriftHasItsOwnRandomStream)
{
    // Unseeded drifts must all draw different rates, each within 0.95..1.05.
    std::set<double> rates;
    for (int i = 0; i < 24; ++i)
    {
        PitchDrift drift;
        drift.randomiseRate();
        EXPECT_GE(drift.getRateMultiplier(), 0.95);
        EXPECT_LE(drift.getRateMultiplier(), 1.05);
        rates.insert(drift.getRateMultiplier());
    }
    EXPECT_EQ(rates.size(), 24u);

    PitchDrift a;
    PitchDrift b;
    // Equal seeds give equal phase sequences, each phase in [0, 2π).
    a.seedRandom(7);
    b.seedRandom(7);
    for (int i = 0; i < 100; ++i)
    {
        const double phase = a.randomPhase();
        EXPECT_EQ(phase, b.randomPhase());
        EXPECT_GE(phase, 0.0);
        EXPECT_LT(phase, twoPi);
    }
}

TEST(PitchDriftTest, NoteOnWrapsThePhaseAndResetPicksANewOne)
{
    PitchDrift drift;
    // noteOn wraps its phase into [0, 2π): 7 becomes 7 − 2π, −1 becomes 2π − 1 and NaN becomes 0.
    // reset draws a fresh random phase each time.
    drift.noteOn(7.0);
    EXPECT_NEAR(drift.getPhase(), 7.0 - twoPi, 1e-12);
    drift.noteOn(-1.0);
    EXPECT_NEAR(drift.getPhase(), twoPi - 1.0, 1e-12);
    drift.noteOn(std::nan(""));
    EXPECT_EQ(drift.getPhase(), 0.0);
    drift.seedRandom(3);
    drift.reset();
    const double first = drift.getPhase();
    drift.reset();
    EXPECT_NE(drift.getPhase(), first);
    EXPECT_GE(drift.getPhase(), 0.0);
    EXPECT_LT(drift.getPhase(), twoPi);
}
