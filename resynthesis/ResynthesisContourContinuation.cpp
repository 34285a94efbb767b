#include "resynthesis/ResynthesisContourContinuation.h"

#include "resynthesis/ResynthesisPartialComb.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tormeldrizzek
{
namespace
{
// How far a frame may lie from the voiced frame it carries on, and how far its pitch may have
// moved from that frame's meanwhile (about two semitones). Frames are not chained onto frames that
// joined: a stretch read from its neighbours alone would drift into what no frame heard.
constexpr int reachHops = 3;
constexpr double reachShare = 0.12;
// Where the octave above a frame's fitted pitch is looked for.
constexpr double octaveReachShare = 0.02;
// How closely the partials must fit (0..2): a voiced stretch's comb fits well under this, breath's
// and a fricative's far over it.
constexpr double closestMisfit = 0.5;
// The pitch of the voiced frame nearest `start` within reach (the earlier one where two lie as
// near), 0 where none does. `voiced` in order.
double nearestVoiced(const std::vector<ResynthesisFramePitch>& voiced, int start, int reach)
{
    const auto after = std::lower_bound(voiced.begin(), voiced.end(), start,
                                        [](const ResynthesisFramePitch& f, int s) { return f.start < s; });
    double hz = 0.0;
    int distance = reach + 1;
    if (after != voiced.end() && after->start - start < distance)
    {
        distance = after->start - start;
        hz = after->hz;
    }
    if (after != voiced.begin() && start - std::prev(after)->start <= std::min(distance, reach))
        hz = std::prev(after)->hz;
    return hz;
}
} // namespace

std::vector<ResynthesisFramePitch> continueVoicedContour(const std::vector<ResynthesisFramePitch>& voiced,
                                                         const std::vector<int>& unvoiced, int length, int hop,
                                                         const float* samples, int count, double sampleRate)
{
    std::vector<ResynthesisFramePitch> joined;
    if (samples == nullptr || count <= 0 || !(sampleRate > 0.0) || hop <= 0 || voiced.empty())
        return joined;
    ResynthesisPartialComb comb(sampleRate, resynthesisVoiceCombSeconds, resynthesisVoiceCombHighestHz);
    for (const int start : unvoiced)
    {
        const double near = nearestVoiced(voiced, start, reachHops * hop);
        if (!(near > 0.0))
            continue;
        comb.analyse(samples, count, start + length / 2);
        const ResynthesisCombFit fit = comb.fit(near, resynthesisWidestSpacingHz(near), reachShare);
        if (!(fit.misfit <= closestMisfit) || std::abs(std::log(fit.hz / near)) > std::log1p(reachShare))
            continue;
        // A comb fits every other harmonic of a frame at its lower octave half as well: where the
        // octave above fits better, the frame holds the higher pitch and does not carry on this one.
        const double upper = 2.0 * fit.hz;
        if (comb.fit(upper, resynthesisWidestSpacingHz(upper), octaveReachShare).misfit < fit.misfit)
            continue;
        joined.push_back({ start, fit.hz, length });
    }
    return joined;
}

} // namespace tormeldrizzek
