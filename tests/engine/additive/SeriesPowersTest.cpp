#include "engine/additive/RowPowers.h"
#include "engine/additive/SeriesPowers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

using namespace tormeldrizzek;

// Whatever the memory holds, each answer is the power itself to the bit: over blocks of a moving
// exponent asked at each block's start and end, in pieces at varying positions, with bases that
// change now and then or all at once, bases and exponents the library answers, and positions
// past the memory.
TEST(SeriesPowers, AnswersAreThePowersWhateverIsRemembered)
{
    auto powers = std::make_unique<SeriesPowers>();
    constexpr int rows = 700;
    std::vector<double> bases(rows), out(rows);
    auto check = [&](int first, int n, double exponent) {
        powers->powers(first, bases.data() + first, exponent, out.data() + first, n);
        for (int i = first; i < first + n; ++i)
        {
            const double expected = RowPowers::power(bases[static_cast<std::size_t>(i)], exponent);
            ASSERT_EQ(0, std::memcmp(&out[static_cast<std::size_t>(i)], &expected, sizeof expected))
                << "position " << i << ": " << bases[static_cast<std::size_t>(i)] << "^" << exponent;
        }
    };
    double e = 0.9;
    for (int block = 0; block < 30; ++block)
    {
        for (int i = 0; i < rows; ++i)
            bases[static_cast<std::size_t>(i)] = (i + 1.0) * (1.0 + (block / 7) * 0.001 * (i % 5 == 0));
        bases[3] = block % 2 == 0 ? -2.0 : 0.0;
        bases[4] = 1.0e301;
        bases[6] = std::numeric_limits<double>::quiet_NaN();
        const double next = e + 0.0137 * (block % 9 == 4 ? -1.0 : 1.0);
        // Pieces of uneven size, as walks that stop at different rows hand them.
        const int piece = 17 + block % 50;
        for (int first = 0; first < rows; first += piece)
        {
            const int n = first + piece > rows ? rows - first : piece;
            check(first, n, e);
            check(first, n, next);
        }
        e = next;
    }
    // Every base new at every block, as conform's pulls are while the fundamental moves: two
    // sets of bases taken in turn, each asked for exponents the other set was asked for too.
    for (int block = 0; block < 12; ++block)
    {
        for (int i = 0; i < rows; ++i)
            bases[static_cast<std::size_t>(i)] = 1.0 / (1.0 + 0.003 * i + (block % 2 == 0 ? 0.0 : 1.0e-9 * (i + 1)));
        const double x = 0.3 + 0.1 * (block / 3), y = x + 0.05;
        for (int first = 0; first < rows; first += 64)
        {
            const int n = first + 64 > rows ? rows - first : 64;
            check(first, n, x);
            check(first, n, y);
            check(first, n, x);
        }
    }
    // Exponents the library answers (signed zeros, huge, tiny, not a number), and one asked
    // again after two others have taken the memory.
    for (const double x : { 0.0, -0.0, 2.0e6, 1.0e-250, std::numeric_limits<double>::quiet_NaN(), 0.5, 0.75, 0.5 })
        check(0, 100, x);
    // Positions past the memory and a piece running across its end.
    powers->powers(SeriesPowers::capacity - 30, bases.data(), 1.7, out.data(), 60);
    for (int i = 0; i < 60; ++i)
    {
        const double expected = RowPowers::power(bases[static_cast<std::size_t>(i)], 1.7);
        ASSERT_EQ(0, std::memcmp(&out[static_cast<std::size_t>(i)], &expected, sizeof expected)) << i;
    }
}

// The answers left where they lie are the powers to the bit too: a block's start answers are read
// after its end was asked for, over blocks whose bases stay, change at some rows or change at
// all of them, with bases and exponents the library answers; pieces past the memory or longer
// than one pass come back in the scratch given.
TEST(SeriesPowers, AnswersLeftInTheMemoryAreThePowers)
{
    auto powers = std::make_unique<SeriesPowers>();
    constexpr int rows = 520;
    constexpr int piece = SeriesPowers::piece;
    std::vector<double> bases(rows);
    auto expectPowers = [&](const double* got, int first, int n, double exponent, const char* what, int block) {
        for (int i = 0; i < n; ++i)
        {
            const double expected = RowPowers::power(bases[static_cast<std::size_t>(first + i)], exponent);
            ASSERT_EQ(0, std::memcmp(&got[i], &expected, sizeof expected))
                << what << " block " << block << " position " << first + i << ": "
                << bases[static_cast<std::size_t>(first + i)] << "^" << exponent;
        }
    };
    double start = 0.31;
    for (int block = 0; block < 24; ++block)
    {
        // Held for a few blocks, then new at every fifth row, then new throughout.
        const double shift = block < 8 ? 0.0 : (block < 16 ? 1.0e-7 * (block / 3) : 1.0e-9 * block);
        for (int i = 0; i < rows; ++i)
        {
            const bool moved = block >= 16 || i % 5 == 0;
            bases[static_cast<std::size_t>(i)] = 1.0 / (1.0 + 0.01 * i + (moved ? shift : 0.0));
        }
        bases[9] = block % 3 == 0 ? -0.5 : 0.0;
        bases[70] = std::numeric_limits<double>::infinity();
        const double end = start + (block % 6 == 5 ? -0.011 : 0.013);
        for (int first = 0; first < rows; first += piece)
        {
            const int n = first + piece > rows ? rows - first : piece;
            std::vector<double> startScratch(static_cast<std::size_t>(n), -1.0),
                endScratch(static_cast<std::size_t>(n), -1.0);
            const double* atStart = powers->powersIn(first, bases.data() + first, start, startScratch.data(), n);
            const double* atEnd = powers->powersIn(first, bases.data() + first, end, endScratch.data(), n);
            expectPowers(atStart, first, n, start, "start", block);
            expectPowers(atEnd, first, n, end, "end", block);
        }
        start = end;
    }
    // Past the memory, across its end, and longer than one pass: the scratch holds the answers.
    for (const auto& [first, n] :
         { std::pair{ SeriesPowers::capacity - 10, 30 }, std::pair{ 0, piece + 7 }, std::pair{ -3, 10 } })
    {
        std::vector<double> scratch(static_cast<std::size_t>(n));
        std::vector<double> shifted(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i)
            shifted[static_cast<std::size_t>(i)] = 1.5 + i;
        const double* got = powers->powersIn(first, shifted.data(), 0.77, scratch.data(), n);
        EXPECT_EQ(got, scratch.data()) << first << " " << n;
        for (int i = 0; i < n; ++i)
        {
            const double expected = RowPowers::power(shifted[static_cast<std::size_t>(i)], 0.77);
            ASSERT_EQ(0, std::memcmp(&got[i], &expected, sizeof expected)) << first << " " << n << " " << i;
        }
    }
}

// A base outside the ordinary range never has its logarithm kept, even in a piece whose other
// bases are all new: asked again, it is still the library's power. Just below that range the
// library's power and the one through the kept logarithm differ for the base and exponent used
// here, so an answer through a kept logarithm would show.
TEST(SeriesPowers, BasesOutsideTheRangeAreNeverSweptInAPieceOfNewBases)
{
    // Read through volatile, so that the compiler cannot work the library's power out itself.
    volatile double tinyStored = 9.2648839668501125e-301, exponentStored = 0.10782140519905595;
    const double tiny = tinyStored, exponent = exponentStored;
    double h = 0.0, l = 0.0;
    RowPowers::logarithm(tiny, h, l);
    const double throughLogarithm = RowPowers::fromLogarithm(h, l, tiny, exponent);
    const double library = std::pow(tiny, exponent);
    if (std::memcmp(&throughLogarithm, &library, sizeof library) == 0)
        GTEST_SKIP() << "this library's power agrees with the kept logarithm's here, so it would not show";

    auto powers = std::make_unique<SeriesPowers>();
    constexpr int n = SeriesPowers::piece;
    std::vector<double> bases(n);
    for (int i = 0; i < n; ++i)
        bases[static_cast<std::size_t>(i)] = 1.0 + 0.37 * i;
    for (const int at : { 0, 17, n - 1 })
        bases[static_cast<std::size_t>(at)] = tiny;
    double scratch[n];
    for (const double e : { exponent, exponent, 0.5, exponent })
    {
        const double* out = powers->powersIn(0, bases.data(), e, scratch, n);
        for (int i = 0; i < n; ++i)
        {
            const double expected = RowPowers::power(bases[static_cast<std::size_t>(i)], e);
            ASSERT_EQ(0, std::memcmp(&out[i], &expected, sizeof expected)) << "position " << i << ", exponent " << e;
        }
    }
}
