#include "resynthesis/ResynthesisContourContinuation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

using namespace tormeldrizzek;

namespace
{
constexpr double rate = 8000.0;
constexpr double twoPi = 6.283185307179586;
constexpr int length = 372; // a frame of 46 ms at 8 kHz, a quarter of it apart
constexpr int hop = 93;

// A second of a voice at `f0` through a telephone's band (its harmonics within 300..3400 Hz,
// falling at 6 dB an octave), then a second of white noise as loud.
std::vector<float> voiceThenNoise(double f0)
{
    std::vector<float> x((std::size_t)(2 * rate));
    for (int k = 1; k * f0 <= 3400.0; ++k)
        if (k * f0 >= 300.0)
            for (std::size_t n = 0; n < x.size() / 2; ++n)
                x[n] += (float) (0.1 / k * std::sin(twoPi * k * f0 * (double) n / rate + 0.7 * k));
    std::mt19937 rng(7);
    std::normal_distribution<float> noise(0.0f, 0.05f);
    for (std::size_t n = x.size() / 2; n < x.size(); ++n)
        x[n] = noise(rng);
    return x;
}
} // namespace

// A frame without a period joins the contour only where it carries it on: within a few hops of a
// voiced frame, at a pitch near that frame's, and with partials that fit the pitch's harmonics
// closely; it joins at the pitch its partials give, not the neighbour's.
TEST(ResynthesisContourContinuation, FramesJoinOnlyWhereTheyCarryOnTheContour)
{
    const auto x = voiceThenNoise(150.0);
    struct Case
    {
        const char* what;
        int voicedAt;
        double voicedHz;
        int unvoicedAt;
        double joinsAt; // 0: does not join
    };
    const Case cases[] = {
        { "beside a voiced frame at the voice's pitch", 20 * hop, 150.0, 21 * hop, 150.0 },
        { "three hops from one a semitone above", 20 * hop, 159.0, 23 * hop, 150.0 },
        { "four hops from a voiced frame", 20 * hop, 150.0, 24 * hop, 0.0 },
        { "beside a frame a fifth above", 20 * hop, 225.0, 21 * hop, 0.0 },
        { "beside a frame at the lower octave", 20 * hop, 75.0, 21 * hop, 0.0 },
        { "in noise beside a voiced frame", 120 * hop, 150.0, 121 * hop, 0.0 },
    };
    for (const auto& c : cases)
    {
        const auto joined = continueVoicedContour({ { c.voicedAt, c.voicedHz, length } }, { c.unvoicedAt }, length, hop,
                                                  x.data(), (int) x.size(), rate);
        if (c.joinsAt > 0.0)
        {
            ASSERT_EQ(joined.size(), 1u) << c.what;
            EXPECT_EQ(joined[0].start, c.unvoicedAt) << c.what;
            EXPECT_EQ(joined[0].length, length) << c.what;
            EXPECT_NEAR(1200.0 * std::log2(joined[0].hz / c.joinsAt), 0.0, 10.0) << c.what;
        }
        else
            EXPECT_TRUE(joined.empty()) << c.what;
    }
    EXPECT_TRUE(continueVoicedContour({}, { hop }, length, hop, x.data(), (int) x.size(), rate).empty());
    EXPECT_TRUE(continueVoicedContour({ { 0, 150.0, length } }, { hop }, length, hop, nullptr, 0, rate).empty());
}
