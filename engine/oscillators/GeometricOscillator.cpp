#include "engine/oscillators/GeometricOscillator.h"

#include <cmath>

namespace tormeldrizzek
{

double GeometricOscillator::ratioOf(int e, double) const noexcept
{
    return std::exp2(static_cast<double>(e) * getSpacing() / 1200.0);
}

} // namespace tormeldrizzek
