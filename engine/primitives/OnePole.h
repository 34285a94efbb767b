#pragma once
// The one-pole smoother, y += (x - y) * coefficient: it covers 1 - 1/e of a step in its time
// constant, with no overshoot and no settling time to count.
#include <cmath>

namespace tormeldrizzek::onePole
{
// The share of the distance left that one sample keeps, for a time constant of `seconds` at
// `sampleRateHz` (both positive): the pole of y = x + (y - x) * pole.
inline double pole(double seconds, double sampleRateHz) noexcept
{
    return std::exp(-1.0 / (seconds * sampleRateHz));
}

// The coefficient for a time constant of `seconds` at `sampleRateHz` (both positive).
inline double coefficient(double seconds, double sampleRateHz) noexcept
{
    return 1.0 - pole(seconds, sampleRateHz);
}

// The voice smooths its cutoff and velocity gain over 2 ms, and a jump of the cutoff parameter
// glides back along the same path. Until a rate is set both use the coefficient at 44.1 kHz,
// coefficient(voiceSeconds, 44100).
inline constexpr double voiceSeconds = 0.002;
inline constexpr double voiceCoefficientAt44100 = 0.011273837071582027;
} // namespace tormeldrizzek::onePole
