#include "resynthesis/ResynthesisPitchPath.h"

#include <gtest/gtest.h>

using namespace tormeldrizzek;

namespace
{
constexpr int hop = 100;
constexpr double jumpCost = 4.0;

struct Frame
{
    std::vector<double> hz;
    std::vector<double> cost;
};
} // namespace

// Each frame takes the candidate its own evidence and its neighbours agree on: a run of frames
// that read a multiple of the voice's pitch goes down where their partials say so, one frame's
// slight preference does not make the contour jump, frames further apart than the gap are separate
// stretches, and a frame without candidates reads 0 and separates them too.
TEST(ResynthesisPitchPath, FollowsTheCheapestSmoothPath)
{
    struct Case
    {
        const char* what;
        std::vector<Frame> frames;
        std::vector<int> starts;
        std::vector<double> expected;
    };
    const std::vector<Case> cases = {
        { "every frame reads right",
          { { { 100, 50 }, { 0, 1 } }, { { 102, 51 }, { 0, 1 } }, { { 104, 52 }, { 0, 1 } } },
          { 0, hop, 2 * hop },
          { 100, 102, 104 } },
        { "a run read at five times the pitch",
          { { { 100 }, { 0 } },
            { { 500, 250, 100 }, { 2, 3, 0.5 } },
            { { 505, 101 }, { 2, 0.4 } },
            { { 510, 102 }, { 1, 0.9 } },
            { { 103 }, { 0 } } },
          { 0, hop, 2 * hop, 3 * hop, 4 * hop },
          { 100, 100, 101, 102, 103 } },
        { "one frame's slight preference",
          { { { 100 }, { 0 } }, { { 100 }, { 0 } }, { { 300, 100 }, { 0, 1 } }, { { 100 }, { 0 } } },
          { 0, hop, 2 * hop, 3 * hop },
          { 100, 100, 100, 100 } },
        { "a frame that reads a pitch clearly keeps it",
          { { { 100 }, { 0 } }, { { 300, 100 }, { 0, 8 } }, { { 300, 100 }, { 0, 8 } }, { { 100 }, { 0 } } },
          { 0, hop, 2 * hop, 3 * hop },
          { 100, 300, 300, 100 } },
        { "a gap between stretches",
          { { { 100 }, { 0 } }, { { 200, 100 }, { 0, 1 } } },
          { 0, 10 * hop },
          { 100, 200 } },
        { "a frame without candidates",
          { { { 100 }, { 0 } }, { {}, {} }, { { 200, 100 }, { 0, 1 } } },
          { 0, hop, 2 * hop },
          { 100, 0, 200 } },
    };
    for (const Case& c : cases)
    {
        std::vector<ResynthesisPitchCandidates> frames;
        for (std::size_t i = 0; i < c.frames.size(); ++i)
            frames.push_back({ c.starts[i], c.frames[i].hz, c.frames[i].cost });
        const auto chosen = followPitchPath(frames, 2 * hop, jumpCost);
        ASSERT_EQ(chosen.size(), c.expected.size()) << c.what;
        for (std::size_t i = 0; i < chosen.size(); ++i)
            EXPECT_DOUBLE_EQ(chosen[i], c.expected[i]) << c.what << " frame " << i;
    }
    EXPECT_TRUE(followPitchPath({}, 2 * hop, jumpCost).empty());
}
