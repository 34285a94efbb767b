#include "editor/WheelNotches.h"

#include <cmath>

namespace tormeldrizzek
{
namespace
{
// A notch reported as slightly less than a whole one (rounding on the way) still counts.
constexpr double notchTolerance = 1.0e-3;
} // namespace

int WheelNotches::take(float amount)
{
    pending += static_cast<double>(amount) / static_cast<double>(unitsPerNotch);
    const double whole = std::trunc(pending + (pending < 0.0 ? -notchTolerance : notchTolerance));
    pending -= whole;
    return static_cast<int>(whole);
}

float WheelNotches::amountOf(const juce::MouseWheelDetails& wheel)
{
    const float amount = std::abs(wheel.deltaX) > std::abs(wheel.deltaY) ? -wheel.deltaX : wheel.deltaY;
    return wheel.isReversed ? -amount : amount;
}
} // namespace tormeldrizzek
