#include "engine/oscillators/SplitStringTuning.h"

#include <cmath>

namespace tormeldrizzek
{

namespace
{
// Plain complex arithmetic: the library's multiply checks every product for infinities and
// NaN, which costs more than the whole search needs.
struct Complex
{
    double re = 0.0, im = 0.0;

    Complex() noexcept = default;
    Complex(double real, double imaginary = 0.0) noexcept : re(real), im(imaginary) {}

    friend Complex operator+(Complex a, Complex b) noexcept { return { a.re + b.re, a.im + b.im }; }
    friend Complex operator-(Complex a, Complex b) noexcept { return { a.re - b.re, a.im - b.im }; }
    friend Complex operator-(Complex a) noexcept { return { -a.re, -a.im }; }
    friend Complex operator*(Complex a, Complex b) noexcept
    {
        return { a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re };
    }
    friend Complex operator/(Complex a, Complex b) noexcept
    {
        const double n = b.re * b.re + b.im * b.im;
        return { (a.re * b.re + a.im * b.im) / n, (a.im * b.re - a.re * b.im) / n };
    }
    double magnitude() const noexcept { return std::hypot(re, im); }
    double angle() const noexcept { return std::atan2(im, re); }
};

Complex fromPolar(double radius, double angle) noexcept
{
    return { radius * std::cos(angle), radius * std::sin(angle) };
}

constexpr double pi = 3.14159265358979323846;
constexpr double minimumDelay = 2.0;
// Below this the losses hardly move the mode (their pull grows with the square of the pitch).
constexpr double refineAbove = 2.0 * pi / 48.0;
constexpr double settled = 2.0e-5; // 0.035 cent

bool usable(double w) noexcept
{
    return w > 0.0 && w < pi;
}

// x^n by squaring: the refined loops are short, so n stays small.
Complex power(Complex x, long long n) noexcept
{
    Complex result = 1.0;
    for (; n > 0; n >>= 1, x = x * x)
        if ((n & 1) != 0)
            result = result * x;
    return result;
}

// z^-d through a linearly interpolated read of nominal delay d.
Complex interpolatedRead(Complex zInverse, double d) noexcept
{
    const double whole = std::floor(d);
    const double mu = d - whole;
    return power(zInverse, static_cast<long long>(whole)) * (Complex(1.0 - mu) + Complex(mu) * zInverse);
}

// The loop's characteristic function, 1 + k (P2 - P1) - P1 P2, with P1 = -(read 1)^2 (segment 1
// and its inverting end) and P2 = -decay H (read 2)^2 (segment 2 and its lossy end); its roots are
// the string's modes.
Complex characteristic(const SplitStringLoop& loop, double d1, double d2, Complex z) noexcept
{
    const Complex zInverse = Complex(1.0) / z;
    const Complex r1 = interpolatedRead(zInverse, d1);
    const Complex r2 = interpolatedRead(zInverse, d2);
    const Complex h = Complex(loop.brightness) + Complex(0.5 * (1.0 - loop.brightness)) * (Complex(1.0) + zInverse);
    const Complex p1 = -(r1 * r1);
    const Complex p2 = Complex(-loop.decay) * h * r2 * r2;
    return Complex(1.0) + Complex(loop.junction) * (p2 - p1) - p1 * p2;
}

// Newton's method on the characteristic function from `root` (left on the mode found); the
// mode's angle, or w when the search does not settle near it.
double findMode(const SplitStringLoop& loop, double d1, double d2, double w, Complex& root) noexcept
{
    if (!usable(w) || !(d1 > 0.0) || !(d2 > 0.0))
        return w;
    Complex z = root;
    for (int step = 0; step < 12; ++step)
    {
        const Complex f = characteristic(loop, d1, d2, z);
        const Complex h = z * Complex(1.0e-7);
        const Complex slope = (characteristic(loop, d1, d2, z + h) - f) / h;
        if (slope.re == 0.0 && slope.im == 0.0)
            return w;
        const Complex move = f / slope;
        z = z - move;
        if (!std::isfinite(z.re) || !std::isfinite(z.im))
            return w;
        if (move.magnitude() < 1.0e-10)
            break;
    }
    const double angle = z.angle();
    if (!(angle > 0.0 && std::abs(angle / w - 1.0) < 0.1))
        return w;
    root = z;
    return angle;
}

// Phase delays (one way) that the two reads need for the mode to sit on w.
SplitStringDelays phaseDelays(const SplitStringLoop& loop, double w) noexcept
{
    // The root gives each segment's one-way length as phase: `resonance` x its share. Half of
    // the loss filter's delay lies on each way through segment 2; through a transparent junction
    // only the loop's sum matters and it is shared like the lengths.
    const double halfLoop = loop.resonance / w;
    const double lossShare = 0.5 * splitStringLossDelay(loop.brightness, w);
    const double loss1 = loop.junction == 0.0 ? loop.split1 * lossShare : 0.0;
    const double loss2 = lossShare - loss1;
    double t1 = loop.split1 * halfLoop - loss1;
    double t2 = loop.split2 * halfLoop - loss2;

    // A segment held at its shortest leaves the other to satisfy cot a + r cot b = 0 alone.
    const double r = (1.0 - loop.junction) / (1.0 + loop.junction);
    if (t1 < minimumDelay && t2 > minimumDelay)
    {
        t1 = minimumDelay;
        const double a = w * (t1 + loss1);
        t2 = (0.5 * pi + std::atan(1.0 / (std::tan(a) * r))) / w - loss2;
    }
    else if (t2 < minimumDelay && t1 > minimumDelay)
    {
        t2 = minimumDelay;
        const double b = w * (t2 + loss2);
        t1 = (0.5 * pi + std::atan(r / std::tan(b))) / w - loss1;
    }
    return { t1, t2 };
}
} // namespace

double splitStringLossDelay(double brightness, double w) noexcept
{
    if (!usable(w))
        return 0.5 * (1.0 - brightness);
    // H = e^(-jw/2) (b e^(jw/2) + (1 - b) cos(w/2)): the phase is -w/2 + atan(b tan(w/2)).
    return 0.5 - std::atan(brightness * std::tan(0.5 * w)) / w;
}

double splitStringReadDelay(double phaseDelay, double w) noexcept
{
    if (!usable(w) || !(phaseDelay >= 1.0) || !std::isfinite(phaseDelay))
        return phaseDelay;
    const double whole = std::floor(phaseDelay);
    const double fraction = phaseDelay - whole;
    // The read's phase is atan(mu sin w / (1 - mu + mu cos w)); setting it to w x fraction and
    // solving for mu gives mu = T / (sin w + T (1 - cos w)) with T = tan(w x fraction). The
    // phase runs monotonically from 0 to w as mu goes from 0 to 1, so mu stays inside [0, 1].
    const double t = std::tan(w * fraction);
    const double mu = t / (std::sin(w) + t * (1.0 - std::cos(w)));
    return whole + (mu >= 0.0 && mu <= 1.0 ? mu : fraction);
}

double splitStringModeAngle(const SplitStringLoop& loop, double d1, double d2, double w) noexcept
{
    Complex root = fromPolar(0.99, w);
    return findMode(loop, d1, d2, w, root);
}

SplitStringDelays designSplitStringDelays(const SplitStringLoop& loop, double w, double& designRatio) noexcept
{
    // Design for w, then for the frequency that moves the discrete loop's mode onto w; each search
    // starts from the mode the one before found, just inside the unit circle at first, where the
    // lossy loop's modes lie.
    const bool refine = w > refineAbove && usable(w);
    double design = refine && designRatio > 0.9 && designRatio < 1.1 ? w * designRatio : w;
    SplitStringDelays delays{};
    Complex root = fromPolar(0.99, w);
    for (int pass = 0; pass < 4; ++pass)
    {
        const SplitStringDelays phase = phaseDelays(loop, design);
        delays = { splitStringReadDelay(phase.segment1, design), splitStringReadDelay(phase.segment2, design) };
        if (!refine)
            break;
        const double mode = findMode(loop, delays.segment1, delays.segment2, w, root);
        const double miss = w / mode;
        if (std::abs(miss - 1.0) < settled || !usable(design * miss))
            break;
        design *= miss;
    }
    designRatio = design / w;
    return delays;
}

} // namespace tormeldrizzek
