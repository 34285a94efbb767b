// Compiled with AVX-512 (F) and FMA; called only where the processor has both.
#include "engine/additive/RowPowers.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))

#include <immintrin.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace tormeldrizzek
{

namespace
{
// The exact product as a pair, as in the four-lane form.
inline void twoProduct(__m512d a, __m512d b, __m512d& p, __m512d& e) noexcept
{
    p = _mm512_mul_pd(a, b);
    e = _mm512_fmsub_pd(a, b, p);
}

inline __m512d negate(__m512d x) noexcept
{
    return _mm512_castsi512_pd(_mm512_xor_si512(_mm512_castpd_si512(x), _mm512_set1_epi64(INT64_MIN)));
}

// A lane's entry of a 64-double table by in-register permutes, which cost far less than a gather
// on the processors this path runs on: each permute takes the low four bits of j across two
// groups of eight, and bits 4 and 5 pick among the four results.
inline __attribute__((always_inline)) __m512d lookUp(const double* table, __m512i j, __mmask8 bit4,
                                                     __mmask8 bit5) noexcept
{
    const __m512d low = _mm512_mask_blend_pd(bit4, _mm512_permutex2var_pd(_mm512_loadu_pd(table), j, _mm512_loadu_pd(table + 8)),
                                             _mm512_permutex2var_pd(_mm512_loadu_pd(table + 16), j, _mm512_loadu_pd(table + 24)));
    const __m512d high = _mm512_mask_blend_pd(bit4, _mm512_permutex2var_pd(_mm512_loadu_pd(table + 32), j, _mm512_loadu_pd(table + 40)),
                                              _mm512_permutex2var_pd(_mm512_loadu_pd(table + 48), j, _mm512_loadu_pd(table + 56)));
    return _mm512_mask_blend_pd(bit5, low, high);
}

// The plain form's exponential eight lanes at a time: the same operations in the same order.
// e^(yh + yl) as mh * scale + ml * scale (ml only where asked for).
struct VectorExponential
{
    const RowPowers::Constants& c = RowPowers::constants();
    const __m512d inv = _mm512_set1_pd(RowPowers::invStep);
    const __m512d shift = _mm512_set1_pd(RowPowers::shifter);
    const __m512d step1 = _mm512_set1_pd(c.step1);
    const __m512d step2 = _mm512_set1_pd(c.step2);
    const __m512d step3 = _mm512_set1_pd(c.step3);
    const __m512d half = _mm512_set1_pd(0.5);
    const __m512d i6 = _mm512_set1_pd(1.0 / 6.0), i24 = _mm512_set1_pd(1.0 / 24.0), i120 = _mm512_set1_pd(1.0 / 120.0),
                  i720 = _mm512_set1_pd(1.0 / 720.0), i5040 = _mm512_set1_pd(1.0 / 5040.0);
    const __m512i mask63 = _mm512_set1_epi64(63);
    const __m512i bit4 = _mm512_set1_epi64(16);
    const __m512i bit5 = _mm512_set1_epi64(32);
    const __m512i bias = _mm512_set1_epi64(static_cast<long long>(65472u - 0x4338000000000000u));

    template <bool WithLow>
    inline __attribute__((always_inline)) void operator()(__m512d yh, __m512d yl, __m512d& mh, __m512d& ml,
                                                          __m512d& scale) const noexcept
    {
        const __m512d u = _mm512_add_pd(_mm512_mul_pd(yh, inv), shift);
        const __m512d n = _mm512_sub_pd(u, shift);
        const __m512d m1 = negate(_mm512_mul_pd(n, step1));
        const __m512d as = _mm512_add_pd(yh, m1);
        const __m512d abb = _mm512_sub_pd(as, yh);
        const __m512d ae = _mm512_add_pd(_mm512_sub_pd(yh, _mm512_sub_pd(as, abb)), _mm512_sub_pd(m1, abb));
        __m512d bh, bl;
        twoProduct(n, step2, bh, bl);
        const __m512d mb = negate(bh);
        const __m512d rs = _mm512_add_pd(as, mb);
        const __m512d rbb = _mm512_sub_pd(rs, as);
        const __m512d re = _mm512_add_pd(_mm512_sub_pd(as, _mm512_sub_pd(rs, rbb)), _mm512_sub_pd(mb, rbb));
        const __m512d rl0 = _mm512_add_pd(_mm512_add_pd(_mm512_sub_pd(re, bl), ae),
                                          _mm512_sub_pd(yl, _mm512_mul_pd(n, step3)));
        const __m512d rh = _mm512_add_pd(rs, rl0);
        const __m512d rl = _mm512_sub_pd(rl0, _mm512_sub_pd(rh, rs));

        __m512d poly = _mm512_add_pd(i720, _mm512_mul_pd(rh, i5040));
        poly = _mm512_add_pd(i120, _mm512_mul_pd(rh, poly));
        poly = _mm512_add_pd(i24, _mm512_mul_pd(rh, poly));
        poly = _mm512_add_pd(i6, _mm512_mul_pd(rh, poly));
        poly = _mm512_add_pd(half, _mm512_mul_pd(rh, poly));
        const __m512d q = _mm512_mul_pd(_mm512_mul_pd(rh, rh), poly);
        const __m512d tail = _mm512_add_pd(_mm512_add_pd(q, rl), _mm512_mul_pd(rl, rh));

        const __m512i ub = _mm512_castpd_si512(u);
        const __m512i j = _mm512_and_si512(ub, mask63);
        // The zero-masked shifts are the plain ones with every lane kept (the unmasked forms trip
        // a false uninitialised-value warning in some compilers' headers).
        const __mmask8 all = 0xFF;
        scale = _mm512_castsi512_pd(_mm512_maskz_slli_epi64(
            all, _mm512_maskz_srli_epi64(all, _mm512_add_epi64(_mm512_sub_epi64(ub, j), bias), 6), 52));
        const __mmask8 k4 = _mm512_test_epi64_mask(j, bit4);
        const __mmask8 k5 = _mm512_test_epi64_mask(j, bit5);
        const __m512d th = lookUp(c.tableHigh, j, k4, k5);
        const __m512d tl = lookUp(c.tableLow, j, k4, k5);

        __m512d leadH, leadL;
        twoProduct(th, rh, leadH, leadL);
        const __m512d small = _mm512_add_pd(_mm512_add_pd(_mm512_add_pd(leadL, _mm512_mul_pd(th, tail)), tl),
                                            _mm512_mul_pd(tl, rh));
        const __m512d ss = _mm512_add_pd(th, leadH);
        const __m512d sbb = _mm512_sub_pd(ss, th);
        const __m512d se = _mm512_add_pd(_mm512_sub_pd(th, _mm512_sub_pd(ss, sbb)), _mm512_sub_pd(leadH, sbb));
        const __m512d seSmall = _mm512_add_pd(se, small);
        mh = _mm512_add_pd(ss, seSmall);
        if constexpr (WithLow)
            ml = _mm512_sub_pd(seSmall, _mm512_sub_pd(mh, ss));
    }
};

__mmask8 firstLanes(int n) noexcept
{
    return static_cast<__mmask8>((1u << n) - 1u);
}
} // namespace

void RowPowers::sweepAvx512(const double* high, const double* low, double exponent, double* out, int count) noexcept
{
    const VectorExponential exponential;
    const __m512d e = _mm512_set1_pd(exponent);
    const __m512d limit = _mm512_set1_pd(rangeLimit);
    const __m512d nan = _mm512_set1_pd(std::numeric_limits<double>::quiet_NaN());

    auto group = [&](int i, __mmask8 lanes) noexcept {
        // y = exponent (high + low) as a pair.
        __m512d y0h, y0l;
        twoProduct(e, _mm512_maskz_loadu_pd(lanes, high + i), y0h, y0l);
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
void RowPowers::logarithmsAvx512(const double* base, double* high, double* low, int count) noexcept
{
    const VectorExponential exponential;
    const __m512d one = _mm512_set1_pd(1.0);
    const __m512d top = _mm512_set1_pd(1024.0);
    int i = 0;
    for (; i + 8 <= count; i += 8)
    {
        for (int k = 0; k < 8; ++k)
            high[i + k] = std::log(base[i + k]);
        const __m512d b = _mm512_loadu_pd(base + i);
        // The lanes isTabled would pick, all eight at once: whole bases from 1 to 1024 (within
        // that range truncation is exact, so a truncated lane equal to its base is whole).
        const __mmask8 inTable = _mm512_cmp_pd_mask(b, one, _CMP_GE_OQ) & _mm512_cmp_pd_mask(b, top, _CMP_LE_OQ)
                                 & _mm512_cmp_pd_mask(_mm512_maskz_roundscale_pd(0xFF, b, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC), b, _CMP_EQ_OQ);
        const bool whole = inTable != 0;
        const __m512d l0 = _mm512_loadu_pd(high + i);
        __m512d ih, il, scale;
        exponential.operator()<true>(negate(l0), _mm512_setzero_pd(), ih, il, scale);
        ih = _mm512_mul_pd(ih, scale);
        il = _mm512_mul_pd(il, scale);
        __m512d bh, bl;
        twoProduct(b, ih, bh, bl);
        _mm512_storeu_pd(low + i, _mm512_add_pd(_mm512_sub_pd(bh, one), _mm512_add_pd(bl, _mm512_mul_pd(b, il))));
        if (whole)
            for (int k = 0; k < 8; ++k)
                if (RowPowers::isTabled(base[i + k]))
                    logarithm(base[i + k], high[i + k], low[i + k]);
    }
    if (i < count)
        logarithmsAvx2(base + i, high + i, low + i, count - i);
}

} // namespace tormeldrizzek

#endif
