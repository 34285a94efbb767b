#include "resynthesis/ResynthesisContourContinuation.h"

#include "ResynthesisAudioFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

using namespace tormeldrizzek;
using namespace tormeldrizzek::fixtures;

namespace
{

// A second of a voice at `f0` through a telephone's band (its harmonics within 300..3400 Hz,
// falling at 6 dB an octave), then a second of white noise as loud.
std::vector<float> voiceThenNoise(double f0)
{
    std::vector<float> x((std::size_t)(2 * telephoneRate));
    for (int k = 1; k * f0 <= 3400.0; ++k)
        if (k * f0 >= 300.0)
            for (std::size_t n = 0; n < x.size() / 2; ++n)
                x[n] += (float) (0.1 / k * std::sin(twoPi * k * f0 * (double) n / telephoneRate + 0.7 * k));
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
        { "beside a voiced frame at the voice's pitch", 20 * telephoneHop, 150.0, 21 * telephoneHop, 150.0 },
        { "three hops from one a semitone above", 20 * telephoneHop, 159.0, 23 * telephoneHop, 150.0 },
        { "four hops from a voiced frame", 20 * telephoneHop, 150.0, 24 * telephoneHop, 0.0 },
        { "beside a frame a fifth above", 20 * telephoneHop, 225.0, 21 * telephoneHop, 0.0 },
        { "beside a frame at the lower octave", 20 * telephoneHop, 75.0, 21 * telephoneHop, 0.0 },
        { "in noise beside a voiced frame", 120 * telephoneHop, 150.0, 121 * telephoneHop, 0.0 },
    };
    for (const auto& c : cases)
    {
        const auto joined =
            continueVoicedContour({ { c.voicedAt, c.voicedHz, telephoneFrameLength } }, { c.unvoicedAt },
                                  telephoneFrameLength, telephoneHop, x.data(), (int) x.size(), telephoneRate);
        if (c.joinsAt > 0.0)
        {
            ASSERT_EQ(joined.size(), 1u) << c.what;
            EXPECT_EQ(joined[0].start, c.unvoicedAt) << c.what;
            EXPECT_EQ(joined[0].length, telephoneFrameLength) << c.what;
            EXPECT_NEAR(1200.0 * std::log2(joined[0].hz / c.joinsAt), 0.0, 10.0) << c.what;
        }
        else
            EXPECT_TRUE(joined.empty()) << c.what;
    }
    EXPECT_TRUE(continueVoicedContour({}, { telephoneHop }, telephoneFrameLength, telephoneHop, x.data(),
                                      (int) x.size(), telephoneRate)
                    .empty());
    EXPECT_TRUE(continueVoicedContour({ { 0, 150.0, telephoneFrameLength } }, { telephoneHop }, telephoneFrameLength,
                                      telephoneHop, nullptr, 0, telephoneRate)
                    .empty());
}
