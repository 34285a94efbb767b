#pragma once
// The overtone effects' module parameters (the index handed to setParameter) and how each turns
// its normalised value (0..1) into its own units. The effects decode with these curves and the
// plug-in's catalogue builds its host ranges from them, so a slider and the sound agree.
#include <cmath>

namespace tormeldrizzek
{
namespace moduleParameter
{
inline constexpr int stretch = 64;
inline constexpr int stretchEnvAmount = 65;
inline constexpr int stretchAttack = 66;
inline constexpr int stretchDecay = 67;
inline constexpr int stretchSustain = 68;
inline constexpr int stretchRelease = 69;
inline constexpr int conformAmount = 70;
inline constexpr int conformEnvAmount = 71;
inline constexpr int conformAttack = 72;
inline constexpr int conformDecay = 73;
inline constexpr int conformSustain = 74;
inline constexpr int conformRelease = 75;
inline constexpr int conformCeiling = 76;
inline constexpr int additiveFxOffset = 77;
} // namespace moduleParameter

namespace additiveFxCurve
{
// Stretch: 0.1 x 100^v, exponential over two decades so that 1 (no stretch) is the middle.
inline constexpr double lowestStretch = 0.1;
inline constexpr double highestStretch = 10.0;
inline double stretchFromUnit(double v) noexcept
{
    return 0.1 * std::pow(100.0, v);
}
inline double unitFromStretch(double stretch) noexcept
{
    return std::log(stretch / 0.1) / std::log(100.0);
}

// Envelope times: linear over 0..10 s.
inline constexpr double longestEnvelopeSeconds = 10.0;
inline double envelopeSecondsFromUnit(double v) noexcept
{
    return longestEnvelopeSeconds * v;
}
inline double unitFromEnvelopeSeconds(double seconds) noexcept
{
    return seconds / longestEnvelopeSeconds;
}

// Offset: linear over -100..100 Hz per row.
inline constexpr double widestOffsetHz = 100.0;
inline double offsetHzFromUnit(double v) noexcept
{
    return 2.0 * widestOffsetHz * v - widestOffsetHz;
}
inline double unitFromOffsetHz(double hz) noexcept
{
    return (hz + widestOffsetHz) / (2.0 * widestOffsetHz);
}

// Conform ceiling: the rows 1..511 in whole steps, rounded half to even.
inline constexpr int highestCeiling = 511;
inline int ceilingFromUnit(double v) noexcept
{
    return 1 + static_cast<int>(std::nearbyint((highestCeiling - 1) * v));
}
inline double unitFromCeiling(int ceiling) noexcept
{
    return (ceiling - 1) / double(highestCeiling - 1);
}
} // namespace additiveFxCurve
} // namespace tormeldrizzek
