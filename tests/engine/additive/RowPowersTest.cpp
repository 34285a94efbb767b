#include "engine/additive/PowerCache.h"
#include "engine/additive/RowPowers.h"
#include "engine/additive/SeriesPowers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

using namespace tormeldrizzek;

namespace
{
// Distance from the exact power in units in the last place of the double nearest it; the
// reference is the long double power (64-bit significand, so about 2^-10 of a unit here).
double unitsFrom(double value, long double exact)
{
    const double nearest = static_cast<double>(exact);
    const double unit = std::nextafter(std::fabs(nearest), INFINITY) - std::fabs(nearest);
    return static_cast<double>(std::fabs(static_cast<long double>(value) - exact) / unit);
}

struct Table
{
    const char* name;
    std::vector<double> bases, exponents;
};

// What the series effects raise: stretch takes row ratios (whole numbers and table ratios) to
// 0.1..10; conform takes a plane over a row's frequency (below 1, for rows of notes across the
// keyboard) to weights in 0..1.
std::vector<Table> representativeTables()
{
    Table stretch{ "stretch", {}, {} };
    for (int k = 1; k <= 512; ++k)
        stretch.bases.push_back(k);
    for (const double r : { 1.618033989, 2.964394809, 7.403557724, 1.25, 2.8125, 90.10162354, 1.224744871 })
        stretch.bases.push_back(r);
    for (double s = 0.1; s <= 10.0; s += 0.0173)
        stretch.exponents.push_back(s);
    Table conform{ "conform", {}, {} };
    for (int note = 0; note < 128; note += 11)
    {
        const double f0 = 440.0 * std::exp2((note - 69) / 12.0);
        for (int k = 2; k <= 512; k += 5)
            for (const double s : { 1.0, 1.013, 0.77 })
                conform.bases.push_back(f0 / (f0 * std::pow(static_cast<double>(k), s)));
    }
    for (double c = 0.0013; c < 1.0; c += 0.0131)
        conform.exponents.push_back(c);
    return { stretch, conform };
}
} // namespace

// The two-double power against the library's std::pow, both measured against a long double
// reference: it is never further from the exact power where the two differ (beyond the
// reference's own resolution), its largest error is no larger and it is correctly rounded at
// least as often.
TEST(RowPowers, NoFurtherFromTheExactPowerThanTheLibrary)
{
    for (const Table& t : representativeTables())
    {
        long long values = 0, differing = 0, further = 0, libraryMisrounded = 0, misrounded = 0;
        double libraryWorst = 0.0, worst = 0.0;
        for (const double base : t.bases)
            for (const double exponent : t.exponents)
            {
                const long double exact = std::pow(static_cast<long double>(base), static_cast<long double>(exponent));
                const double library = std::pow(base, exponent);
                const double ours = RowPowers::power(base, exponent);
                const double libraryError = unitsFrom(library, exact);
                const double error = unitsFrom(ours, exact);
                ++values;
                differing += ours != library;
                further += error > libraryError + 1.0 / 512.0;
                libraryMisrounded += libraryError > 0.5 + 1.0 / 512.0;
                misrounded += error > 0.5 + 1.0 / 512.0;
                libraryWorst = std::max(libraryWorst, libraryError);
                worst = std::max(worst, error);
            }
        std::printf("%s: %lld powers, %lld differ from std::pow; largest error %.4f units (std::pow %.4f), "
                    "misrounded %lld (std::pow %lld)\n",
                    t.name, values, differing, worst, libraryWorst, misrounded, libraryMisrounded);
        EXPECT_EQ(further, 0) << t.name;
        EXPECT_LE(worst, libraryWorst + 1.0 / 512.0) << t.name;
        EXPECT_LE(misrounded, libraryMisrounded) << t.name;
    }
}

TEST(RowPowers, ExactPowersComeOutExact)
{
    struct Case
    {
        double base, exponent, expected;
    };
    const Case cases[] = { { 4.0, 0.5, 2.0 },   { 9.0, 1.5, 27.0 }, { 2.0, 10.0, 1024.0 }, { 1.0, 7.3, 1.0 },
                           { 37.5, 1.0, 37.5 }, { 37.5, 0.0, 1.0 }, { 0.25, 0.5, 0.5 },    { 0.25, 1.5, 0.125 } };
    for (const Case& c : cases)
        EXPECT_EQ(RowPowers::power(c.base, c.exponent), c.expected) << c.base << "^" << c.exponent;
}

TEST(RowPowers, OutsideTheOrdinaryRangeTheLibraryAnswers)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        double base, exponent;
    };
    const Case cases[] = { { 0.0, 1.5 }, { -0.0, 3.0 },  { -2.0, 2.0 },  { -2.0, 0.5 },   { inf, 0.5 },
                           { nan, 2.0 }, { 2.0, nan },   { 2.0, inf },   { 1e-310, 0.5 }, { 1e305, 1.5 },
                           { 3.0, 1e7 }, { 1e200, 4.0 }, { 2.0, 1e-250 } };
    for (const Case& c : cases)
    {
        const double expected = std::pow(c.base, c.exponent);
        const double got = RowPowers::power(c.base, c.exponent);
        EXPECT_EQ(0, std::memcmp(&got, &expected, sizeof got)) << c.base << "^" << c.exponent;
    }
}

TEST(RowPowers, VectorSweepGivesThePlainBits)
{
    // Logarithms of 701 bases (an odd count leaves a remainder after the vector groups) and
    // exponents that take some powers out of range.
    std::vector<double> high, low;
    for (int k = 1; k <= 701; ++k)
    {
        double h = 0.0, l = 0.0;
        RowPowers::logarithm(1.37 * k, h, l);
        high.push_back(h);
        low.push_back(l);
    }
    std::vector<double> plain(high.size()), vector(high.size());
    long long outOfRange = 0;
    for (double e = -3.0; e < 150.0; e += 0.377)
    {
        const int n = static_cast<int>(high.size());
        RowPowers::sweepPlain(high.data(), low.data(), e, plain.data(), n);
        RowPowers::sweep(high.data(), low.data(), e, vector.data(), n);
        if (RowPowers::vectorSweepAvailable())
            RowPowers::sweepAvx2(high.data(), low.data(), e, vector.data(), n);
        for (int i = 0; i < n; ++i)
        {
            const auto k = static_cast<std::size_t>(i);
            ASSERT_EQ(0, std::memcmp(&plain[k], &vector[k], sizeof(double))) << i << " " << e;
            if (std::isnan(plain[k]))
                ++outOfRange;
            else
                ASSERT_EQ(plain[k], RowPowers::power(1.37 * (i + 1), e)) << i << " " << e;
        }
    }
    EXPECT_GT(outOfRange, 0);
}

// Whatever the cache remembers or sweeps ahead, every answer is the power itself.
TEST(RowPowers, CacheAnswersAreThePowersWhateverItRemembers)
{
    auto cache = std::make_unique<PowerCache>();
    auto check = [&](int row, double base, double exponent) {
        const double got = cache->power(row, base, exponent);
        const double expected = RowPowers::power(base, exponent);
        ASSERT_EQ(0, std::memcmp(&got, &expected, sizeof got)) << row << " " << base << "^" << exponent;
    };
    // An envelope moving over blocks: each block asks every row for its start and end values.
    double s = 1.0;
    for (int block = 0; block < 40; ++block)
    {
        const double next = s + 0.0137 * (block % 7 == 3 ? -1.0 : 1.0);
        for (int row = 0; row < 300; ++row)
        {
            // Some rows change their base now and then; row 5 takes bases the library answers.
            double base = row + 1.0 + (block / 10) * 0.25 * (row % 3 == 0);
            if (row == 5)
                base = block % 2 == 0 ? -2.0 : 0.0;
            check(row, base, s);
            check(row, base, next);
        }
        s = next;
    }
    // Rows sharing a slot, negative zero and a row asked again for an older exponent.
    check(PowerCache::slots + 3, 7.0, 1.25);
    check(3, 7.0, 1.25);
    check(3, 4.0, -0.0);
    check(3, 4.0, 0.0);
    check(3, 4.0, 1.0 + 0.0137);
}

// The logarithm as a pair, whether read from the table of whole bases or worked out, lies within
// the long double reference's own precision of ln base.
TEST(RowPowers, LogarithmPairsHoldTheLogarithm)
{
    for (int k = 1; k <= 1100; ++k)
        for (const double base : { static_cast<double>(k), k + 0.5, 1.0 / k, k * 1.000000001 })
        {
            double high = 0.0, low = 0.0;
            RowPowers::logarithm(base, high, low);
            const long double exact = std::log(static_cast<long double>(base));
            ASSERT_LE(std::fabs(static_cast<long double>(high) + static_cast<long double>(low) - exact), 1e-18L)
                << base;
        }
}

// The logarithms of many bases at once are the single logarithm's pairs to the bit, on either
// path: the whole bases read from the table, bases across the ordinary range (where the
// vector form's exact products must match the plain splitting), just either side of 1 and of
// whole numbers, and the pulls conform raises (a plane over a row's frequency).
TEST(RowPowers, ManyLogarithmsAreTheSingleLogarithmsBits)
{
    std::vector<double> bases;
    for (int k = 1; k <= 1030; ++k)
        bases.push_back(k);
    for (int k = -300; k <= 300; ++k)
        for (const double m : { 1.0, 1.7976, 9.99999 })
            bases.push_back(m * std::pow(10.0, k));
    for (const double near : { 1.0, 2.0, 1024.0, 1025.0, 0.5 })
        for (int u = 1; u <= 8; ++u)
        {
            bases.push_back(near + u * std::nextafter(near, 2.0 * near) - u * near);
            bases.push_back(near - u * (near - std::nextafter(near, 0.0)));
        }
    for (int row = 1; row <= 600; ++row)
        bases.push_back(110.0 * std::exp2(std::round(12.0 * std::log2(row * 1.0137)) / 12.0) / (110.0 * row * 1.0137));
    bases.push_back(1.0e-300);
    bases.push_back(1.0e300);
    bases.push_back(1.0e300 * 0.9999999);
    // Logarithms are only taken of ordinary bases.
    std::erase_if(bases, [](double b) { return !RowPowers::ordinary(b, 1.0); });
    ASSERT_GT(bases.size(), 3000u);

    std::vector<double> high(bases.size()), low(bases.size());
    for (const int start : { 0, 1, 3 }) // remainders after the groups of four
    {
        const int n = static_cast<int>(bases.size()) - start;
        for (int path = 0; path < 3; ++path)
        {
            if (path == 2 && !RowPowers::vectorSweepAvailable())
                continue;
            auto* run = path == 0   ? RowPowers::logarithms
                        : path == 1 ? RowPowers::logarithmsPlain
                                    : RowPowers::logarithmsAvx2;
            run(bases.data() + start, high.data(), low.data(), n);
            for (int i = 0; i < n; ++i)
            {
                const double base = bases[static_cast<std::size_t>(start + i)];
                double h = 0.0, l = 0.0;
                RowPowers::logarithm(base, h, l);
                const auto k = static_cast<std::size_t>(i);
                ASSERT_EQ(0, std::memcmp(&h, &high[k], sizeof h)) << "path " << path << " base " << base;
                ASSERT_EQ(0, std::memcmp(&l, &low[k], sizeof l)) << "path " << path << " base " << base;
            }
        }
    }
}

// Every vector sweep the processor can run gives the plain sweep's bits, including NaN where the
// power leaves the range: logarithms of row ratios and pulls, pairs that put exponent * ln base
// just either side of the range limit, each of the 64 table entries (ln 2 / 64 steps), zeros of
// either sign, and operands that are not numbers; exponents of either sign, zero, tiny, huge and
// not numbers; and runs of every length up to two groups of eight at uneven starts, whose last
// lanes are left over after the whole groups.
TEST(RowPowers, EveryVectorSweepGivesThePlainBits)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<double> high, low;
    auto addBase = [&](double base) {
        double h = 0.0, l = 0.0;
        RowPowers::logarithm(base, h, l);
        high.push_back(h);
        low.push_back(l);
    };
    for (int k = 1; k <= 40; ++k)
    {
        addBase(k);
        addBase(1.0 / (k * 1.0137));
        addBase(k + 0.618033989);
    }
    const double ln2 = std::log(2.0);
    for (int j = -70; j <= 140; ++j)
    {
        high.push_back(j * ln2 / 64.0);
        low.push_back(j % 3 == 0 ? 0.0 : 1.0e-18 * j);
    }
    // With exponent 1 these sit at the range limit; other exponents scale them past it.
    for (const double edge : { 700.0, -700.0 })
        for (int u = -3; u <= 3; ++u)
        {
            double h = edge;
            for (int s = 0; s < std::abs(u); ++s)
                h = std::nextafter(h, u > 0 ? inf : 0.0);
            high.push_back(h);
            low.push_back(u % 2 == 0 ? 0.0 : -1.0e-14);
        }
    for (const double h : { 0.0, -0.0, 699.9, -699.9, 710.0, -745.2, 1.0e300, -1.0e300, inf, -inf, nan })
    {
        high.push_back(h);
        low.push_back(0.0);
    }
    high.push_back(1.0);
    low.push_back(nan);
    const int total = static_cast<int>(high.size());

    using Sweep = void (*)(const double*, const double*, double, double*, int) noexcept;
    std::vector<std::pair<const char*, Sweep>> paths{ { "dispatched", RowPowers::sweep } };
    if (RowPowers::vectorSweepAvailable())
        paths.push_back({ "four lanes", RowPowers::sweepAvx2 });
    if (RowPowers::wideSweepAvailable())
        paths.push_back({ "eight lanes", RowPowers::sweepAvx512 });

    std::vector<double> plain(high.size()), vector(high.size() + 1);
    long long outOfRange = 0;
    for (const double e : { 1.0, -1.0, 0.0, -0.0, 0.5, 0.999999999, 1.0000001, 2.0, -3.7, 1.0e-250, 1.0e6, nan, inf })
    {
        RowPowers::sweepPlain(high.data(), low.data(), e, plain.data(), total);
        for (const double p : plain)
            outOfRange += std::isnan(p);
        for (const auto& [name, run] : paths)
        {
            // The whole table at once, then short runs at uneven starts; the entry after a run
            // must stay untouched.
            run(high.data(), low.data(), e, vector.data(), total);
            for (int i = 0; i < total; ++i)
                ASSERT_EQ(0, std::memcmp(&plain[static_cast<std::size_t>(i)], &vector[static_cast<std::size_t>(i)],
                                         sizeof(double)))
                    << name << " row " << i << " exponent " << e;
            for (int start = 0; start < 9; ++start)
                for (int n = 0; n <= 16 && start + n < total; ++n)
                {
                    const double guard = -12345.0;
                    vector[static_cast<std::size_t>(n)] = guard;
                    run(high.data() + start, low.data() + start, e, vector.data(), n);
                    for (int i = 0; i < n; ++i)
                        ASSERT_EQ(0, std::memcmp(&plain[static_cast<std::size_t>(start + i)],
                                                 &vector[static_cast<std::size_t>(i)], sizeof(double)))
                            << name << " start " << start << " length " << n << " lane " << i << " exponent " << e;
                    ASSERT_EQ(vector[static_cast<std::size_t>(n)], guard) << name << " wrote past a run of " << n;
                }
        }
    }
    EXPECT_GT(outOfRange, 0);
}

// The eight-lane logarithms, where the processor has them, are the single logarithm's bits too,
// over whole bases (read from the table), pulls and bases across the ordinary range, at starts
// that leave every remainder after the groups of eight; nothing past the last base is written.
TEST(RowPowers, EightLaneLogarithmsAreTheSingleLogarithmsBits)
{
    if (!RowPowers::wideSweepAvailable())
        GTEST_SKIP() << "no AVX-512 on this processor";
    std::vector<double> bases;
    for (int k = 1; k <= 1030; k += 3)
        bases.push_back(k);
    for (int k = -300; k <= 300; k += 7)
        for (const double m : { 1.0, 1.7976, 9.99999 })
            bases.push_back(m * std::pow(10.0, k));
    for (int row = 1; row <= 300; ++row)
        bases.push_back(110.0 * std::exp2(std::round(12.0 * std::log2(row * 1.0137)) / 12.0) / (110.0 * row * 1.0137));
    bases.push_back(1.0e-300);
    bases.push_back(1.0e300);
    std::vector<double> high(bases.size()), low(bases.size());
    for (int start = 0; start < 8; ++start)
    {
        const int n = static_cast<int>(bases.size()) - start;
        std::fill(high.begin(), high.end(), -7.0);
        std::fill(low.begin(), low.end(), -7.0);
        RowPowers::logarithmsAvx512(bases.data() + start, high.data(), low.data(), n);
        for (std::size_t k = static_cast<std::size_t>(n); k < high.size(); ++k)
            ASSERT_TRUE(high[k] == -7.0 && low[k] == -7.0) << "written past the last base at " << k;
        for (int i = 0; i < n; ++i)
        {
            const double base = bases[static_cast<std::size_t>(start + i)];
            double h = 0.0, l = 0.0;
            RowPowers::logarithm(base, h, l);
            const auto k = static_cast<std::size_t>(i);
            ASSERT_EQ(0, std::memcmp(&h, &high[k], sizeof h)) << "base " << base;
            ASSERT_EQ(0, std::memcmp(&l, &low[k], sizeof l)) << "base " << base;
        }
    }
}

// The series walk multiplies the rows conform leaves alone by the power of 1 instead of telling
// them apart, so that power must be 1 exactly, on every path, for every weight conform can take
// (from the smallest a float envelope gives to 1) and past it.
TEST(RowPowers, OneToAnyPowerIsExactlyOne)
{
    double high = 0.0, low = 0.0;
    RowPowers::logarithm(1.0, high, low);
    using Sweep = void (*)(const double*, const double*, double, double*, int) noexcept;
    std::vector<Sweep> sweeps{ RowPowers::sweepPlain, RowPowers::sweep };
    if (RowPowers::vectorSweepAvailable())
        sweeps.push_back(RowPowers::sweepAvx2);
    if (RowPowers::wideSweepAvailable())
        sweeps.push_back(RowPowers::sweepAvx512);
    std::vector<double> exponents{ 1.0e-300, 1.0e-199, 1.4e-45, 1.0e-7, 0.3, 0.5, 0.999999999, 1.0, 3.7, 9.9e5 };
    for (int k = 1; k < 1000; ++k)
        exponents.push_back(k / 1000.0);
    const double one = 1.0;
    constexpr int lanes = 19; // whole groups of eight and of four, and a rest
    const std::vector<double> highs(lanes, high), lows(lanes, low);
    std::vector<double> out(lanes);
    auto series = std::make_unique<SeriesPowers>();
    const std::vector<double> ones(SeriesPowers::piece, 1.0);
    std::vector<double> scratch(SeriesPowers::piece);
    for (const double e : exponents)
    {
        const double p = RowPowers::power(1.0, e);
        ASSERT_EQ(0, std::memcmp(&p, &one, sizeof one)) << e;
        for (const Sweep run : sweeps)
        {
            run(highs.data(), lows.data(), e, out.data(), lanes);
            for (const double x : out)
                ASSERT_EQ(0, std::memcmp(&x, &one, sizeof one)) << e;
        }
        const double* fromSeries = series->powersIn(0, ones.data(), e, scratch.data(), SeriesPowers::piece);
        for (int i = 0; i < SeriesPowers::piece; ++i)
            ASSERT_EQ(0, std::memcmp(&fromSeries[i], &one, sizeof one)) << e;
    }
}
