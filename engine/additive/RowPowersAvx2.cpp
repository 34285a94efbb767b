// Compiled with AVX2 and FMA; called only where the processor has both.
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
// The exact product as a pair: the fused multiply-subtract gives a*b - p without rounding, the
// same pair Dekker's splitting gives in the plain form.
inline void twoProduct(__m256d a, __m256d b, __m256d& p, __m256d& e) noexcept
{
    p = _mm256_mul_pd(a, b);
    e = _mm256_fmsub_pd(a, b, p);
}

// The plain form's exponential four lanes at a time: the same operations in the same order.
// e^(yh + yl) as mh * scale + ml * scale (ml only where asked for).
struct VectorExponential
{
    const RowPowers::Constants& c = RowPowers::constants();
    const __m256d sign = _mm256_set1_pd(-0.0);
    const __m256d inv = _mm256_set1_pd(RowPowers::invStep);
    const __m256d shift = _mm256_set1_pd(RowPowers::shifter);
    const __m256d step1 = _mm256_set1_pd(c.step1);
    const __m256d step2 = _mm256_set1_pd(c.step2);
    const __m256d step3 = _mm256_set1_pd(c.step3);
    const __m256d half = _mm256_set1_pd(0.5);
    const __m256d i6 = _mm256_set1_pd(1.0 / 6.0), i24 = _mm256_set1_pd(1.0 / 24.0), i120 = _mm256_set1_pd(1.0 / 120.0),
                  i720 = _mm256_set1_pd(1.0 / 720.0), i5040 = _mm256_set1_pd(1.0 / 5040.0);
    const __m256i mask63 = _mm256_set1_epi64x(63);
    const __m256i bias = _mm256_set1_epi64x(static_cast<long long>(65472u - 0x4338000000000000u));

    template <bool WithLow>
    inline __attribute__((always_inline)) void operator()(__m256d yh, __m256d yl, __m256d& mh, __m256d& ml,
                                                          __m256d& scale) const noexcept
    {
        const __m256d u = _mm256_add_pd(_mm256_mul_pd(yh, inv), shift);
        const __m256d n = _mm256_sub_pd(u, shift);
        const __m256d m1 = _mm256_xor_pd(_mm256_mul_pd(n, step1), sign);
        const __m256d as = _mm256_add_pd(yh, m1);
        const __m256d abb = _mm256_sub_pd(as, yh);
        const __m256d ae = _mm256_add_pd(_mm256_sub_pd(yh, _mm256_sub_pd(as, abb)), _mm256_sub_pd(m1, abb));
        __m256d bh, bl;
        twoProduct(n, step2, bh, bl);
        const __m256d mb = _mm256_xor_pd(bh, sign);
        const __m256d rs = _mm256_add_pd(as, mb);
        const __m256d rbb = _mm256_sub_pd(rs, as);
        const __m256d re = _mm256_add_pd(_mm256_sub_pd(as, _mm256_sub_pd(rs, rbb)), _mm256_sub_pd(mb, rbb));
        const __m256d rl0 = _mm256_add_pd(_mm256_add_pd(_mm256_sub_pd(re, bl), ae),
                                          _mm256_sub_pd(yl, _mm256_mul_pd(n, step3)));
        const __m256d rh = _mm256_add_pd(rs, rl0);
        const __m256d rl = _mm256_sub_pd(rl0, _mm256_sub_pd(rh, rs));

        __m256d poly = _mm256_add_pd(i720, _mm256_mul_pd(rh, i5040));
        poly = _mm256_add_pd(i120, _mm256_mul_pd(rh, poly));
        poly = _mm256_add_pd(i24, _mm256_mul_pd(rh, poly));
        poly = _mm256_add_pd(i6, _mm256_mul_pd(rh, poly));
        poly = _mm256_add_pd(half, _mm256_mul_pd(rh, poly));
        const __m256d q = _mm256_mul_pd(_mm256_mul_pd(rh, rh), poly);
        const __m256d tail = _mm256_add_pd(_mm256_add_pd(q, rl), _mm256_mul_pd(rl, rh));

        const __m256i ub = _mm256_castpd_si256(u);
        const __m256i j = _mm256_and_si256(ub, mask63);
        const __m256i scaleBits = _mm256_slli_epi64(_mm256_srli_epi64(_mm256_add_epi64(_mm256_sub_epi64(ub, j), bias), 6), 52);
        scale = _mm256_castsi256_pd(scaleBits);
        // Each lane's pair by one load from the side-by-side table: this processor family's
        // gathers cost more than the four loads and the shuffles that part them.
        const __m128i jLow = _mm256_castsi256_si128(j);
        const __m128i jHigh = _mm256_extracti128_si256(j, 1);
        const double* pairs = c.tablePairs;
        const __m256d lanes02 = _mm256_insertf128_pd(
            _mm256_castpd128_pd256(_mm_loadu_pd(pairs + 2 * _mm_cvtsi128_si64(jLow))),
            _mm_loadu_pd(pairs + 2 * _mm_cvtsi128_si64(jHigh)), 1);
        const __m256d lanes13 = _mm256_insertf128_pd(
            _mm256_castpd128_pd256(_mm_loadu_pd(pairs + 2 * _mm_extract_epi64(jLow, 1))),
            _mm_loadu_pd(pairs + 2 * _mm_extract_epi64(jHigh, 1)), 1);
        const __m256d th = _mm256_unpacklo_pd(lanes02, lanes13);
        const __m256d tl = _mm256_unpackhi_pd(lanes02, lanes13);

        __m256d leadH, leadL;
        twoProduct(th, rh, leadH, leadL);
        const __m256d small = _mm256_add_pd(_mm256_add_pd(_mm256_add_pd(leadL, _mm256_mul_pd(th, tail)), tl),
                                            _mm256_mul_pd(tl, rh));
        const __m256d ss = _mm256_add_pd(th, leadH);
        const __m256d sbb = _mm256_sub_pd(ss, th);
        const __m256d se = _mm256_add_pd(_mm256_sub_pd(th, _mm256_sub_pd(ss, sbb)), _mm256_sub_pd(leadH, sbb));
        const __m256d seSmall = _mm256_add_pd(se, small);
        mh = _mm256_add_pd(ss, seSmall);
        if constexpr (WithLow)
            ml = _mm256_sub_pd(seSmall, _mm256_sub_pd(mh, ss));
    }
};
} // namespace

void RowPowers::sweepAvx2(const double* high, const double* low, double exponent, double* out, int count) noexcept
{
    const VectorExponential exponential;
    const __m256d e = _mm256_set1_pd(exponent);
    const __m256d limit = _mm256_set1_pd(rangeLimit);
    const __m256d nan = _mm256_set1_pd(std::numeric_limits<double>::quiet_NaN());

    int i = 0;
    for (; i + 4 <= count; i += 4)
    {
        // y = exponent (high + low) as a pair.
        __m256d y0h, y0l;
        twoProduct(e, _mm256_loadu_pd(high + i), y0h, y0l);
        const __m256d ylo = _mm256_add_pd(y0l, _mm256_mul_pd(e, _mm256_loadu_pd(low + i)));
        const __m256d yh = _mm256_add_pd(y0h, ylo);
        const __m256d yl = _mm256_sub_pd(ylo, _mm256_sub_pd(yh, y0h));
        const __m256d inRange = _mm256_cmp_pd(_mm256_andnot_pd(exponential.sign, yh), limit, _CMP_LT_OQ);
        __m256d mh, ml, scale;
        exponential.operator()<false>(yh, yl, mh, ml, scale);
        _mm256_storeu_pd(out + i, _mm256_blendv_pd(nan, _mm256_mul_pd(mh, scale), inRange));
    }
    if (i < count)
        sweepPlain(high + i, low + i, exponent, out + i, count - i);
}

// The plain logarithm's Newton step four bases at a time (the library's logarithm stays scalar).
void RowPowers::logarithmsAvx2(const double* base, double* high, double* low, int count) noexcept
{
    const VectorExponential exponential;
    const __m256d one = _mm256_set1_pd(1.0);
    int i = 0;
    for (; i + 4 <= count; i += 4)
    {
        bool whole = false;
        for (int k = 0; k < 4; ++k)
        {
            high[i + k] = std::log(base[i + k]);
            whole |= isTabled(base[i + k]);
        }
        const __m256d b = _mm256_loadu_pd(base + i);
        const __m256d l0 = _mm256_loadu_pd(high + i);
        __m256d ih, il, scale;
        exponential.operator()<true>(_mm256_xor_pd(l0, exponential.sign), _mm256_setzero_pd(), ih, il, scale);
        ih = _mm256_mul_pd(ih, scale);
        il = _mm256_mul_pd(il, scale);
        __m256d bh, bl;
        twoProduct(b, ih, bh, bl);
        _mm256_storeu_pd(low + i, _mm256_add_pd(_mm256_sub_pd(bh, one), _mm256_add_pd(bl, _mm256_mul_pd(b, il))));
        if (whole)
            for (int k = 0; k < 4; ++k)
                if (isTabled(base[i + k]))
                    logarithm(base[i + k], high[i + k], low[i + k]);
    }
    if (i < count)
        logarithmsPlain(base + i, high + i, low + i, count - i);
}

} // namespace tormeldrizzek

#endif
