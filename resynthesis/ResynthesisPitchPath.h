#pragma once

#include <vector>

namespace tormeldrizzek
{

// One voiced frame of a contour with the pitches it may lie at, each with what choosing it costs
// the frame alone.
struct ResynthesisPitchCandidates
{
    int start = 0;
    std::vector<double> hz;
    std::vector<double> cost;
};

// Worker thread: one pitch per frame, the path through the frames' candidates that costs least:
// each frame's own cost plus, between frames at most `longestGap` samples apart, `jumpCost` per
// octave of the jump. A frame without candidates gives 0.
std::vector<double> followPitchPath(const std::vector<ResynthesisPitchCandidates>& frames, int longestGap,
                                    double jumpCost);

} // namespace tormeldrizzek
