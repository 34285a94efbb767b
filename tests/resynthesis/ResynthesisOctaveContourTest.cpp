#include "resynthesis/ResynthesisOctaveContour.h"

#include <gtest/gtest.h>

using namespace tormeldrizzek;

namespace
{
constexpr int hop = 100;

// Frames one hop apart reading `hz`, each able to lie an octave down at `lowerCost`.
std::vector<ResynthesisOctaveChoice> contour(const std::vector<double>& hz, double lowerCost)
{
    std::vector<ResynthesisOctaveChoice> frames;
    for (std::size_t i = 0; i < hz.size(); ++i)
        frames.push_back({ (int) i * hop, hz[i], hz[i] / 2.0, lowerCost });
    return frames;
}
} // namespace

// A frame that read its second harmonic stands out of the contour around it and is taken an octave
// down; frames that read right keep their pitch however the contour glides, and a lower octave
// that costs its frames more than the jumps it saves is not taken.
TEST(ResynthesisOctaveContour, LowersOnlyTheFramesThatJumpedAnOctaveUp)
{
    struct Case
    {
        const char* what;
        std::vector<double> hz;
        double lowerCost;
        std::vector<double> expected;
    };
    const std::vector<Case> cases = {
        { "one frame up", { 100, 102, 208, 104, 105 }, 0.5, { 100, 102, 104, 104, 105 } },
        { "two frames up", { 100, 202, 204, 104, 105 }, 0.5, { 100, 101, 102, 104, 105 } },
        { "a glide", { 100, 110, 121, 133, 146 }, 0.0, { 100, 110, 121, 133, 146 } },
        { "a long run up costs more",
          { 100, 200, 200, 200, 200, 200, 200, 100 },
          0.9,
          { 100, 200, 200, 200, 200, 200, 200, 100 } },
        // Frames whose own evidence favours the lower octave (a negative cost) take it throughout,
        // however long the run.
        { "a long run that shows the lower octave",
          { 200, 202, 204, 206, 208, 210 },
          -0.5,
          { 100, 101, 102, 103, 104, 105 } },
    };
    for (const Case& c : cases)
    {
        const auto chosen = followOctaves(contour(c.hz, c.lowerCost), 2 * hop, 2.0);
        ASSERT_EQ(chosen.size(), c.expected.size()) << c.what;
        for (std::size_t i = 0; i < chosen.size(); ++i)
            EXPECT_DOUBLE_EQ(chosen[i], c.expected[i]) << c.what << " frame " << i;
    }
}

// Stretches of voice apart from each other are not held to each other's octave, and a frame that
// cannot reach the lower octave keeps its own.
TEST(ResynthesisOctaveContour, GapsAndFramesWithoutALowerOctaveKeepTheirReading)
{
    auto frames = contour({ 100, 101, 220, 222 }, 0.5);
    frames[2].start = frames[1].start + 10 * hop;
    frames[3].start = frames[2].start + hop;
    const auto apart = followOctaves(frames, 2 * hop, 2.0);
    EXPECT_DOUBLE_EQ(apart[2], 220.0);
    EXPECT_DOUBLE_EQ(apart[3], 222.0);

    auto unreachable = contour({ 100, 208, 104 }, 0.0);
    unreachable[1].lowerHz = 0.0;
    EXPECT_DOUBLE_EQ(followOctaves(unreachable, 2 * hop, 2.0)[1], 208.0);
    EXPECT_TRUE(followOctaves({}, hop, 2.0).empty());
}
