#include "resynthesis/ResynthesisHearingWeight.h"

#include <cmath>

namespace tormeldrizzek
{
namespace
{
double unscaledGain(double hz)
{
    const double f2 = hz * hz;
    const double numerator = 12194.0 * 12194.0 * f2 * f2;
    const double denominator = (f2 + 20.6 * 20.6) * std::sqrt((f2 + 107.7 * 107.7) * (f2 + 737.9 * 737.9))
                               * (f2 + 12194.0 * 12194.0);
    const double amplitude = denominator > 0.0 ? numerator / denominator : 0.0;
    return amplitude * amplitude;
}
} // namespace

double hearingPowerGain(double hz)
{
    static const double atOneKilohertz = unscaledGain(1000.0);
    return hz > 0.0 && std::isfinite(hz) ? unscaledGain(hz) / atOneKilohertz : 0.0;
}

std::vector<double> hearingPowerGains(int fftSize, double sampleRate)
{
    std::vector<double> gains((std::size_t) (fftSize / 2 + 1), 0.0);
    for (std::size_t k = 0; k < gains.size(); ++k)
        gains[k] = hearingPowerGain((double) k * sampleRate / fftSize);
    return gains;
}

} // namespace tormeldrizzek
