#include "engine/primitives/LinearGlide.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

using tormeldrizzek::LinearGlide;

namespace
{
struct Line
{
    double from, to, samples;
};

// Lengths whole and not, up and down: sample by sample the line passes its midpoint halfway and
// lands exactly on the target on the sample that reaches it, then stays.
TEST(LinearGlideTest, SampleBySampleLandsExactlyOnTheTarget)
{
    for (const Line line : { Line{ 0.0, 1.0, 240.0 }, Line{ 0.25, 0.1, 220.5 }, Line{ 3.0, -7.0, 1.0 } })
    {
        LinearGlide glide(line.from);
        glide.glideTo(line.to, line.samples);
        const int half = static_cast<int>(line.samples / 2.0);
        double value = line.from;
        int taken = 0;
        while (value != line.to && taken < 1000)
        {
            value = glide.next();
            ++taken;
            if (taken == half && half > 0)
                EXPECT_NEAR(value, line.from + (line.to - line.from) * half / line.samples, 1e-9);
        }
        EXPECT_EQ(value, line.to);
        EXPECT_LE(taken, static_cast<int>(line.samples) + 1);
        EXPECT_GE(taken, static_cast<int>(line.samples));
        EXPECT_EQ(glide.next(), line.to);
        EXPECT_FALSE(glide.isGliding());
    }
}

TEST(LinearGlideTest, BlocksLandOnTheTargetAfterTheLinesLastSample)
{
    LinearGlide glide(1.0);
    glide.glideTo(2.0, 100);
    glide.advance(40);
    EXPECT_DOUBLE_EQ(glide.getCurrent(), 1.4);
    EXPECT_TRUE(glide.isGliding());
    glide.advance(59);
    EXPECT_NE(glide.getCurrent(), 2.0);
    glide.advance(64); // a block past the line's end lands on it
    EXPECT_EQ(glide.getCurrent(), 2.0);
    EXPECT_FALSE(glide.isGliding());
}

TEST(LinearGlideTest, ANewTargetStartsFromWhereTheValueIs)
{
    LinearGlide glide(0.0);
    glide.glideTo(1.0, 10);
    glide.advance(5);
    glide.glideTo(0.0, 10);
    glide.advance(5);
    EXPECT_NEAR(glide.getCurrent(), 0.25, 1e-12);
    glide.jumpTo(3.0);
    EXPECT_EQ(glide.getCurrent(), 3.0);
    EXPECT_EQ(glide.getTarget(), 3.0);
    EXPECT_FALSE(glide.isGliding());
}

// Followed a block at a time, in blocks of any size, a line passes through the very values it
// takes sample by sample, whole length or not.
TEST(LinearGlideTest, BlocksAndSamplesPassThroughTheSameValues)
{
    for (const Line line : { Line{ 0.0, 1.0, 1000.0 }, Line{ 0.3, -0.7, 333.5 }, Line{ 1e-3, 0.1, 7.0 } })
        for (const int block : { 1, 3, 64 })
        {
            LinearGlide bySample(line.from), byBlock(line.from);
            bySample.glideTo(line.to, line.samples);
            byBlock.glideTo(line.to, line.samples);
            int taken = 0;
            while (byBlock.isGliding() && taken < 2000)
            {
                byBlock.advance(block);
                for (int j = 0; j < block; ++j)
                    bySample.next();
                taken += block;
                ASSERT_EQ(byBlock.getCurrent(), bySample.getCurrent()) << "block " << block << ", sample " << taken;
            }
            EXPECT_EQ(byBlock.getCurrent(), line.to);
            EXPECT_FALSE(bySample.isGliding());
        }
}

// A long line whose step no double holds exactly stays on the straight line all the way (a
// line built by adding its step up would wander from it by many thousands of roundings).
TEST(LinearGlideTest, ALongLineGathersNoRounding)
{
    const double samples = 1000003.0;
    LinearGlide glide(0.0);
    glide.glideTo(1.0, samples);
    double worst = 0.0;
    for (int k = 1; k < static_cast<int>(samples); ++k)
        worst = std::max(worst, std::abs(glide.next() - k / samples));
    EXPECT_LE(worst, 4.0 * std::numeric_limits<double>::epsilon());
    EXPECT_EQ(glide.next(), 1.0);
}
} // namespace
