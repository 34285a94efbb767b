#include "resynthesis/ResynthesisCombContour.h"

#include "resynthesis/ResynthesisOctaveAbove.h"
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
// A frame may read a period that is no whole multiple of the voice's (a quiet low stretch whose
// positive half repeats every second period of its strong third harmonic reads three halves of the
// pitch); none of its reading's subharmonics is then the voice's pitch, though one of a neighbouring
// frame's reading is. A frame also weighs those its own reading's do not come near, and pays this
// much more for a pitch its own period does not show.
constexpr double carriedCost = 1.0;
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
    for (std::size_t i = 0; i < frames.size(); ++i)
    {
        const ResynthesisFramePitch& frame = frames[i];
        ResynthesisPitchCandidates c;
        c.start = frame.start;
        const int centre = frame.start + frame.length / 2;
        comb.analyse(samples, count, centre);
        oddHarmonics.analyse(samples, count, centre);
        // A frame may read its voice's doubled period; the octave above then pays for its misfit
        // and for lying an octave from the reading, the reading and its subharmonics (even
        // subharmonics of it) for the reading's faint odd harmonics, and it stands alone where
        // those are missing.
        const ResynthesisOctaveAbove above =
            octaveAboveReading(comb, oddHarmonics, frame.hz, lowestWeighedHz, missingOddHarmonicsDb);
        const double spacing = resynthesisWidestSpacingHz(frame.hz);
        const double oddLevel = oddHarmonics.lowerOctaveLevel(frame.hz, lowestWeighedHz);
        const bool heard = oddLevel > ResynthesisOddHarmonics::nothingHeard;
        const bool notBelowAnOctave = heard && oddLevel <= missingOddHarmonicsDb;
        const double weakOddCost = heard ? costPerWeakerDb * std::max(0.0, weakOddHarmonicsDb - oddLevel) : 0.0;
        for (int k = 1; !above.certain && k <= mostSubharmonics && frame.hz / k >= lowestHz; ++k)
        {
            if (k % 2 == 0 && notBelowAnOctave)
                continue;
            const ResynthesisCombFit fit = comb.fit(frame.hz / k, spacing, k == 1 ? readingReach : subharmonicReach);
            // The reading itself keeps its period's precision; a subharmonic takes its partials'.
            c.hz.push_back(k == 1 ? frame.hz : fit.hz);
            c.cost.push_back(misfitCost * fit.misfit + octaveDownCost * std::log2((double) k)
                             + (k % 2 == 0 ? weakOddCost : 0.0));
        }
        // The neighbours' subharmonics, under the reading and not near one of its own, none an octave
        // or more under it where its odd harmonics say the voice is not there (nor any where they
        // say it lies an octave above the reading).
        const auto nearOwn = [&](double hz) {
            for (int k = 1; k <= mostSubharmonics; ++k)
                if (std::abs(std::log(hz * k / frame.hz)) < std::log1p(subharmonicReach))
                    return true;
            return false;
        };
        for (const std::size_t j : { i - 1, i + 1 })
        {
            if (above.certain || j >= frames.size() || std::abs(frames[j].start - frame.start) > longestGap)
                continue;
            for (int k = 1; k <= mostSubharmonics && frames[j].hz / k >= lowestHz; ++k)
            {
                const double carried = frames[j].hz / k;
                const bool belowAnOctave = 2.0 * carried < frame.hz * (1.0 + subharmonicReach);
                if (carried > frame.hz || nearOwn(carried) || (belowAnOctave && notBelowAnOctave))
                    continue;
                const ResynthesisCombFit fit = comb.fit(carried, spacing, subharmonicReach);
                c.hz.push_back(fit.hz);
                c.cost.push_back(misfitCost * fit.misfit + octaveDownCost * std::log2(frame.hz / fit.hz)
                                 + (belowAnOctave ? weakOddCost : 0.0) + carriedCost);
            }
        }
        if (above.possible)
        {
            for (double& cost : c.cost)
                cost += costPerWeakerDb * above.faintByDb;
            c.hz.push_back(above.hz);
            c.cost.push_back(misfitCost * above.misfit + octaveDownCost);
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
