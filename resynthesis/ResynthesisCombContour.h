#pragma once

#include "resynthesis/ResynthesisOctaveEvidence.h"

#include <vector>

namespace tormeldrizzek
{

// Worker thread: for a voice without its lowest band, each voiced frame's pitch among the
// subharmonics of its reading (the reading over 1, 2, 3, ... 8, none under `lowestHz`), the one
// whose harmonics explain the partials of `samples` around the frame (the signal itself, not what
// the frames read), along the path that keeps the contour smooth. Where a formant's ringing or a
// strong harmonic gave a frame its period, the partials around it still hold the voice's spacing.
// `frames` lie in the order of the signal; frames further apart than `longestGap` samples are
// separate stretches of voice. Where the odd harmonics of half a frame's reading are missing, the
// frame takes no even subharmonic of it; where the reading's own odd harmonics are faint and the
// octave above fits closely, the frame may take that octave (see ResynthesisOctaveAbove). A frame
// may also take a subharmonic of a neighbouring frame's reading under its own (a period no whole
// multiple of the voice's). One pitch per frame, in their order; the readings themselves where
// there is no signal to look at.
std::vector<double> pitchesOnPartialCombs(const std::vector<ResynthesisFramePitch>& frames, const float* samples,
                                          int count, double sampleRate, double lowestHz, int longestGap);

} // namespace tormeldrizzek
