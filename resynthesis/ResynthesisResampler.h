#pragma once

#include <atomic>
#include <vector>

namespace tormeldrizzek
{

// Converts a signal above 48 kHz to 48 kHz with a 32-tap Blackman-windowed sinc (cut-off
// 21.6 kHz), normalised by its weight sum so that a constant keeps its level wherever all taps
// fall inside the signal. Worker thread. Reads `cancel` every 8192 output samples, since this
// is the longest step of reading a file; returns false (and leaves `out` empty) when it is set.
bool resampleTo48k(const std::vector<float>& in, double sourceRate, std::atomic<bool>& cancel, std::vector<float>& out);

} // namespace tormeldrizzek
