#include "engine/additive/SeriesPowers.h"

#include "engine/additive/RowPowers.h"

#include <bit>
#include <cmath>

namespace tormeldrizzek
{

namespace
{
// 1 where a base, given by its bits, lies outside RowPowers::ordinary's range 1e-300..1e300, else
// 0; in integer lanes, without branches. Between those two the bits of positive doubles keep
// their order, and a base below the lower bits (or past the upper) leaves the top bit set in its
// difference from them; negative bases and NaN of either sign set it in one or the other.
std::uint64_t outsideRange(std::uint64_t bits) noexcept
{
    constexpr std::uint64_t lowest = 0x01A56E1FC2F8F359u;  // the bits of 1e-300
    constexpr std::uint64_t highest = 0x7E37E43C8800759Cu; // the bits of 1e300
    static_assert(std::bit_cast<std::uint64_t>(1.0e-300) == lowest && std::bit_cast<std::uint64_t>(1.0e300) == highest);
    return ((bits - lowest) | (highest - bits)) >> 63;
}
} // namespace

void SeriesPowers::powers(int first, const double* bases, double exponent, double* out, int n) noexcept
{
    if (n <= 0)
        return;
    if (first < 0 || n > capacity || first > capacity - n)
    {
        for (int i = 0; i < n; ++i)
            out[i] = RowPowers::power(bases[i], exponent);
        return;
    }
    for (int done = 0; done < n; done += piece)
    {
        const int count = n - done < piece ? n - done : piece;
        const double* lie = powersOfPiece(first + done, bases + done, exponent, out + done, count);
        if (lie != out + done)
            std::memcpy(out + done, lie, sizeof(double) * static_cast<std::size_t>(count));
    }
}

const double* SeriesPowers::powersIn(int first, const double* bases, double exponent, double* scratch, int n) noexcept
{
    if (n <= 0 || n > piece || first < 0 || first > capacity - n)
    {
        powers(first, bases, exponent, scratch, n);
        return scratch;
    }
    return powersOfPiece(first, bases, exponent, scratch, n);
}

const double* SeriesPowers::sweepKept(int first, const double* bases, double exponent, int n, Memory* m,
                                      double* out) noexcept
{
    if (m != nullptr)
        out = m->result + first;
    RowPowers::sweep(logHigh + first, logLow + first, exponent, out, n);
    bool outOfRange = false;
    for (int i = 0; i < n; ++i)
        outOfRange |= out[i] != out[i];
    if (outOfRange)
        for (int i = 0; i < n; ++i)
            if (std::isnan(out[i]))
                out[i] = std::pow(bases[i], exponent);
    if (m != nullptr)
        for (int i = 0; i < n; ++i)
            m->entryStamp[first + i] = m->stamp;
    return out;
}

void SeriesPowers::keepLogarithms(int first, const double* bases, double exponent, int n) noexcept
{
    // New bases' logarithms are taken together; what either memory holds for their positions is void.
    // The usual pieces are all new or all kept: counted first in integer lanes.
    if (!RowPowers::ordinary(1.0, exponent))
        return; // no base is ordinary with this exponent
    std::uint64_t newCount = 0;
    for (int i = 0; i < n; ++i)
    {
        const std::uint64_t b = bitsOf(bases[i]);
        const std::uint64_t other = logKey[first + i] ^ b;
        newCount += (1u - outsideRange(b)) & ((other | (0u - other)) >> 63);
    }
    if (newCount == static_cast<std::uint64_t>(n))
    {
        RowPowers::logarithms(bases, logHigh + first, logLow + first, n);
        std::memcpy(logKey + first, bases, sizeof(double) * static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i)
            memory[0].entryStamp[first + i] = memory[1].entryStamp[first + i] = 0;
        return;
    }
    if (newCount == 0)
        return;
    int fresh[piece];
    int freshCount = 0;
    alignas(32) double freshBase[piece];
    // Without branches: kept and new bases come mixed when a moving fundamental leaves some
    // rows' pulls on the same double.
    for (int i = 0; i < n; ++i)
    {
        freshBase[freshCount] = bases[i];
        fresh[freshCount] = i;
        freshCount += RowPowers::ordinary(bases[i], exponent) & (logKey[first + i] != bitsOf(bases[i]));
    }
    alignas(32) double freshHigh[piece];
    alignas(32) double freshLow[piece];
    RowPowers::logarithms(freshBase, freshHigh, freshLow, freshCount);
    for (int j = 0; j < freshCount; ++j)
    {
        const int p = first + fresh[j];
        logHigh[p] = freshHigh[j];
        logLow[p] = freshLow[j];
        logKey[p] = bitsOf(freshBase[j]);
        memory[0].entryStamp[p] = 0;
        memory[1].entryStamp[p] = 0;
    }
}

const double* SeriesPowers::powersOfPiece(int first, const double* bases, double exponent, double* out, int n) noexcept
{
    const std::uint64_t e = bitsOf(exponent);
    Memory* m = nullptr;
    for (int k = 0; k < 2 && m == nullptr; ++k)
        if (memory[k].stamp != 0 && memory[k].exponent == e)
        {
            m = &memory[k];
            newer = k;
        }
    if (m == nullptr)
    {
        // A new exponent takes the older memory; a new stamp voids all its entries at once.
        newer = 1 - newer;
        m = &memory[newer];
        m->exponent = e;
        if (++stamps == 0)
        {
            // Wrapped after 2^32 exponents: clear the stamps so no old entry can match again.
            for (Memory& each : memory)
            {
                each.stamp = 0;
                std::memset(each.entryStamp, 0, sizeof each.entryStamp);
            }
            stamps = 1;
        }
        m->stamp = stamps;
    }

    // The usual blocks: every row remembered (the block's start), or every row's logarithm kept
    // (its end), or new bases (the fundamental moved under conform). Checked in one pass in
    // integer lanes, differences gathered by OR, which the compiler takes several rows at a time.
    std::uint64_t baseDifference = 0, allNonZero = 1;
    std::uint32_t stampDifference = 0;
    const std::uint32_t stamp = m->stamp;
    for (int i = 0; i < n; ++i)
    {
        const std::uint64_t b = bitsOf(bases[i]);
        baseDifference |= logKey[first + i] ^ b;
        stampDifference |= m->entryStamp[first + i] ^ stamp;
        allNonZero &= (b | (0u - b)) >> 63; // 0 for the bits of +0 only
    }
    const bool keptBases = baseDifference == 0;
    if (keptBases && stampDifference == 0)
        return m->result + first;
    // Kept bases lie in the ordinary range, for only ordinary bases' logarithms are kept; but the
    // bits of +0 match a position with none.
    bool inRange = keptBases && allNonZero != 0;
    if (!keptBases)
    {
        std::uint64_t outside = 0;
        for (int i = 0; i < n; ++i)
            outside |= outsideRange(bitsOf(bases[i]));
        inRange = outside == 0;
    }
    const double magnitude = std::fabs(exponent);
    const bool ordinary = (magnitude == 0.0 || (magnitude > 1.0e-200 && magnitude < 1.0e6)) && inRange;
    if (ordinary)
    {
        // One sweep over the whole piece: a remembered power is the sweep's own answer for its
        // row, so sweeping it again costs less than sorting the rows out.
        if (keptBases)
            return sweepKept(first, bases, exponent, n, m, out);
        // New bases: the walks ask again for the powers of new bases only at another exponent
        // (the block's end, or the next block's), so these are left out of the memory, whose
        // lines then stay untouched.
        keepLogarithms(first, bases, exponent, n);
        return sweepKept(first, bases, exponent, n, nullptr, out);
    }

    // Row by row: the library's power where the two-double path does not apply (not
    // remembered), else the remembered power or the logarithm for one sweep of the rest.
    keepLogarithms(first, bases, exponent, n);
    int missing[piece];
    int missCount = 0;
    alignas(32) double high[piece];
    alignas(32) double low[piece];
    alignas(32) double swept[piece];
    for (int i = 0; i < n; ++i)
    {
        const int p = first + i;
        const double base = bases[i];
        if (!RowPowers::ordinary(base, exponent))
        {
            out[i] = std::pow(base, exponent);
            continue;
        }
        if (m->entryStamp[p] == m->stamp)
        {
            out[i] = m->result[p];
            continue;
        }
        high[missCount] = logHigh[p];
        low[missCount] = logLow[p];
        missing[missCount++] = i;
    }
    if (missCount == 0)
        return out;
    RowPowers::sweep(high, low, exponent, swept, missCount);
    for (int j = 0; j < missCount; ++j)
    {
        const int i = missing[j];
        const int p = first + i;
        double v = swept[j];
        if (std::isnan(v))
            v = std::pow(bases[i], exponent);
        out[i] = v;
        m->entryStamp[p] = m->stamp;
        m->result[p] = v;
    }
    return out;
}

} // namespace tormeldrizzek
