#pragma once

#include <cmath>

namespace tormeldrizzek
{

// Powers base^exponent computed from the base's natural logarithm carried as two doubles, with
// an exponential carried to about 2^-67: by that bound the double nearest the exact power except
// where the exact power lies within about 2^-14 of a unit of a half-way point (on the test's
// table every result is the nearest double; std::pow's are not always). The series effects raise
// every row's ratio to a moving stretch and conform; with the logarithm kept per row, a new
// exponent costs one exponential, and a whole series of them runs side by side in vector lanes.
// Only additions and products that round once (the library is built without contraction into
// fused multiply-adds) and exact two-double products, so every instruction-set level gives the
// same bits.
namespace RowPowers
{
// True for bases the two-double path takes: normal, between 1e-300 and 1e300, with an exponent
// below 1e6 in magnitude. Others go to std::pow.
inline bool ordinary(double base, double exponent) noexcept
{
    const double e = std::fabs(exponent);
    return base >= 1.0e-300 && base <= 1.0e300 && (e == 0.0 || (e > 1.0e-200 && e < 1.0e6));
}

// ln base as high + low (the library's logarithm with one Newton correction). Ordinary bases only.
// Whole bases up to 1024 (every harmonic series' ratios) are read from a table made at load with
// this same computation, so a series' first moving block costs no logarithms.
void logarithm(double base, double& high, double& low) noexcept;
// The bases logarithm reads from its table.
// Out of line on purpose: the vector forms call it, and a header's inline copy compiled with
// their flags could be the one the linker keeps for every caller.
bool isTabled(double base) noexcept;
// logarithm for count ordinary bases, with the same bits; the vector form (AVX2 and FMA) takes
// the correction step of four at a time, which is most of a logarithm's cost.
void logarithms(const double* base, double* high, double* low, int count) noexcept;
void logarithmsPlain(const double* base, double* high, double* low, int count) noexcept;
void logarithmsAvx2(const double* base, double* high, double* low, int count) noexcept;
void logarithmsAvx512(const double* base, double* high, double* low, int count) noexcept;

// base^exponent from its logarithm; std::pow(base, exponent) when the power is out of range.
double fromLogarithm(double high, double low, double base, double exponent) noexcept;

// base^exponent through the two paths above, or std::pow outside them.
double power(double base, double exponent) noexcept;

// out[i] = e^(exponent (high[i] + low[i])) for i < count, or NaN where that is out of range
// (the caller then asks std::pow). The vector forms, eight lanes where the processor has
// AVX-512 and four where it has AVX2 and FMA, give the same bits as the plain one.
void sweep(const double* high, const double* low, double exponent, double* out, int count) noexcept;
void sweepPlain(const double* high, const double* low, double exponent, double* out, int count) noexcept;
void sweepAvx2(const double* high, const double* low, double exponent, double* out, int count) noexcept;
void sweepAvx512(const double* high, const double* low, double exponent, double* out, int count) noexcept;
bool vectorSweepAvailable() noexcept;
// True where the eight-lane forms (sweepAvx512, logarithmsAvx512) may run.
bool wideSweepAvailable() noexcept;

// What the vector form shares with the plain one: ln 2 / 64 in three parts (the first with 32
// significant bits) and 2^(j/64) for j = 0..63 as pairs, also side by side (high, low) so that
// one load fetches a lane's pair.
struct Constants
{
    double step1, step2, step3;
    double tableHigh[64];
    double tableLow[64];
    double tablePairs[128];
};
const Constants& constants() noexcept;
constexpr double rangeLimit = 700.0;              // |exponent ln base| below this keeps the power normal
constexpr double invStep = 92.332482616893656768; // 64 / ln 2
constexpr double shifter = 6755399441055744.0;    // 1.5 * 2^52: adding it rounds to an integer
} // namespace RowPowers

} // namespace tormeldrizzek
