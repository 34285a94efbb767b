#pragma once
// Helpers for voice-filter tests: stepped sine sweeps measured in steady state, deterministic
// white noise, and the analogue prototypes that a bilinear (pre-warped) design must follow.
#include "engine/filters/FilterInterface.h"
#include "support/Measure.h"

#include <cmath>
#include <complex>
#include <cstdint>
#include <vector>

namespace tormeldrizzek::filtertest
{
inline constexpr double pi = 3.141592653589793;

// Deterministic white noise in [-1, 1) (xorshift64*), so failures reproduce.
class WhiteNoise
{
public:
    explicit WhiteNoise(std::uint64_t seed = 0x9E3779B97F4A7C15ull) : state(seed | 1u) {}

    double next() noexcept
    {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        const std::uint64_t bits = (state * 0x2545F4914F6CDD1Dull) >> 11;
        return (double) bits / 4503599627370496.0 - 1.0; // 2^52
    }

private:
    std::uint64_t state;
};

// Runs `count` samples of a sine through the filter from its current state; output as floats,
// as the voice stores it.
inline std::vector<float> renderSine(FilterInterface& filter, double sampleRate, double frequencyHz, double amplitude,
                                     std::size_t count)
{
    std::vector<float> out(count);
    const double w = 2.0 * pi * frequencyHz / sampleRate;
    for (std::size_t i = 0; i < count; ++i)
        out[i] = (float) filter.getSample(amplitude * std::sin(w * (double) i));
    return out;
}

// Steady-state gain at one frequency: the filter is reset, a sine runs for `settleSeconds`,
// and the amplitude of the following `measureSeconds` is read by a windowed single-bin DFT.
inline double sineGain(FilterInterface& filter, double sampleRate, double frequencyHz, double amplitude = 0.25,
                       double settleSeconds = 0.5, double measureSeconds = 0.5)
{
    filter.reset();
    const auto settle = (std::size_t)(settleSeconds * sampleRate);
    const auto measureCount = (std::size_t)(measureSeconds * sampleRate);
    const auto out = renderSine(filter, sampleRate, frequencyHz, amplitude, settle + measureCount);
    return measure::amplitudeAt(out.data() + settle, measureCount, sampleRate, frequencyHz) / amplitude;
}

// Frequencies from lo to hi (inclusive) with a fixed number of points per octave.
inline std::vector<double> logFrequencies(double loHz, double hiHz, int pointsPerOctave)
{
    std::vector<double> f;
    const int steps = (int) std::ceil(std::log2(hiHz / loHz) * pointsPerOctave);
    for (int i = 0; i <= steps; ++i)
        f.push_back(loHz * std::pow(hiHz / loHz, (double) i / steps));
    return f;
}

// A stepped sine sweep: the steady-state gain at every frequency.
inline std::vector<double> sweepGains(FilterInterface& filter, double sampleRate,
                                      const std::vector<double>& frequencies, double amplitude = 0.25,
                                      double settleSeconds = 0.5, double measureSeconds = 0.5)
{
    std::vector<double> gains;
    for (double f : frequencies)
        gains.push_back(sineGain(filter, sampleRate, f, amplitude, settleSeconds, measureSeconds));
    return gains;
}

// Where a bilinear design pre-warped at fc puts digital frequency f on the analogue
// prototype's normalised axis (1 = the cutoff).
inline double warpedFrequency(double f, double fc, double sampleRate)
{
    return std::tan(pi * f / sampleRate) / std::tan(pi * fc / sampleRate);
}

// Normalised second-order prototypes with damping k, evaluated at s = j v.
inline std::complex<double> bandPassPrototype(double v, double k)
{
    const std::complex<double> s(0.0, v);
    return s / (s * s + k * s + 1.0);
}

inline std::complex<double> highPassPrototype(double v, double k)
{
    const std::complex<double> s(0.0, v);
    return s * s / (s * s + k * s + 1.0);
}

inline std::complex<double> notchPrototype(double v, double k)
{
    const std::complex<double> s(0.0, v);
    return (s * s + 1.0) / (s * s + k * s + 1.0);
}

// Output of a whole run as floats, for the measurement helpers.
template <typename Source>
std::vector<float> render(FilterInterface& filter, std::size_t count, Source&& source)
{
    std::vector<float> out(count);
    for (std::size_t i = 0; i < count; ++i)
        out[i] = (float) filter.getSample(source(i));
    return out;
}
} // namespace tormeldrizzek::filtertest
