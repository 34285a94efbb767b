// The line a setting sent once per block follows: over the block it came with, never in less
// than 5 ms, exactly onto the value, and at once for a value (or from a start) that is not finite.
#include "engine/primitives/SettingLine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using tormeldrizzek::SettingLine;

namespace
{
// Counts the next() calls until the line stops moving; the cap of 100000 ends the loop even if the
// line never stops, so a broken line makes the count wrong rather than hanging the test.
int samplesToTheEnd(SettingLine& line)
{
    int taken = 0;
    while (line.isMoving() && taken < 100000)
    {
        line.next();
        ++taken;
    }
    return taken;
}

TEST(SettingLineTest, ALineTakesItsBlockOrFiveMillisecondsWhicheverIsLonger)
{
    struct Case
    {
        double rate;
        int block, expected;
    };
    // Expected length is the larger of the block and 5 ms at the rate: 5 ms is 240 samples at
    // 48000 (above 64), 480 at 96000 and 40 at 8000 (above 16), while 512 and 4096 are already
    // longer.
    for (const Case c : { Case{ 48000.0, 512, 512 }, Case{ 48000.0, 64, 240 }, Case{ 96000.0, 1, 480 },
                          Case{ 44100.0, 4096, 4096 }, Case{ 8000.0, 16, 40 } })
    {
        SettingLine line;
        line.setSampleRate(c.rate);
        line.jumpTo(-2.0);
        line.moveTo(0.7, c.block);
        for (int k = 0; k < c.expected / 2; ++k)
            line.next();
        // Halfway the line must be linear: for 240 samples, after 120 it sits at -2 + 2.7 * 120 /
        // 240 = -0.65.
        EXPECT_NEAR(line.getCurrent(), -2.0 + 2.7 * (c.expected / 2) / c.expected, 1e-12) << c.rate << " " << c.block;
        // The samples still to go plus the half already taken must make exactly the expected
        // length.
        EXPECT_EQ(samplesToTheEnd(line) + c.expected / 2, c.expected) << c.rate << " " << c.block;
        // Exact equality: the line lands on the target itself, and a further next() stays there.
        EXPECT_EQ(line.getCurrent(), 0.7);
        EXPECT_EQ(line.next(), 0.7);
    }
}

TEST(SettingLineTest, ANewValueSetsOutFromWhereTheLineIs)
{
    SettingLine line;
    line.setSampleRate(48000.0);
    line.jumpTo(0.0);
    line.moveTo(1.0, 480);
    for (int k = 0; k < 120; ++k)
        line.next();
    const double reached = line.getCurrent();
    line.moveTo(0.0, 480);
    // After 120 of 480 samples the line is at 0.25; the new move of 480 samples starts there, so
    // its first step takes 0.25 / 480 off.
    EXPECT_NEAR(line.next(), reached - reached / 480.0, 1e-12);
    EXPECT_EQ(line.getTarget(), 0.0);
    // finish() puts the line on its target at once and stops it.
    line.finish();
    EXPECT_FALSE(line.isMoving());
    EXPECT_EQ(line.getCurrent(), 0.0);
}

TEST(SettingLineTest, AValueThatIsNotFiniteAndTheFirstValueAfterItAreTakenAtOnce)
{
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    for (const double bad : { nan, inf, -inf })
    {
        SettingLine line;
        line.setSampleRate(48000.0);
        line.jumpTo(1.0);
        line.moveTo(2.0, 512);
        line.next();
        line.moveTo(bad, 512);
        // A non-finite target is taken without a glide, so the line is still at once.
        EXPECT_FALSE(line.isMoving());
        // NaN never equals itself, so it is checked with isnan instead of ==.
        EXPECT_TRUE(std::isnan(bad) ? std::isnan(line.getCurrent()) : line.getCurrent() == bad);
        // The line now starts from a non-finite value, so the test expects the next finite target
        // to be taken at once as well.
        line.moveTo(3.0, 512);
        EXPECT_FALSE(line.isMoving());
        EXPECT_EQ(line.next(), 3.0);
    }
}
} // namespace
