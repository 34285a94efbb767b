#pragma once

#include <vector>

namespace tormeldrizzek
{

// One voiced frame of a contour with the two octaves it may lie at: the pitch it read, and the
// pitch an octave below (its period doubled; 0 when the frame cannot compare that far), each
// with what choosing it costs the frame alone.
struct ResynthesisOctaveChoice
{
    int start = 0;
    double hz = 0.0;
    double lowerHz = 0.0;
    // The frame's own reading costs nothing; below 0 where the frame itself shows the lower octave.
    double lowerCost = 0.0;
};

// Worker thread: every frame's pitch, at the octave that makes the contour smoothest for what it
// costs the frames (a path through the frames' octaves, each jump paid by its size in octaves times
// `jumpCost`). Frames further apart than `longestGap` samples belong to separate stretches of voice,
// and a jump between them costs nothing. Only ever lowers a frame: a voice whose lowest partial is
// gone may show its second harmonic as the period in a frame, never half of it.
std::vector<double> followOctaves(const std::vector<ResynthesisOctaveChoice>& frames, int longestGap, double jumpCost);

} // namespace tormeldrizzek
