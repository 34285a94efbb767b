#include "resynthesis/ResynthesisOctaveContour.h"

#include <cmath>

namespace tormeldrizzek
{

std::vector<double> followOctaves(const std::vector<ResynthesisOctaveChoice>& frames, int longestGap, double jumpCost)
{
    const std::size_t n = frames.size();
    std::vector<double> chosen(n, 0.0);
    if (n == 0)
        return chosen;
    const auto pitchOf = [&](std::size_t i, int octave) { return octave == 0 ? frames[i].hz : frames[i].lowerHz; };
    const auto possible = [&](std::size_t i, int octave) { return octave == 0 || frames[i].lowerHz > 0.0; };
    const double impossible = 1e30;

    // Cheapest path ending at each frame's octave, and where it came from.
    std::vector<double> cost[2] = { std::vector<double>(n, impossible), std::vector<double>(n, impossible) };
    std::vector<int> from[2] = { std::vector<int>(n, 0), std::vector<int>(n, 0) };
    for (std::size_t i = 0; i < n; ++i)
        for (int o = 0; o < 2; ++o)
        {
            if (!possible(i, o))
                continue;
            const double own = o == 0 ? 0.0 : frames[i].lowerCost;
            if (i == 0)
            {
                cost[o][i] = own;
                continue;
            }
            const bool joined = frames[i].start - frames[i - 1].start <= longestGap;
            for (int p = 0; p < 2; ++p)
            {
                if (!possible(i - 1, p))
                    continue;
                const double jump = joined ? jumpCost * std::abs(std::log2(pitchOf(i, o) / pitchOf(i - 1, p))) : 0.0;
                if (cost[p][i - 1] + jump + own < cost[o][i])
                {
                    cost[o][i] = cost[p][i - 1] + jump + own;
                    from[o][i] = p;
                }
            }
        }
    int o = cost[1][n - 1] < cost[0][n - 1] ? 1 : 0;
    for (std::size_t i = n; i-- > 0;)
    {
        chosen[i] = pitchOf(i, o);
        o = from[o][i];
    }
    return chosen;
}

} // namespace tormeldrizzek
