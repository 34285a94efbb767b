#include "resynthesis/ResynthesisCombContour.h"

#include "resynthesis/ResynthesisOddHarmonics.h"
#include "resynthesis/ResynthesisPartialComb.h"
#include "resynthesis/ResynthesisPitchPath.h"

#include <algorithm>
#include <cmath>

namespace tormeldrizzek
{
namespace
{
// The most subharmonics a reading is taken down to: a formant rings at a low harmonic (the first
// formant of a 90 Hz voice at its 4th to 7th).
constexpr int mostSubharmonics = 8;
// Where a subharmonic's pitch is looked for around the reading over its number: a formant rings at
// its own frequency, near a harmonic, not on it.
constexpr double subharmonicReach = 0.08;
// The reading is weighed at its own pitch (within a step of the comb's search), the pitch the frame
// takes with it: a quiet low stretch keeps one strong partial (the harmonic on its first formant)
// over faint ones, and a pitch a few percent from the reading lines up with it and with ragged
// faint partials far above, fits better than the voice's own pitch and holds the contour at a
// multiple of it.
constexpr double readingReach = 0.01;
// What a frame pays for its candidate's misfit (0..2), and for each octave its candidate lies
// under the reading (a pure tone's partial fits every subharmonic alike: the reading stays); an
// octave's jump between neighbouring frames costs `jumpCost` (a few frames' clear evidence
// outweighs it, one frame's does not).
constexpr double misfitCost = 4.0;
constexpr double octaveDownCost = 0.1;
constexpr double jumpCost = 4.0;
// Every even subharmonic of a reading holds the odd harmonics of half of it. Where those sound this
// far under the reading's own harmonics, the voice is not an octave or more below the reading,
// however well the lower comb fits: half a pitch explains every partial the pitch does, and a few
// neighbours read low would otherwise pull a period-doubled voice's clear frames down with them.
constexpr double missingOddHarmonicsDb = -11.5;
// Above that, odd harmonics weaker than this still make the even subharmonics' combs a worse
// explanation than their misfit tells (it weighs a missing harmonic no more than any partial):
// they pay a share of a misfit's cost for each dB under it.
constexpr double weakOddHarmonicsDb = -9.0;
constexpr double costPerWeakerDb = 1.0 / 3.0;
// The partials lowerOctaveLevel weighs start above the band a telephone line cuts away.
constexpr double lowestWeighedHz = 250.0;
} // namespace

std::vector<double> pitchesOnPartialCombs(const std::vector<ResynthesisFramePitch>& frames, const float* samples,
                                          int count, double sampleRate, double lowestHz, int longestGap)
{
    if (samples == nullptr || count <= 0 || !(sampleRate > 0.0))
    {
        std::vector<double> same;
        for (const auto& frame : frames)
            same.push_back(frame.hz);
        return same;
    }
    ResynthesisPartialComb comb(sampleRate, resynthesisVoiceCombSeconds, resynthesisVoiceCombHighestHz);
    ResynthesisOddHarmonics oddHarmonics(sampleRate);
    std::vector<ResynthesisPitchCandidates> candidates;
    candidates.reserve(frames.size());
    for (const auto& frame : frames)
    {
        ResynthesisPitchCandidates c;
        c.start = frame.start;
        comb.analyse(samples, count, frame.start + frame.length / 2);
        const double spacing = resynthesisWidestSpacingHz(frame.hz);
        const double oddLevel =
            oddHarmonics.lowerOctaveLevel(samples, count, frame.start + frame.length / 2, frame.hz, lowestWeighedHz);
        const bool heard = oddLevel > ResynthesisOddHarmonics::nothingHeard;
        const bool notBelowAnOctave = heard && oddLevel <= missingOddHarmonicsDb;
        const double weakOddCost = heard ? costPerWeakerDb * std::max(0.0, weakOddHarmonicsDb - oddLevel) : 0.0;
        for (int k = 1; k <= mostSubharmonics && frame.hz / k >= lowestHz; ++k)
        {
            if (k % 2 == 0 && notBelowAnOctave)
                continue;
            const ResynthesisCombFit fit = comb.fit(frame.hz / k, spacing, k == 1 ? readingReach : subharmonicReach);
            // The reading itself keeps its period's precision; a subharmonic takes its partials'.
            c.hz.push_back(k == 1 ? frame.hz : fit.hz);
            c.cost.push_back(misfitCost * fit.misfit + octaveDownCost * std::log2((double) k)
                             + (k % 2 == 0 ? weakOddCost : 0.0));
        }
        if (c.hz.empty())
        {
            c.hz.push_back(frame.hz);
            c.cost.push_back(0.0);
        }
        candidates.push_back(std::move(c));
    }
    return followPitchPath(candidates, longestGap, jumpCost);
}

} // namespace tormeldrizzek
