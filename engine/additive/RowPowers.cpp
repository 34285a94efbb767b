#include "engine/additive/RowPowers.h"
#include "engine/additive/RowPowersVectorKernel.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace tormeldrizzek
{

namespace
{
struct Pair
{
    double hi;
    double lo;
};

Pair quickTwoSum(double a, double b) noexcept // needs |a| >= |b| or a = 0
{
    const double s = a + b;
    return { s, b - (s - a) };
}

// The exact product as a pair (Dekker's splitting), for operands whose partial products neither
// overflow nor fall below the normal range; the fused multiply-add of the vector form gives the
// same exact pair.
Pair twoProduct(double a, double b) noexcept
{
    constexpr double splitter = 134217729.0; // 2^27 + 1
    const double p = a * b;
    const double ca = splitter * a;
    const double ah = ca - (ca - a);
    const double al = a - ah;
    const double cb = splitter * b;
    const double bh = cb - (cb - b);
    const double bl = b - bh;
    return { p, ((ah * bh - p) + ah * bl + al * bh) + al * bl };
}

Pair multiply(Pair a, Pair b) noexcept
{
    Pair p = twoProduct(a.hi, b.hi);
    p.lo += a.hi * b.lo + a.lo * b.hi;
    return quickTwoSum(p.hi, p.lo);
}

// ln 2 to about 2^-106.
constexpr double ln2Hi = 6.931471805599452862e-01;
constexpr double ln2Lo = 2.319046813846299558e-17;

RowPowers::Constants makeConstants() noexcept
{
    RowPowers::Constants c{};
    const double hi = ln2Hi / 64.0; // exact: a power-of-two division
    const double lo = ln2Lo / 64.0;
    c.step1 = std::ldexp(std::trunc(std::ldexp(hi, 38)), -38); // hi < 2^-6: 32 significant bits
    const double rest = hi - c.step1;                          // exact
    c.step2 = rest + lo;
    c.step3 = lo - (c.step2 - rest);
    // 2^(j/64): a long double start, then one Newton step on x^64 = 2^j in two-double arithmetic.
    for (int j = 0; j < 64; ++j)
    {
        const long double start = std::exp2(static_cast<long double>(j) / 64.0L);
        const double h = static_cast<double>(start);
        const Pair x{ h, static_cast<double>(start - static_cast<long double>(h)) };
        Pair p = x;
        for (int k = 0; k < 6; ++k)
            p = multiply(p, p);
        const double target = std::ldexp(1.0, j);
        const double residual = (p.hi - target) + p.lo;      // p.hi - target is exact (Sterbenz)
        const double dx = residual * x.hi / (64.0 * target); // x^64 - 2^j = 64 x^63 dx
        const Pair t = quickTwoSum(x.hi, x.lo - dx);
        c.tableHigh[j] = t.hi;
        c.tableLow[j] = t.lo;
        c.tablePairs[2 * j] = t.hi;
        c.tablePairs[2 * j + 1] = t.lo;
    }
    return c;
}

// Built when the module is loaded, so no audio-thread call ever computes them.
const RowPowers::Constants built = makeConstants();

// The plain form runs the vector forms' exponential on one lane, with Dekker's splitting for the
// exact product and the table read directly.
typedef double OneLane __attribute__((vector_size(8)));

struct PlainLanes
{
    static void twoProduct(OneLane a, OneLane b, OneLane& p, OneLane& e) noexcept
    {
        const Pair exact = tormeldrizzek::twoProduct(a[0], b[0]);
        p[0] = exact.hi;
        e[0] = exact.lo;
    }

    template <typename VU>
    static void lookUp(const RowPowers::Constants& c, VU j, OneLane& th, OneLane& tl) noexcept
    {
        th[0] = c.tableHigh[j[0]];
        tl[0] = c.tableLow[j[0]];
    }
};

// e^(yh + yl) for |yh| < rangeLimit as a pair, to about 2^-67 relative (RowPowersVectorKernel.h
// says how).
Pair exponential(double yh, double yl) noexcept
{
    const VectorExponential<OneLane, PlainLanes> exponential;
    OneLane mh, ml, scale;
    exponential.operator()<true>(OneLane{ yh }, OneLane{ yl }, mh, ml, scale);
    return { mh[0] * scale[0], ml[0] * scale[0] };
}

Pair exponentOf(double high, double low, double exponent) noexcept
{
    const Pair y0 = twoProduct(exponent, high);
    return quickTwoSum(y0.hi, y0.lo + exponent * low);
}
} // namespace

const RowPowers::Constants& RowPowers::constants() noexcept
{
    return built;
}

namespace
{
struct WholeLogarithms
{
    double high[1025];
    double low[1025];
};

void computeLogarithm(double base, double& high, double& low) noexcept;

WholeLogarithms makeWholeLogarithms() noexcept
{
    WholeLogarithms t{};
    for (int k = 1; k <= 1024; ++k)
        computeLogarithm(k, t.high[k], t.low[k]);
    return t;
}

const WholeLogarithms wholeLogarithms = makeWholeLogarithms();

void computeLogarithm(double base, double& high, double& low) noexcept
{
    const double l0 = std::log(base); // |l0| < 691 for the ordinary bases
    high = l0;
    low = VectorExponential<OneLane, PlainLanes>{}.logarithmLow(OneLane{ base }, OneLane{ l0 })[0];
}
} // namespace

bool RowPowers::isTabled(double base) noexcept
{
    return base >= 1.0 && base <= 1024.0 && static_cast<int>(base) == base;
}

void RowPowers::logarithm(double base, double& high, double& low) noexcept
{
    if (isTabled(base))
    {
        const auto k = static_cast<int>(base);
        high = wholeLogarithms.high[k];
        low = wholeLogarithms.low[k];
        return;
    }
    computeLogarithm(base, high, low);
}

void RowPowers::logarithmsPlain(const double* base, double* high, double* low, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        logarithm(base[i], high[i], low[i]);
}

double RowPowers::fromLogarithm(double high, double low, double base, double exponent) noexcept
{
    const Pair y = exponentOf(high, low, exponent);
    return std::fabs(y.hi) < rangeLimit ? exponential(y.hi, y.lo).hi : std::pow(base, exponent);
}

double RowPowers::power(double base, double exponent) noexcept
{
    if (!ordinary(base, exponent))
        return std::pow(base, exponent);
    double high, low;
    logarithm(base, high, low);
    return fromLogarithm(high, low, base, exponent);
}

void RowPowers::sweepPlain(const double* high, const double* low, double exponent, double* out, int count) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        const Pair y = exponentOf(high[i], low[i], exponent);
        out[i] = std::fabs(y.hi) < rangeLimit ? exponential(y.hi, y.lo).hi : std::numeric_limits<double>::quiet_NaN();
    }
}

namespace
{
// Read when the module is loaded (a function-local static would take a guard on the audio thread).
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
bool processorHasVectorSweep() noexcept
{
    __builtin_cpu_init(); // this may run before the runtime's own initialiser
    return __builtin_cpu_supports("avx2") != 0 && __builtin_cpu_supports("fma") != 0;
}
bool processorHasWideSweep() noexcept
{
    __builtin_cpu_init();
    return processorHasVectorSweep() && __builtin_cpu_supports("avx512f") != 0;
}
const bool hasVectorSweep = processorHasVectorSweep();
const bool hasWideSweep = processorHasWideSweep();
#else
const bool hasVectorSweep = false;
const bool hasWideSweep = false;
#endif
} // namespace

bool RowPowers::vectorSweepAvailable() noexcept
{
    return hasVectorSweep;
}

bool RowPowers::wideSweepAvailable() noexcept
{
    return hasWideSweep;
}

void RowPowers::sweep(const double* high, const double* low, double exponent, double* out, int count) noexcept
{
    if (wideSweepAvailable())
        sweepAvx512(high, low, exponent, out, count);
    else if (vectorSweepAvailable())
        sweepAvx2(high, low, exponent, out, count);
    else
        sweepPlain(high, low, exponent, out, count);
}

void RowPowers::logarithms(const double* base, double* high, double* low, int count) noexcept
{
    if (wideSweepAvailable())
        logarithmsAvx512(base, high, low, count);
    else if (vectorSweepAvailable())
        logarithmsAvx2(base, high, low, count);
    else
        logarithmsPlain(base, high, low, count);
}

#if !(defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)))
void RowPowers::sweepAvx2(const double* high, const double* low, double exponent, double* out, int count) noexcept
{
    sweepPlain(high, low, exponent, out, count);
}

void RowPowers::logarithmsAvx2(const double* base, double* high, double* low, int count) noexcept
{
    logarithmsPlain(base, high, low, count);
}

void RowPowers::sweepAvx512(const double* high, const double* low, double exponent, double* out, int count) noexcept
{
    sweepPlain(high, low, exponent, out, count);
}

void RowPowers::logarithmsAvx512(const double* base, double* high, double* low, int count) noexcept
{
    logarithmsPlain(base, high, low, count);
}
#endif

} // namespace tormeldrizzek
