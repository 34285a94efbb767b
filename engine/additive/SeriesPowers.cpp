#include "engine/additive/SeriesPowers.h"

#include "engine/additive/RowPowers.h"

#include <cmath>

namespace tormeldrizzek
{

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
        powersOfPiece(first + done, bases + done, exponent, out + done, n - done < piece ? n - done : piece);
}

void SeriesPowers::powersOfPiece(int first, const double* bases, double exponent, double* out, int n) noexcept
{

    const std::uint64_t e = bitsOf(exponent);
    Memory* m = nullptr;
    for (int k = 0; k < 2 && m == nullptr; ++k)
        if (memory[k].stamp != 0 && memory[k].exponent == e)
        {
            m = &memory[k];
            newer = k;
        }
    bool fresh = false;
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
        fresh = true;
    }

    // The usual blocks: every row remembered (the block's start), or every row's logarithm kept
    // (its end). Checked in whole passes.
    const std::size_t bytes = sizeof(double) * static_cast<std::size_t>(n);
    if (!fresh)
    {
        bool stamped = true;
        for (int i = 0; i < n; ++i)
            stamped &= m->entryStamp[first + i] == m->stamp;
        if (stamped && std::memcmp(m->base + first, bases, bytes) == 0)
        {
            std::memcpy(out, m->result + first, bytes);
            return;
        }
    }
    // Every logarithm kept (whether or not some of these rows were remembered): one sweep.
    if (std::memcmp(logKey + first, bases, bytes) == 0)
    {
        const double magnitude = std::fabs(exponent);
        bool ordinary = magnitude == 0.0 || (magnitude > 1.0e-200 && magnitude < 1.0e6);
        for (int i = 0; i < n; ++i)
            ordinary &= (bases[i] >= 1.0e-300) & (bases[i] <= 1.0e300);
        if (ordinary)
        {
            RowPowers::sweep(logHigh + first, logLow + first, exponent, out, n);
            bool outOfRange = false;
            for (int i = 0; i < n; ++i)
                outOfRange |= out[i] != out[i];
            if (outOfRange)
                for (int i = 0; i < n; ++i)
                    if (std::isnan(out[i]))
                        out[i] = std::pow(bases[i], exponent);
            std::memcpy(m->result + first, out, bytes);
            std::memcpy(m->base + first, bases, bytes);
            for (int i = 0; i < n; ++i)
                m->entryStamp[first + i] = m->stamp;
            return;
        }
    }

    // Rows still to compute, as their offsets in this call.
    int missing[piece];
    int missCount = 0;
    for (int i = 0; i < n; ++i)
    {
        const int p = first + i;
        if (!fresh && m->entryStamp[p] == m->stamp && m->base[p] == bitsOf(bases[i]))
            out[i] = m->result[p];
        else
            missing[missCount++] = i;
    }
    if (missCount == 0)
        return;

    alignas(32) double high[piece];
    alignas(32) double low[piece];
    alignas(32) double swept[piece];
    for (int j = 0; j < missCount; ++j)
    {
        const int p = first + missing[j];
        const double base = bases[missing[j]];
        const std::uint64_t b = bitsOf(base);
        if (RowPowers::ordinary(base, exponent))
        {
            if (logKey[p] != b)
            {
                RowPowers::logarithm(base, logHigh[p], logLow[p]);
                logKey[p] = b;
            }
            high[j] = logHigh[p];
            low[j] = logLow[p];
        }
        else
        {
            // Taken by the library below; the logarithm of 1 keeps the sweep's lane quiet.
            high[j] = 0.0;
            low[j] = 0.0;
        }
    }
    RowPowers::sweep(high, low, exponent, swept, missCount);
    for (int j = 0; j < missCount; ++j)
    {
        const int i = missing[j];
        const int p = first + i;
        const double base = bases[i];
        double v = swept[j];
        if (!RowPowers::ordinary(base, exponent) || std::isnan(v))
            v = std::pow(base, exponent);
        out[i] = v;
        m->entryStamp[p] = m->stamp;
        m->base[p] = bitsOf(base);
        m->result[p] = v;
    }
}

} // namespace tormeldrizzek
