// Compiled with AVX-512 (F) and FMA; called only where the processor has both.
#include "engine/additive/RowPowers.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))

#include "engine/additive/RowPowersVectorKernel.h"

#include <immintrin.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace tormeldrizzek
{

namespace
{
// The plain vector type: the intrinsics' own carries an attribute that a template argument drops.
typedef double Doubles __attribute__((vector_size(64)));

struct Lanes
{
    // The exact product as a pair, as in the four-lane form.
    static inline __attribute__((always_inline)) void twoProduct(Doubles a, Doubles b, Doubles& p, Doubles& e) noexcept
    {
        p = _mm512_mul_pd(a, b);
        e = _mm512_fmsub_pd(a, b, p);
    }

    // A lane's entry of a 64-double table by in-register permutes, which cost far less than a
    // gather on the processors this path runs on: each permute takes the low four bits of j across
    // two groups of eight, and bits 4 and 5 pick among the four results.
    static inline __attribute__((always_inline)) __m512d entry(const double* table, __m512i j, __mmask8 bit4,
                                                               __mmask8 bit5) noexcept
    {
        const __m512d low =
            _mm512_mask_blend_pd(bit4, _mm512_permutex2var_pd(_mm512_loadu_pd(table), j, _mm512_loadu_pd(table + 8)),
                                 _mm512_permutex2var_pd(_mm512_loadu_pd(table + 16), j, _mm512_loadu_pd(table + 24)));
        const __m512d high = _mm512_mask_blend_pd(
            bit4, _mm512_permutex2var_pd(_mm512_loadu_pd(table + 32), j, _mm512_loadu_pd(table + 40)),
            _mm512_permutex2var_pd(_mm512_loadu_pd(table + 48), j, _mm512_loadu_pd(table + 56)));
        return _mm512_mask_blend_pd(bit5, low, high);
    }

    template <typename VU>
    static inline __attribute__((always_inline)) void lookUp(const RowPowers::Constants& c, VU jBits, Doubles& th,
                                                             Doubles& tl) noexcept
    {
        const __m512i j = bitsAs<__m512i>(jBits);
        const __mmask8 k4 = _mm512_test_epi64_mask(j, _mm512_set1_epi64(16));
        const __mmask8 k5 = _mm512_test_epi64_mask(j, _mm512_set1_epi64(32));
        th = entry(c.tableHigh, j, k4, k5);
        tl = entry(c.tableLow, j, k4, k5);
    }
};

using Exponential = VectorExponential<Doubles, Lanes>;

__mmask8 firstLanes(int n) noexcept
{
    return static_cast<__mmask8>((1u << n) - 1u);
}
} // namespace

void RowPowers::sweepAvx512(const double* high, const double* low, double exponent, double* out, int count) noexcept
{
    const Exponential exponential;
    const __m512d e = _mm512_set1_pd(exponent);
    const __m512d limit = _mm512_set1_pd(rangeLimit);
    const __m512d nan = _mm512_set1_pd(std::numeric_limits<double>::quiet_NaN());

    auto group = [&](int i, __mmask8 lanes) noexcept {
        // y = exponent (high + low) as a pair.
        __m512d y0h, y0l;
        Lanes::twoProduct(e, _mm512_maskz_loadu_pd(lanes, high + i), y0h, y0l);
        const __m512d ylo = _mm512_add_pd(y0l, _mm512_mul_pd(e, _mm512_maskz_loadu_pd(lanes, low + i)));
        const __m512d yh = _mm512_add_pd(y0h, ylo);
        const __m512d yl = _mm512_sub_pd(ylo, _mm512_sub_pd(yh, y0h));
        const __mmask8 inRange = _mm512_cmp_pd_mask(_mm512_abs_pd(yh), limit, _CMP_LT_OQ);
        __m512d mh, ml, scale;
        exponential.operator()<false>(yh, yl, mh, ml, scale);
        _mm512_mask_storeu_pd(out + i, lanes, _mm512_mask_blend_pd(inRange, nan, _mm512_mul_pd(mh, scale)));
    };
    int i = 0;
    for (; i + 8 <= count; i += 8)
        group(i, 0xFF);
    // The rows past the last whole group run in masked lanes: an unused lane works on zeros and
    // is never stored.
    if (i < count)
        group(i, firstLanes(count - i));
}

// The plain logarithm's Newton step eight bases at a time (the library's logarithm stays scalar).
// The bases past the last whole group run in masked lanes, as in the sweep: an unused lane works
// on the base 1 and is never stored.
void RowPowers::logarithmsAvx512(const double* base, double* high, double* low, int count) noexcept
{
    const Exponential exponential;
    const __m512d one = _mm512_set1_pd(1.0);
    const __m512d top = _mm512_set1_pd(1024.0);
    auto group = [&](int i, int live) noexcept {
        const __mmask8 lanes = firstLanes(live);
        alignas(64) double l0[8] = {};
        for (int k = 0; k < live; ++k)
            l0[k] = std::log(base[i + k]);
        const __m512d b = _mm512_mask_loadu_pd(one, lanes, base + i);
        // The lanes isTabled would pick, all eight at once: whole bases from 1 to 1024 (within
        // that range truncation is exact, so a truncated lane equal to its base is whole).
        const __mmask8 inTable =
            _mm512_cmp_pd_mask(b, one, _CMP_GE_OQ) & _mm512_cmp_pd_mask(b, top, _CMP_LE_OQ)
            & _mm512_cmp_pd_mask(_mm512_maskz_roundscale_pd(0xFF, b, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC), b,
                                 _CMP_EQ_OQ)
            & lanes;
        _mm512_mask_storeu_pd(high + i, lanes, _mm512_load_pd(l0));
        _mm512_mask_storeu_pd(low + i, lanes, exponential.logarithmLow(b, _mm512_load_pd(l0)));
        if (inTable != 0)
            for (int k = 0; k < live; ++k)
                if (RowPowers::isTabled(base[i + k]))
                    logarithm(base[i + k], high[i + k], low[i + k]);
    };
    int i = 0;
    for (; i + 8 <= count; i += 8)
        group(i, 8);
    if (i < count)
        group(i, count - i);
}

} // namespace tormeldrizzek

#endif
