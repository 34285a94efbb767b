#pragma once

#include "resynthesis/ResynthesisOddHarmonics.h"
#include "resynthesis/ResynthesisPartialComb.h"

namespace tormeldrizzek
{

// The octave above a band-limited frame's reading, as the voice's pitch. A voice whose cycles
// alternate a little (a synthetic voice's jittered pulses, a strained one) dips as deep at its doubled
// period as at its own, and with its lowest band gone the frame may read the doubled period: then
// the reading's odd harmonics are faint between its even ones, which the voice's harmonics are.
struct ResynthesisOctaveAbove
{
    double hz = 0.0;       // twice the reading
    double misfit = 2.0;   // how badly it explains the stretch's partials (see ResynthesisPartialComb)
    bool possible = false; // the reading's odd harmonics are faint and the octave above fits closely
    // How far (dB) they sound under the level that tells neither octave, where possible: the more,
    // the worse the reading's comb and its subharmonics' (even subharmonics of the octave above)
    // explain the voice, however closely they fit its partials.
    double faintByDb = 0.0;
    // They sound `missingDb` or more under the even ones: the voice lies neither at the reading
    // nor under it.
    bool certain = false;
};

// Worker thread: the octave above `hz`, read in the stretch `comb` and `oddHarmonics` have both
// analysed, its partials weighed from `lowestHz` up.
ResynthesisOctaveAbove octaveAboveReading(const ResynthesisPartialComb& comb,
                                          const ResynthesisOddHarmonics& oddHarmonics, double hz, double lowestHz,
                                          double missingDb);

} // namespace tormeldrizzek
