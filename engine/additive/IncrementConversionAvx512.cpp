// Compiled with AVX-512 (F); called only where the processor has it. No inline function of a
// header is used here: the copy compiled with these flags could be the one the linker keeps.
#include "engine/additive/IncrementConversion.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))

#include <immintrin.h>

namespace tormeldrizzek
{

namespace
{
// The zero-masked conversions with every lane kept are the plain ones (the unmasked forms trip a
// false uninitialised-value warning in some compilers' headers).
constexpr __mmask8 all = 0xFF;

__mmask8 firstLanes(int n) noexcept // 1 <= n <= 8
{
    return static_cast<__mmask8>((1u << n) - 1u);
}
} // namespace

void IncrementConversion::motionWide(const double* pending, float* out, int n, double span, double rate) noexcept
{
    const __m512d r = _mm512_set1_pd(rate);
    const __m512d cycle = _mm512_set1_pd(4294967296.0);
    const __m512d divisor = _mm512_set1_pd(span);
    // The rows past the last group of eight run in lanes loaded as zeros and never stored.
    for (int i = 0; i < n; i += 8)
    {
        const int count = n - i >= 8 ? 8 : n - i;
        const __m512d perUnit = _mm512_div_pd(_mm512_maskz_loadu_pd(firstLanes(count), pending + i), divisor);
        const __m256 converted = _mm512_maskz_cvtpd_ps(all, _mm512_div_pd(_mm512_mul_pd(perUnit, cycle), r));
        if (count == 8)
        {
            _mm256_storeu_ps(out + i, converted);
            continue;
        }
        float lanes[8];
        _mm256_storeu_ps(lanes, converted);
        for (int k = 0; k < count; ++k)
            out[i + k] = lanes[k];
    }
}

void IncrementConversion::frequenciesWide(const double* hz, std::uint32_t* out, int n, double rate,
                                          std::uint32_t (*scalar)(double cycles) noexcept) noexcept
{
    // A frequency below half the rate (0 <= cycles < 0.5) has no whole part and fits the 32-bit
    // signed conversion exactly; a group with any other lane takes the scalar rule throughout.
    const __m512d r = _mm512_set1_pd(rate);
    const __m512d cycle = _mm512_set1_pd(4294967296.0);
    const __m512d zero = _mm512_setzero_pd();
    const __m512d half = _mm512_set1_pd(0.5);
    for (int i = 0; i < n; i += 8)
    {
        const int count = n - i >= 8 ? 8 : n - i;
        const __mmask8 lanes = firstLanes(count);
        const __m512d cycles = _mm512_div_pd(_mm512_maskz_loadu_pd(lanes, hz + i), r);
        const __mmask8 plain =
            _mm512_cmp_pd_mask(cycles, zero, _CMP_GE_OQ) & _mm512_cmp_pd_mask(cycles, half, _CMP_LT_OQ);
        if ((plain & lanes) == lanes)
        {
            const __m256i whole = _mm512_maskz_cvttpd_epi32(all, _mm512_mul_pd(cycles, cycle));
            if (count == 8)
            {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), whole);
                continue;
            }
            std::uint32_t increments[8];
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(increments), whole);
            for (int k = 0; k < count; ++k)
                out[i + k] = increments[k];
            continue;
        }
        double c[8];
        _mm512_storeu_pd(c, cycles);
        for (int k = 0; k < count; ++k)
            out[i + k] = scalar(c[k]);
    }
}

} // namespace tormeldrizzek

#endif
