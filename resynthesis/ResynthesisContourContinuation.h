#pragma once

#include "resynthesis/ResynthesisOctaveEvidence.h"

#include <vector>

namespace tormeldrizzek
{

// Worker thread: the frames of a voice without its lowest band that show no period, where they
// carry on the voiced contour beside them. Its low stretches lose the most of their partials and
// seldom dip, so leaving them out moves the median sharp; yet their partials still hold the
// spacing the neighbouring frames read. A frame of `unvoiced` (their starts, audible, in order)
// joins with the pitch whose harmonics explain its partials (of `samples`), looked for within about
// two semitones of the nearest frame of `voiced` (in order) at most three hops away, and only where
// they fit closely and the octave above fits no better: breath and noise have no comb. Frames
// `length` samples long, `hop` apart; the frames that join, in order.
std::vector<ResynthesisFramePitch> continueVoicedContour(const std::vector<ResynthesisFramePitch>& voiced,
                                                         const std::vector<int>& unvoiced, int length, int hop,
                                                         const float* samples, int count, double sampleRate);

} // namespace tormeldrizzek
