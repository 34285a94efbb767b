// Compiled with AVX2 and FMA; called only where the processor has both.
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
typedef double Doubles __attribute__((vector_size(32)));

struct Lanes
{
    // The exact product as a pair: the fused multiply-subtract gives a*b - p without rounding,
    // the same pair Dekker's splitting gives in the plain form.
    static inline __attribute__((always_inline)) void twoProduct(Doubles a, Doubles b, Doubles& p, Doubles& e) noexcept
    {
        p = _mm256_mul_pd(a, b);
        e = _mm256_fmsub_pd(a, b, p);
    }

    // Each lane's pair by one load from the side-by-side table: this processor family's gathers
    // cost more than the four loads and the shuffles that part them.
    template <typename VU>
    static inline __attribute__((always_inline)) void lookUp(const RowPowers::Constants& c, VU jBits, Doubles& th,
                                                             Doubles& tl) noexcept
    {
        const __m256i j = bitsAs<__m256i>(jBits);
        const __m128i jLow = _mm256_castsi256_si128(j);
        const __m128i jHigh = _mm256_extracti128_si256(j, 1);
        const double* pairs = c.tablePairs;
        const __m256d lanes02 =
            _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(pairs + 2 * _mm_cvtsi128_si64(jLow))),
                                 _mm_loadu_pd(pairs + 2 * _mm_cvtsi128_si64(jHigh)), 1);
        const __m256d lanes13 =
            _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(pairs + 2 * _mm_extract_epi64(jLow, 1))),
                                 _mm_loadu_pd(pairs + 2 * _mm_extract_epi64(jHigh, 1)), 1);
        th = _mm256_unpacklo_pd(lanes02, lanes13);
        tl = _mm256_unpackhi_pd(lanes02, lanes13);
    }
};

using Exponential = VectorExponential<Doubles, Lanes>;
} // namespace

void RowPowers::sweepAvx2(const double* high, const double* low, double exponent, double* out, int count) noexcept
{
    const Exponential exponential;
    const __m256d e = _mm256_set1_pd(exponent);
    const __m256d limit = _mm256_set1_pd(rangeLimit);
    const __m256d nan = _mm256_set1_pd(std::numeric_limits<double>::quiet_NaN());

    int i = 0;
    for (; i + 4 <= count; i += 4)
    {
        // y = exponent (high + low) as a pair.
        __m256d y0h, y0l;
        Lanes::twoProduct(e, _mm256_loadu_pd(high + i), y0h, y0l);
        const __m256d ylo = _mm256_add_pd(y0l, _mm256_mul_pd(e, _mm256_loadu_pd(low + i)));
        const __m256d yh = _mm256_add_pd(y0h, ylo);
        const __m256d yl = _mm256_sub_pd(ylo, _mm256_sub_pd(yh, y0h));
        const __m256d inRange = _mm256_cmp_pd(_mm256_andnot_pd(_mm256_set1_pd(-0.0), yh), limit, _CMP_LT_OQ);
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
    const Exponential exponential;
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
        _mm256_storeu_pd(low + i, exponential.logarithmLow(b, _mm256_loadu_pd(high + i)));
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
