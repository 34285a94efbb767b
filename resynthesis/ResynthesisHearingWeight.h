#pragma once

#include <vector>

namespace tormeldrizzek
{

// How loud a sound is rather than how much energy it holds: the A-weighting curve (IEC 61672).
// A 30 Hz rumble carries the energy of a voice at a ten-thousandth of its loudness. Worker thread.

// The curve as a power gain, 1 at 1 kHz; 0 for a frequency that is not positive.
double hearingPowerGain(double hz);

// `samples` through the curve (its poles and zeros by the bilinear transform; the two poles above
// the band are left out where they lie beyond 0.45 x sampleRate), for loudness by frame.
std::vector<float> heardSignal(const float* samples, int count, double sampleRate);

} // namespace tormeldrizzek
