#pragma once

#include <cstdint>

namespace tormeldrizzek
{

class TuningManager;

// The voice manager's one bend state, shared by all voices. Ranges count keys, so a bend moves
// by steps of the current tuning rather than by semitones.
struct PitchBend
{
    double position = 0.0;      // -1..1, 0 = centre
    std::int32_t upSteps = 2;   // 1..64 keys
    std::int32_t downSteps = 2; // 1..64 keys

    // Audio thread. Frequency ratio of the bend for a note: the chosen range's key ratio from
    // the tuning (or 2^(steps/12) without one), taken to the same fraction in octaves as the
    // position; 1 at the centre or when the tuning gives no usable ratio.
    double multiplierForNote(const TuningManager* tuningManager, int note) const noexcept;
};

} // namespace tormeldrizzek
