#include "engine/additive/RowPowers.h"
#include "engine/additive/SeriesPowers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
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
