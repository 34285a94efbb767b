#pragma once

#include "resynthesis/ResynthesisLimits.h"

#include <vector>

namespace tormeldrizzek
{

// One frame of the time-domain fundamental estimate: its first sample, the pitch it gave and its
// length in samples.
struct ResynthesisFramePitch
{
    int start = 0;
    double hz = 0.0;
    int length = resynthesisPitchFrameSize;
};

// Worker thread: whether a pitch an octave below `estimateHz` is really there, frame by frame.
// Halfway between the harmonics of a frame's own pitch lie the odd harmonics of half of it; a
// frame votes for the lower pitch when those carry a real share of the energy of the harmonics, as
// heard, each standing out of the spectrum beside it (a glide's or breath's smear fills the gaps
// evenly), or when the frame itself already gave the lower pitch. True when most frames do.
bool lowerOctaveIsPresent(const float* samples, int count, double sampleRate, double estimateHz,
                          const std::vector<ResynthesisFramePitch>& frames);

} // namespace tormeldrizzek
