#pragma once
// A normalised control value (0..1) as the engine reads it, whatever the host sent.

namespace tormeldrizzek
{
// Clamped into [0, 1]; NaN takes the lower end, like any value that is not above it.
inline double clampUnit(float v) noexcept
{
    return v > 1.0f ? 1.0 : (v > 0.0f ? static_cast<double>(v) : 0.0);
}
} // namespace tormeldrizzek
