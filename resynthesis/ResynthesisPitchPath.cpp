/*
 * Picks one pitch per frame by dynamic programming. A forward pass stores, for every candidate,
 * the cheapest accumulated cost reaching it and the previous-frame candidate it came from. A
 * backward pass then walks those links from the cheapest candidate at the end of each joined
 * stretch. A frame farther than longestGap from the one before it, or one after an empty frame,
 * starts a new stretch. Such a stretch only inherits the previous frame's lowest cost, which
 * shifts all its candidates alike, so each stretch is chosen on its own.
 */
#include "resynthesis/ResynthesisPitchPath.h"

#include <cmath>

namespace tormeldrizzek
{

std::vector<double> followPitchPath(const std::vector<ResynthesisPitchCandidates>& frames, int longestGap,
                                    double jumpCost)
{
    const std::size_t n = frames.size();
    std::vector<double> chosen(n, 0.0);
    // Cheapest path ending at each candidate of each frame, and the candidate before it; a frame
    // without candidates ends every path there.
    std::vector<std::vector<double>> cost(n);
    std::vector<std::vector<std::size_t>> from(n);
    for (std::size_t i = 0; i < n; ++i)
    {
        const auto& frame = frames[i];
        cost[i].assign(frame.hz.size(), 0.0);
        from[i].assign(frame.hz.size(), 0);
        const bool joined = i > 0 && !frames[i - 1].hz.empty() && frame.start - frames[i - 1].start <= longestGap;
        double before = 0.0;
        if (i > 0 && !cost[i - 1].empty())
        {
            before = cost[i - 1][0];
            for (double c : cost[i - 1])
                before = std::min(before, c);
        }
        for (std::size_t c = 0; c < frame.hz.size(); ++c)
        {
            // Unjoined, a candidate carries the previous frame's lowest cost (0 at the first frame
            // or after an empty one), and its link stays 0, which the backward pass never follows.
            double best = before;
            if (joined)
                for (std::size_t p = 0; p < frames[i - 1].hz.size(); ++p)
                {
                    const double via =
                        cost[i - 1][p] + jumpCost * std::abs(std::log2(frame.hz[c] / frames[i - 1].hz[p]));
                    // The first predecessor always replaces `before`. For example, with jumpCost
                    // 1, predecessors 100 Hz at cost 0 and 200 Hz at 0.5, and candidate 100 Hz,
                    // via is 0 and 1.5, so the link is 0.
                    if (p == 0 || via < best)
                    {
                        best = via;
                        from[i][c] = p;
                    }
                }
            cost[i][c] = best + (c < frame.cost.size() ? frame.cost[c] : 0.0);
        }
    }
    // Back from the end, one stretch at a time: a stretch ends where the next frame is not joined.
    std::size_t next = 0;
    bool following = false;
    for (std::size_t i = n; i-- > 0;)
    {
        if (frames[i].hz.empty())
        {
            following = false;
            continue;
        }
        // When frame i+1 was joined to this one, its stored link fixes c; otherwise the stretch
        // ends here and its cheapest candidate starts the walk.
        std::size_t c = 0;
        if (following)
            c = next;
        else
            for (std::size_t k = 1; k < cost[i].size(); ++k)
                if (cost[i][k] < cost[i][c])
                    c = k;
        chosen[i] = frames[i].hz[c];
        next = from[i][c];
        following = i > 0 && !frames[i - 1].hz.empty() && frames[i].start - frames[i - 1].start <= longestGap;
    }
    return chosen;
}

} // namespace tormeldrizzek
