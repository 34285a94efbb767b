#include "engine/oscillators/ArithmeticOscillator.h"

namespace tormeldrizzek
{

double ArithmeticOscillator::ratioOf(int e, double f0) const noexcept
{
    return 1.0 + static_cast<double>(e) * getSpacing() / f0;
}

} // namespace tormeldrizzek
