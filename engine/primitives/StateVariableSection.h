#pragma once
// The topology-preserving (trapezoidal) state-variable filter: one sample of its core, and a
// section that keeps its own coefficients and state for the band-pass output.
namespace tormeldrizzek
{
struct StateVariableOutputs
{
    double band, low, high;
};

// One sample of the core, with g = tan(pi fc / rate), damping k and h = 1 / (1 + g k + g^2).
inline StateVariableOutputs stateVariableStep(double u, double g, double k, double h, double& s1, double& s2) noexcept
{
    const double band = h * (g * (u - s2) + s1);
    const double low = s2 + g * band;
    const double high = u - k * band - low;
    s1 = g * high + band;
    s2 = low + g * band;
    return { band, low, high };
}

// One section with its coefficients and state; its band output peaks at 1/k. The two states are
// kept apart: stored side by side, the compiler computes them as a pair, and the shuffles that
// takes lengthen the chain from one sample to the next by about half.
struct StateVariableSection
{
    double s1 = 0.0, g = 0.0, s2 = 0.0, k = 2.0, h = 1.0;

    void setCoefficients(double newG, double newK) noexcept
    {
        g = newG;
        k = newK;
        h = 1.0 / (1.0 + g * k + g * g);
    }

    StateVariableOutputs process(double x) noexcept { return stateVariableStep(x, g, k, h, s1, s2); }
    double band(double x) noexcept { return process(x).band; }

    void reset() noexcept
    {
        s1 = 0.0;
        s2 = 0.0;
    }
};
} // namespace tormeldrizzek
