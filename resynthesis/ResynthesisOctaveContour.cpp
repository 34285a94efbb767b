#include "resynthesis/ResynthesisOctaveContour.h"

#include "resynthesis/ResynthesisPitchPath.h"

#include <utility>

namespace tormeldrizzek
{

// A path through two candidates per frame: the reading, free, and its lower octave where the frame
// reaches it, at the frame's own cost for it.
std::vector<double> followOctaves(const std::vector<ResynthesisOctaveChoice>& frames, int longestGap, double jumpCost)
{
    std::vector<ResynthesisPitchCandidates> candidates;
    candidates.reserve(frames.size());
    for (const auto& frame : frames)
    {
        ResynthesisPitchCandidates c;
        c.start = frame.start;
        c.hz.push_back(frame.hz);
        c.cost.push_back(0.0);
        if (frame.lowerHz > 0.0)
        {
            c.hz.push_back(frame.lowerHz);
            c.cost.push_back(frame.lowerCost);
        }
        candidates.push_back(std::move(c));
    }
    return followPitchPath(candidates, longestGap, jumpCost);
}

} // namespace tormeldrizzek
