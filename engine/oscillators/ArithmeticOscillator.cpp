#include "engine/oscillators/ArithmeticOscillator.h"

namespace tormeldrizzek
{

double ArithmeticOscillator::ratioOf(int e, double f0) const noexcept
{
    return 1.0 + static_cast<double>(e) * getSpacing() / f0;
}

double ArithmeticOscillator::hzFromFundamental(int e) const noexcept
{
    return static_cast<double>(e) * getSpacing();
}

} // namespace tormeldrizzek
