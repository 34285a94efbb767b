#pragma once

#include <cstdint>
#include <cstring>

namespace tormeldrizzek
{

// Powers of a whole series' rows at once for the bulk series walk: base[i]^exponent for the rows
// at walk positions first..first+n-1. While an envelope moves, every block asks each row for its
// power at the block's start (last block's end, remembered here) and at its end (a new exponent,
// one vector sweep over the rows' kept logarithms). Every answer is RowPowers::power to the bit,
// whatever is remembered; operands are compared by their bits. Audio thread only, no allocation.
class SeriesPowers
{
public:
    // Positions beyond it are computed without memory; the longest series walked in batches (a
    // Classic one) has 513 rows.
    static constexpr int capacity = 576;

    void powers(int first, const double* bases, double exponent, double* out, int n) noexcept;
    // The same powers left where they lie instead of copied: in the memory, or in scratch (room
    // for n). What the memory holds for an exponent stays until a call with a third exponent, so
    // the answers for a block's start and end may both be read after the second call.
    const double* powersIn(int first, const double* bases, double exponent, double* scratch, int n) noexcept;
    // The most rows powersIn answers from the memory in one call.
    static constexpr int piece = 64; // rows per pass, which bounds the scratch on the stack

private:
    // Where the piece's powers lie: the memory's entries or out.
    const double* powersOfPiece(int first, const double* bases, double exponent, double* out, int n) noexcept;
    // Takes the logarithms of the ordinary bases not kept at their positions.
    void keepLogarithms(int first, const double* bases, double exponent, int n) noexcept;
    struct Memory;
    // The powers of rows whose logarithms are all kept, swept into m's entries, or into out
    // (room for n) when m is null.
    const double* sweepKept(int first, const double* bases, double exponent, int n, Memory* m, double* out) noexcept;
    static std::uint64_t bitsOf(double x) noexcept
    {
        std::uint64_t b;
        std::memcpy(&b, &x, sizeof b);
        return b;
    }

    // The results for one exponent, each for the base whose logarithm is kept at its position
    // (a new base voids the position's entries); an entry is valid while its stamp equals the
    // memory's, and stamp 0 is never a memory's.
    struct Memory
    {
        std::uint64_t exponent = 0;
        std::uint32_t stamp = 0;
        std::uint32_t entryStamp[capacity]{};
        double result[capacity]; // read only where stamped, so never cleared
    };
    Memory memory[2];
    int newer = 0;
    std::uint32_t stamps = 0;

    // Each position's base (as bits) and its logarithm as high + low; a key of 0 (the bits of +0,
    // which is no ordinary base) marks none.
    std::uint64_t logKey[capacity]{};
    alignas(32) double logHigh[capacity]; // read only where the key is a base's
    alignas(32) double logLow[capacity];
};

} // namespace tormeldrizzek
