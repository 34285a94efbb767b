/*
 * Turns the shared bend position and its key ranges into a frequency multiplier for one note,
 * asking the tuning for the ratio of the range's key.
 */
#include "engine/voice/PitchBend.h"

#include "engine/tuning/TuningManager.h"

#include <cmath>

namespace tormeldrizzek
{

double PitchBend::multiplierForNote(const TuningManager* tuningManager, int note) const noexcept
{
    if (position == 0.0 || std::isnan(position))
        return 1.0;
    const std::int32_t range = position > 0.0 ? upSteps : downSteps;
    if (range <= 0)
        return 1.0;
    const int steps = position > 0.0 ? range : -range;
    const double ratio =
        tuningManager != nullptr ? tuningManager->stepRatioForNote(note, steps) : std::exp2(steps / 12.0);
    if (!(ratio > 0.0) || !std::isfinite(ratio))
        return 1.0;
    const double amount = std::abs(position);
    // A partial bend scales the ratio in octaves: ratio 1.25 at position 0.5 gives 1.25^0.5, about
    // 1.118.
    return amount >= 1.0 ? ratio : std::exp2(std::log2(ratio) * amount);
}

} // namespace tormeldrizzek
