#pragma once

#include <vector>

namespace tormeldrizzek
{

// How loud a frame sounds rather than how much energy it holds: the A-weighting curve (IEC
// 61672) as a power gain, 1 at 1 kHz. A 30 Hz rumble carries the energy of a voice at a
// thousandth of its loudness. Worker thread.
double hearingPowerGain(double hz);

// The gains of bins 0 .. fftSize / 2 of an fftSize-point transform at `sampleRate`.
std::vector<double> hearingPowerGains(int fftSize, double sampleRate);

} // namespace tormeldrizzek
