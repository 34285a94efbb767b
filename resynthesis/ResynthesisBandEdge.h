#pragma once

namespace tormeldrizzek
{

// Worker thread: the share of a signal's power that lies under 200 Hz, through two Butterworth
// low-pass sections (24 dB an octave), 0 for a silent or empty signal. A telephone's band ends at
// 300 Hz, steeply: through it a voice keeps under 1 % of its power there, where a voice that
// keeps its fundamental (even a high one, whose glides and skirts reach down) keeps several.
double powerShareUnderBandEdge(const float* samples, int count, double sampleRate);

} // namespace tormeldrizzek
