#include "resynthesis/ResynthesisOctaveAbove.h"

namespace tormeldrizzek
{
namespace
{
// Odd harmonics this far under the even ones beside them tell a doubled period: where they are
// the voice's own, they sound about as loud as their neighbours (a vowel's formants shape the two
// alike), and the octave check of a contour holds this level to tell neither octave.
constexpr double faintOddHarmonicsDb = -7.0;
// The octave above explains the partials about as closely as a voice read right does: a voice
// read at a multiple of its pitch leaves the upper octave's comb far off its partials.
constexpr double closestMisfit = 0.25;
// Where searching the octave above: the reading's period is precise; only its doubling is in doubt.
constexpr double reachShare = 0.02;
} // namespace

ResynthesisOctaveAbove octaveAboveReading(const ResynthesisPartialComb& comb,
                                          const ResynthesisOddHarmonics& oddHarmonics, double hz, double lowestHz,
                                          double missingDb)
{
    ResynthesisOctaveAbove above;
    if (!(hz > 0.0))
        return above;
    above.hz = 2.0 * hz;
    above.misfit = comb.fit(above.hz, resynthesisWidestSpacingHz(above.hz), reachShare).misfit;
    if (!(above.misfit <= closestMisfit))
        return above;
    const double oddLevel = oddHarmonics.lowerOctaveLevel(above.hz, lowestHz);
    if (!(oddLevel > ResynthesisOddHarmonics::nothingHeard))
        return above;
    above.possible = oddLevel <= faintOddHarmonicsDb;
    above.faintByDb = above.possible ? faintOddHarmonicsDb - oddLevel : 0.0;
    above.certain = oddLevel <= missingDb;
    return above;
}

} // namespace tormeldrizzek
