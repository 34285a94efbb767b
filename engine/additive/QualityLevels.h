#pragma once
// The additive models' qualities: the partial limits a player chooses from, lowest first. The
// engine builds its series up to them, the stored state and the control poller keep to them and
// the editor offers them.
#include <algorithm>

namespace tormeldrizzek::additiveQuality
{
inline constexpr int levels[4] = { 64, 128, 256, 512 };
inline constexpr int lowest = levels[0];
inline constexpr int highest = levels[3];

// A partial limit from a stored state or a caller, brought into lowest..highest.
constexpr int clamped(int partials) noexcept
{
    return std::clamp(partials, lowest, highest);
}
} // namespace tormeldrizzek::additiveQuality
