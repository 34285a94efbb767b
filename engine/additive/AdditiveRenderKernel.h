// The partial renderer's inner loops, written once and compiled once per instruction-set level
// (AdditiveRenderBaseline.cpp, AdditiveRenderFma.cpp, AdditiveRenderAvx2.cpp and its AVX-512 forms
// AdditiveRenderAvx512Table.cpp and AdditiveRenderAvx512Polynomial.cpp). Each including
// file defines TD_RENDER_WIDTH (floats per vector) and TD_RENDER_NAMESPACE first. Everything
// here has internal linkage so that the linker can never swap one level's copy for another's.
//
// Exactness: every lane performs the scalar reference's operations for one partial and one
// sample (FastSine::table, FastSine::polynomial, the step rules) in the same order, and
// -ffp-contract=off keeps the compiler from fusing any multiply-add. Every sample's partial sum
// is formed in slot order from 0: where lanes hold partials (moving groups), the products are
// transposed back to samples before they are added. Phases are integers, so closed forms and
// running sums over them are exact, however they are grouped. No standard-library inline function is used here (even the table comes in
// as a plain pointer), because a copy of one compiled with AVX2 must not serve the baseline.

#include "engine/additive/AdditiveRender.h"
#include "engine/additive/FastSine.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace tormeldrizzek
{
namespace TD_RENDER_NAMESPACE
{
namespace
{

// The helpers below are a few instructions each and must sit inside the sample loops; the
// compiler's size limits would otherwise call them out of line in the larger sweeps (which are
// flattened for the same reason, so that their per-sample lambdas are inlined too).
#ifndef TD_ALWAYS_INLINE
#define TD_ALWAYS_INLINE inline __attribute__((always_inline))
#endif

constexpr int W = TD_RENDER_WIDTH;
constexpr int chunk = 256; // samples per pass over the partials; the scratch stays in L1

typedef float VF __attribute__((vector_size(W * 4)));
typedef std::int32_t VI __attribute__((vector_size(W * 4)));
typedef std::uint32_t VU __attribute__((vector_size(W * 4)));
typedef float VFu __attribute__((vector_size(W * 4), aligned(4)));

TD_ALWAYS_INLINE VF load(const float* p) noexcept
{
    return *reinterpret_cast<const VFu*>(p);
}
TD_ALWAYS_INLINE void store(float* p, VF v) noexcept
{
    *reinterpret_cast<VFu*>(p) = v;
}
TD_ALWAYS_INLINE VF loadA(const float* p) noexcept
{
    return *reinterpret_cast<const VF*>(p);
}
TD_ALWAYS_INLINE void storeA(float* p, VF v) noexcept
{
    *reinterpret_cast<VF*>(p) = v;
}
TD_ALWAYS_INLINE VU loadU(const std::uint32_t* p) noexcept
{
    return *reinterpret_cast<const VU*>(p);
}
TD_ALWAYS_INLINE void storeU(std::uint32_t* p, VU v) noexcept
{
    *reinterpret_cast<VU*>(p) = v;
}

template <typename To, typename From>
TD_ALWAYS_INLINE To bitcast(From v) noexcept
{
    static_assert(sizeof(To) == sizeof(From));
    To r;
    __builtin_memcpy(&r, &v, sizeof r);
    return r;
}

TD_ALWAYS_INLINE VU splatU(std::uint32_t x) noexcept
{
    VU v{};
    return v + x;
}

TD_ALWAYS_INLINE VF splatF(float x) noexcept
{
#if defined(__AVX512F__) && TD_RENDER_WIDTH == 16
    return bitcast<VF>(_mm512_set1_ps(x));
#elif defined(__AVX__) && TD_RENDER_WIDTH == 8
    return bitcast<VF>(_mm256_set1_ps(x));
#elif defined(__SSE2__) && TD_RENDER_WIDTH == 4
    return bitcast<VF>(_mm_set1_ps(x));
#else
    VF v{};
    for (int j = 0; j < W; ++j)
        v[j] = x;
    return v;
#endif
}

TD_ALWAYS_INLINE VU lanes() noexcept
{
    VU v{};
    for (int j = 0; j < W; ++j)
        v[j] = static_cast<std::uint32_t>(j);
    return v;
}

TD_ALWAYS_INLINE VF toFloat(VU v) noexcept
{
    return __builtin_convertvector(bitcast<VI>(v), VF);
}

TD_ALWAYS_INLINE VF polynomialSine(VU ph) noexcept
{
    VF x = toFloat(ph & 0x3FFFFFFFu) * 0x1p-30f;
#if defined(__AVX512F__) && TD_RENDER_WIDTH == 16
    const __mmask16 fold = _mm512_test_epi32_mask(bitcast<__m512i>(ph), _mm512_set1_epi32(0x40000000));
    x = bitcast<VF>(_mm512_mask_sub_ps(bitcast<__m512>(x), fold, _mm512_set1_ps(1.0f), bitcast<__m512>(x)));
#elif defined(__AVX__) && TD_RENDER_WIDTH == 8
    // The blend picks by the sign bit, so the fold bit shifted there selects without a compare.
    x = bitcast<VF>(_mm256_blendv_ps(bitcast<__m256>(x), bitcast<__m256>(1.0f - x), bitcast<__m256>(ph << 1)));
#elif defined(__AVX__) && TD_RENDER_WIDTH == 4
    x = bitcast<VF>(_mm_blendv_ps(bitcast<__m128>(x), bitcast<__m128>(1.0f - x), bitcast<__m128>(ph << 1)));
#else
    const VI fold = (ph & 0x40000000u) != 0u;
    x = fold ? 1.0f - x : x;
#endif
    // Negation is a flip of the sign bit, so xor with the phase's top bit is the same as x = -x.
    x = bitcast<VF>(bitcast<VI>(x) ^ bitcast<VI>(ph & 0x80000000u));
    const VF x2 = x * x;
    return ((((-FastSine::c7) * x2 + FastSine::c5) * x2 - FastSine::c3) * x2 + FastSine::c1) * x;
}

// Fetches the (value, slope) pairs of the given table indices, one lane each.
TD_ALWAYS_INLINE void fetchPairsAt(const FastSine::Pair* table, const std::uint32_t (&idx)[W], VF& value,
                                   VF& slope) noexcept
{
    // Scalar 64-bit loads beat hardware gathers here. Each load fetches a (value, slope) pair;
    // pairs are placed so that one shuffle separates values from slopes in sample order.
    const auto* base = reinterpret_cast<const double*>(table);
#if defined(__AVX__) && TD_RENDER_WIDTH == 8
    static_assert(W == 8, "the loads below fetch eight pairs");
    const __m128d p01 = _mm_loadh_pd(_mm_load_sd(base + idx[0]), base + idx[1]);
    const __m128d p23 = _mm_loadh_pd(_mm_load_sd(base + idx[2]), base + idx[3]);
    const __m128d p45 = _mm_loadh_pd(_mm_load_sd(base + idx[4]), base + idx[5]);
    const __m128d p67 = _mm_loadh_pd(_mm_load_sd(base + idx[6]), base + idx[7]);
    // lo = pairs 0 1 | 4 5, hi = pairs 2 3 | 6 7: the even floats of (lo, hi) are v0..v7 in order.
    const __m256 lo = _mm256_castpd_ps(_mm256_insertf128_pd(_mm256_castpd128_pd256(p01), p45, 1));
    const __m256 hi = _mm256_castpd_ps(_mm256_insertf128_pd(_mm256_castpd128_pd256(p23), p67, 1));
    value = bitcast<VF>(_mm256_shuffle_ps(lo, hi, 0x88));
    slope = bitcast<VF>(_mm256_shuffle_ps(lo, hi, 0xDD));
#elif defined(__SSE2__) && TD_RENDER_WIDTH == 4
    static_assert(W == 4, "the loads below fetch four pairs");
    const __m128 p01 = _mm_castpd_ps(_mm_loadh_pd(_mm_load_sd(base + idx[0]), base + idx[1]));
    const __m128 p23 = _mm_castpd_ps(_mm_loadh_pd(_mm_load_sd(base + idx[2]), base + idx[3]));
    value = bitcast<VF>(_mm_shuffle_ps(p01, p23, 0x88));
    slope = bitcast<VF>(_mm_shuffle_ps(p01, p23, 0xDD));
#else
    (void) base;
    for (int j = 0; j < W; ++j)
    {
        value[j] = table[idx[j]].value;
        slope[j] = table[idx[j]].slope;
    }
#endif
}

#if defined(__AVX512VL__) && TD_RENDER_WIDTH == 8
// The same fetch with AVX-512: each pair lands in its lane by a masked broadcast load, which the
// processor completes with a blend, and one two-source permute per result separates values from
// slopes: two shuffles for eight lanes instead of eight. The moving sweeps measured 5-6% faster
// with it; the still sweep measured slightly slower and keeps the shuffles.
TD_ALWAYS_INLINE void fetchPairsBlended(const FastSine::Pair* table, const std::uint32_t (&idx)[W], VF& value,
                                        VF& slope) noexcept
{
    const auto* base = reinterpret_cast<const double*>(table);
    __m256d lo = _mm256_setzero_pd();
    __m256d hi = _mm256_setzero_pd();
    for (int j = 0; j < 4; ++j)
    {
        lo = _mm256_mask_broadcastsd_pd(lo, static_cast<__mmask8>(1u << j), _mm_load_sd(base + idx[j]));
        hi = _mm256_mask_broadcastsd_pd(hi, static_cast<__mmask8>(1u << j), _mm_load_sd(base + idx[j + 4]));
    }
    const __m256i even = _mm256_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14);
    const __m256i odd = _mm256_setr_epi32(1, 3, 5, 7, 9, 11, 13, 15);
    value = bitcast<VF>(_mm256_permutex2var_ps(_mm256_castpd_ps(lo), even, _mm256_castpd_ps(hi)));
    slope = bitcast<VF>(_mm256_permutex2var_ps(_mm256_castpd_ps(lo), odd, _mm256_castpd_ps(hi)));
}
#endif

// The pairs for the lanes' phases. With AVX the phases are taken out of the vector two at a time
// and the indices split off with scalar shifts, which spares the vector units a shift. The
// compiler extracts them from the register; through memory (as SSE2 alone would have it, lacking
// the 64-bit extract) loads narrower than the store before them wait for it to complete, which
// made that level several times slower, so there each lane is shifted and read on its own.
TD_ALWAYS_INLINE void fetchPairs(const FastSine::Pair* table, VU ph, VF& value, VF& slope) noexcept
{
    std::uint32_t idx[W];
#if defined(__AVX__)
    // The even lane is the low half of each 64-bit pair (x86 is little-endian).
    alignas(32) std::uint64_t twoPhases[W / 2];
    __builtin_memcpy(twoPhases, &ph, sizeof ph);
    for (int j = 0; j < W / 2; ++j)
    {
        idx[2 * j] = static_cast<std::uint32_t>(twoPhases[j]) >> 20;
        idx[2 * j + 1] = static_cast<std::uint32_t>(twoPhases[j] >> 52);
    }
#else
    for (int j = 0; j < W; ++j)
        idx[j] = ph[j] >> 20;
#endif
#if defined(__AVX512VL__) && TD_RENDER_WIDTH == 8
    fetchPairsBlended(table, idx, value, slope);
#else
    fetchPairsAt(table, idx, value, slope);
#endif
}

// The same fetch for lanes whose phases are p, p + inc, p + 2 inc, ... (a partial that holds its
// increment): the indices come from scalar adds and shifts, which leaves the vector units free
// and saves the trip of the phases through memory.
TD_ALWAYS_INLINE void fetchPairsStepped(const FastSine::Pair* table, std::uint32_t p, std::uint32_t inc, VF& value,
                                        VF& slope) noexcept
{
    std::uint32_t idx[W];
    for (int j = 0; j < W; ++j)
    {
        idx[j] = p >> 20;
        p += inc;
    }
    fetchPairsAt(table, idx, value, slope);
}

TD_ALWAYS_INLINE VF tableSineStepped(const FastSine::Pair* table, VU ph, std::uint32_t p, std::uint32_t inc) noexcept
{
    const VF f = toFloat(ph & 0xFFFFFu); // the slopes carry the 2^-20
    VF value, slope;
    fetchPairsStepped(table, p, inc, value, slope);
    return value + slope * f;
}

TD_ALWAYS_INLINE VF tableSine(const FastSine::Pair* table, VU ph) noexcept
{
    const VF f = toFloat(ph & 0xFFFFFu); // the slopes carry the 2^-20
    VF value, slope;
    fetchPairs(table, ph, value, slope);
    return value + slope * f;
}

template <bool Table>
TD_ALWAYS_INLINE VF sine(const FastSine::Pair* table, VU ph) noexcept
{
    if constexpr (Table)
        return tableSine(table, ph);
    else
        return polynomialSine(ph);
}

// Low 32 bits of the 64-bit truncation of x, saturated where the conversion would be undefined
// (out of range or not a number gives the nearest end, or 0).
inline std::uint32_t truncatedLow32(float x) noexcept
{
    if (!(x == x))
        return 0;
    if (x >= 9223372036854775808.0f)
        return 0xFFFFFFFFu;
    if (x < -9223372036854775808.0f)
        return 0;
    return static_cast<std::uint32_t>(static_cast<std::int64_t>(x));
}

// Unsigned 32-bit to float, rounded once: both halves convert exactly and the sum rounds.
TD_ALWAYS_INLINE VF unsignedToFloat(VU s) noexcept
{
    return toFloat(s >> 16) * 65536.0f + toFloat(s & 0xFFFFu);
}

// The motion in phase units as a signed 32-bit step: truncated, saturated at both ends, 0 for NaN.
inline std::int32_t saturatedMotion(float m) noexcept
{
    if (!(m == m))
        return 0;
    if (m >= 2147483648.0f)
        return 0x7FFFFFFF;
    if (m <= -2147483648.0f)
        return static_cast<std::int32_t>(0x80000000u);
    return static_cast<std::int32_t>(m);
}

#if defined(__SSE2__)
// The processor's truncating conversion gives 0x80000000 for every input it cannot represent, so
// lanes holding that value are the only ones that may need the scalar rule.
TD_ALWAYS_INLINE VI truncatedOrMarker(VF x) noexcept
{
#if defined(__AVX512F__) && TD_RENDER_WIDTH == 16
    return bitcast<VI>(_mm512_cvttps_epi32(bitcast<__m512>(x)));
#elif defined(__AVX__) && TD_RENDER_WIDTH == 8
    return bitcast<VI>(_mm256_cvttps_epi32(bitcast<__m256>(x)));
#else
    return bitcast<VI>(_mm_cvttps_epi32(bitcast<__m128>(x)));
#endif
}

TD_ALWAYS_INLINE bool anyMarker(VI v) noexcept
{
#if defined(__AVX512F__) && TD_RENDER_WIDTH == 16
    return _mm512_cmpeq_epi32_mask(bitcast<__m512i>(v), _mm512_set1_epi32(static_cast<int>(0x80000000u))) != 0;
#elif defined(__AVX__) && TD_RENDER_WIDTH == 8
    const VI marked = v == static_cast<std::int32_t>(0x80000000u);
    return _mm256_movemask_ps(bitcast<__m256>(marked)) != 0;
#else
    const VI marked = v == static_cast<std::int32_t>(0x80000000u);
    return _mm_movemask_ps(bitcast<__m128>(marked)) != 0;
#endif
}

TD_ALWAYS_INLINE VI motionSteps(VF m) noexcept
{
    VI r = truncatedOrMarker(m);
    if (anyMarker(r))
        for (int j = 0; j < W; ++j)
            r[j] = saturatedMotion(m[j]);
    return r;
}

// Low 32 bits of the truncation of x. Above 2^31 the conversion takes x - 2^32, which is exact
// below 3 * 2^31 (Sterbenz up to 2^32, and a multiple of x's own spacing beyond) and has the same
// low 32 bits; everything else it cannot represent comes out as the marker and takes the scalar rule.
TD_ALWAYS_INLINE VU scaledSteps(VF x) noexcept
{
    const VI big = x >= 2147483648.0f;
    const VF y = x - bitcast<VF>(big & bitcast<VI>(splatF(4294967296.0f)));
    VI r = truncatedOrMarker(y);
    if (anyMarker(r))
        for (int j = 0; j < W; ++j)
            r[j] = static_cast<std::int32_t>(truncatedLow32(x[j]));
    return bitcast<VU>(r);
}

#else
TD_ALWAYS_INLINE VI motionSteps(VF m) noexcept
{
    const VI high = m >= 2147483648.0f;
    const VI low = m <= -2147483648.0f;
    const VI nan = m != m;
    const VF safe = (high | low | nan) ? 0.0f : m;
    VI mi = __builtin_convertvector(safe, VI);
    mi = high ? 0x7FFFFFFF : mi;
    mi = low ? static_cast<std::int32_t>(0x80000000u) : mi;
    return mi;
}

TD_ALWAYS_INLINE VU scaledSteps(VF x) noexcept
{
    const VI big = x >= 2147483648.0f;
    const VI ok = (x >= -2147483648.0f) & (x < 4294967296.0f);
    VF y = big ? x - 2147483648.0f : x;
    y = ok ? y : 0.0f;
    VU r = bitcast<VU>(__builtin_convertvector(y, VI)) + (bitcast<VU>(big) & 0x80000000u);
    for (int j = 0; j < W; ++j)
        if (ok[j] == 0)
            r[j] = truncatedLow32(x[j]);
    return r;
}

#endif

// W moving partials side by side, one in each lane, one sample at a time: the phases advance by
// a plain vector add, so no running sum across lanes is needed. The products are then turned
// back to one vector of samples per partial and added in slot order, the same sums as elsewhere.
TD_ALWAYS_INLINE void transposeSquare(VF (&v)[W]) noexcept
{
#if defined(__AVX512F__) && TD_RENDER_WIDTH == 16
    __m512 r[16], t[16];
    for (int j = 0; j < 16; ++j)
        r[j] = bitcast<__m512>(v[j]);
    for (int j = 0; j < 16; j += 2)
    {
        t[j] = _mm512_unpacklo_ps(r[j], r[j + 1]);
        t[j + 1] = _mm512_unpackhi_ps(r[j], r[j + 1]);
    }
    // r[4i + j], block b: column 4b + j of rows 4i..4i+3
    for (int j = 0; j < 16; j += 4)
    {
        r[j] = _mm512_shuffle_ps(t[j], t[j + 2], 0x44);
        r[j + 1] = _mm512_shuffle_ps(t[j], t[j + 2], 0xEE);
        r[j + 2] = _mm512_shuffle_ps(t[j + 1], t[j + 3], 0x44);
        r[j + 3] = _mm512_shuffle_ps(t[j + 1], t[j + 3], 0xEE);
    }
    // For each j the four registers r[j], r[4 + j], r[8 + j], r[12 + j] swap 128-bit blocks.
    for (int j = 0; j < 4; ++j)
    {
        const __m512 e = _mm512_shuffle_f32x4(r[j], r[4 + j], 0x44);
        const __m512 f = _mm512_shuffle_f32x4(r[j], r[4 + j], 0xEE);
        const __m512 g = _mm512_shuffle_f32x4(r[8 + j], r[12 + j], 0x44);
        const __m512 h = _mm512_shuffle_f32x4(r[8 + j], r[12 + j], 0xEE);
        v[j] = bitcast<VF>(_mm512_shuffle_f32x4(e, g, 0x88));
        v[4 + j] = bitcast<VF>(_mm512_shuffle_f32x4(e, g, 0xDD));
        v[8 + j] = bitcast<VF>(_mm512_shuffle_f32x4(f, h, 0x88));
        v[12 + j] = bitcast<VF>(_mm512_shuffle_f32x4(f, h, 0xDD));
    }
#elif defined(__AVX__) && TD_RENDER_WIDTH == 8
    __m256 r[8], t[8];
    for (int j = 0; j < 8; ++j)
        r[j] = bitcast<__m256>(v[j]);
    for (int j = 0; j < 8; j += 2)
    {
        t[j] = _mm256_unpacklo_ps(r[j], r[j + 1]);
        t[j + 1] = _mm256_unpackhi_ps(r[j], r[j + 1]);
    }
    for (int j = 0; j < 8; j += 4)
    {
        r[j] = _mm256_shuffle_ps(t[j], t[j + 2], 0x44);
        r[j + 1] = _mm256_shuffle_ps(t[j], t[j + 2], 0xEE);
        r[j + 2] = _mm256_shuffle_ps(t[j + 1], t[j + 3], 0x44);
        r[j + 3] = _mm256_shuffle_ps(t[j + 1], t[j + 3], 0xEE);
    }
    for (int j = 0; j < 4; ++j)
    {
        v[j] = bitcast<VF>(_mm256_permute2f128_ps(r[j], r[j + 4], 0x20));
        v[j + 4] = bitcast<VF>(_mm256_permute2f128_ps(r[j], r[j + 4], 0x31));
    }
#elif defined(__SSE2__) && TD_RENDER_WIDTH == 4
    __m128 r0 = bitcast<__m128>(v[0]), r1 = bitcast<__m128>(v[1]), r2 = bitcast<__m128>(v[2]),
           r3 = bitcast<__m128>(v[3]);
    _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
    v[0] = bitcast<VF>(r0), v[1] = bitcast<VF>(r1), v[2] = bitcast<VF>(r2), v[3] = bitcast<VF>(r3);
#else
    for (int a = 0; a < W; ++a)
        for (int b = a + 1; b < W; ++b)
        {
            const float x = v[a][b];
            v[a][b] = v[b][a];
            v[b][a] = x;
        }
#endif
}

// Largest magnitude in x[0..len), NaN if any entry is NaN.
inline float largestMagnitude(const float* x, int len) noexcept
{
    float m = 0.0f;
    for (int t = 0; t < len; ++t)
    {
        const float v = x[t] < 0.0f ? -x[t] : x[t];
        m = v > m || v != v ? v : m; // a NaN, once taken, is never replaced
    }
    return m;
}

inline float magnitude(float x) noexcept
{
    return x < 0.0f ? -x : x;
}

// The largest magnitudes of the motion inputs and of the frequency scale over one pass.
struct PassBounds
{
    float a = 0.0f;
    float b = 0.0f;
    float scale = 0.0f;
};

// True when no step of these W partials in this pass can leave the range where one hardware
// truncation is the whole rule: every motion product and scaled step below 2^31 in magnitude, and
// every step before scaling in [0, 2^31) so that it converts as a signed integer. Rounding is
// monotonic, so the bounds formed with the same float operations from the largest magnitudes
// bound every value the lanes can form; NaN or infinity anywhere fails the test. Unscaled (the
// parts a scale leaves, Scale 2) widens the bound by its magnitude before and after the product.
template <int Kind, int Scale>
inline bool stepsProvablyInRange(const PassBounds& bounds, int len, const std::uint32_t* increment,
                                 const std::int32_t* incrementStep, const float* perA, const float* perB,
                                 const float* unscaled) noexcept
{
    for (int j = 0; j < W; ++j)
    {
        float motion = 0.0f;
        if constexpr (Kind >= 1)
            motion = bounds.a * magnitude(perA[j]);
        if constexpr (Kind == 2)
            motion = motion + bounds.b * magnitude(perB[j]);
        if (!(motion < 2147483648.0f))
            return false;
        if constexpr (Scale)
        {
            // The increments of a ramp lie between the first and the last of the pass.
            const std::int64_t first = increment[j];
            const std::int64_t last =
                incrementStep != nullptr ? first + static_cast<std::int64_t>(len - 1) * incrementStep[j] : first;
            const auto reach = static_cast<std::int64_t>(motion);
            const std::int64_t low = (first < last ? first : last) - reach;
            const std::int64_t high = (first < last ? last : first) + reach;
            if (low < 0 || high >= 2147483648LL)
                return false;
            const float held = Scale == 2 ? magnitude(unscaled[j]) : 0.0f;
            if (!((static_cast<float>(high) + held) * bounds.scale + held < 2147483648.0f))
                return false;
        }
    }
    return true;
}

// Truncation of values known to lie strictly inside the signed 32-bit range.
TD_ALWAYS_INLINE VI truncatedInRange(VF x) noexcept
{
#if defined(__SSE2__)
    return truncatedOrMarker(x);
#else
    return __builtin_convertvector(x, VI);
#endif
}

// Checked says whether any lane may step out of range in this pass (see stepsProvablyInRange);
// without it the steps take one conversion each and no scalar rule. Scale 0 has no frequency
// scale, 1 scales the whole step, 2 all of it but each partial's unscaled part (a partial spaced
// in Hz from the fundamental follows the pitch by the fundamental's Hz, not in proportion).
template <bool Table, int Kind, int Scale, bool IncRamp, bool AmpRamp, bool Checked>
__attribute__((flatten)) inline void sweepAcross(const FastSine::Pair* table, float* acc, float* rows, int len,
                                                 int lenV, std::uint32_t* phase, std::uint32_t* increment,
                                                 float* amplitude, const std::int32_t* incrementStep,
                                                 const float* amplitudeStep, const float* perA, const float* perB,
                                                 const float* ma, const float* mb, const float* fs,
                                                 const float* unscaled, int live = W) noexcept
{
    constexpr bool constantStep = !IncRamp && Kind == 0;
    VU ph = loadU(phase);
    VU inc = loadU(increment);
    const VU incAdvance = IncRamp ? loadU(reinterpret_cast<const std::uint32_t*>(incrementStep)) : VU{};
    VF amp = load(amplitude);
    const VF ampAdvance = AmpRamp ? load(amplitudeStep) : VF{};
    const VF coefA = Kind >= 1 ? load(perA) : VF{};
    const VF coefB = Kind == 2 ? load(perB) : VF{};
    const VF held = Scale == 2 ? load(unscaled) : VF{};
    VF constantFloat = Scale && constantStep ? unsignedToFloat(inc) : VF{};
    if constexpr (Scale == 2 && constantStep)
        constantFloat = constantFloat - held;

    // The product of sample t and the step to the next, in every lane.
    auto sample = [&](int t) noexcept -> VF {
        VU step = inc;
        if constexpr (Kind >= 1)
        {
            VF m = splatF(ma[t]) * coefA;
            if constexpr (Kind == 2)
                m = m + splatF(mb[t]) * coefB;
            step += bitcast<VU>(Checked ? motionSteps(m) : truncatedInRange(m));
        }
        if constexpr (Scale)
        {
            VF scaled = constantStep ? constantFloat : (Checked ? unsignedToFloat(step) : toFloat(step));
            if constexpr (Scale == 2 && !constantStep)
                scaled = scaled - held;
            scaled = scaled * splatF(fs[t]);
            if constexpr (Scale == 2)
                scaled = scaled + held;
            if constexpr (Checked)
                step = scaledSteps(scaled);
            else
                step = bitcast<VU>(truncatedInRange(scaled));
        }
        const VF y = sine<Table>(table, ph) * amp;
        ph += step;
        if constexpr (IncRamp)
            inc += incAdvance;
        if constexpr (AmpRamp)
            amp += ampAdvance;
        return y;
    };

    // The products go to memory one sample at a time and are turned and summed in a second
    // loop: the sines of every sample are then independent of one another, and the shuffles
    // no longer wait behind them.
    for (int t = 0; t < len; ++t)
        storeA(rows + t * W, sample(t));
    for (int t = len; t < lenV; ++t)
        storeA(rows + t * W, VF{});
    for (int t = 0; t < lenV; t += W)
    {
        VF y[W];
#pragma GCC unroll 8
        for (int u = 0; u < W; ++u)
            y[u] = loadA(rows + (t + u) * W);
        transposeSquare(y);
        VF s = loadA(acc + t);
        if (live == W)
        {
#pragma GCC unroll 8
            for (int p = 0; p < W; ++p)
                s = s + y[p];
        }
        else
            for (int p = 0; p < live; ++p)
                s = s + y[p];
        storeA(acc + t, s);
    }
    storeU(phase, ph);
    storeU(increment, inc);
    store(amplitude, amp);
}

template <bool Table, int Kind, int Scale, bool IncRamp, bool AmpRamp>
inline void movingPass(const AdditiveRenderJob& job, const PassBounds& bounds, float* acc, float* rows, int len,
                       int lenV, const float* ma, const float* mb, const float* perA, const float* perB,
                       const float* fs) noexcept
{
    const FastSine::Pair* table = job.tablePairs;
    const std::int32_t* incStep = job.incrementStep;
    const float* ampStep = job.amplitudeStep;
    const float* unscaled = Scale == 2 ? job.incrementUnscaled : nullptr;
    auto offset = [](auto* p, int i) noexcept { return p != nullptr ? p + i : p; };
    int i = 0;
    for (; i + W <= job.count; i += W)
    {
        constexpr bool neverChecked = Kind == 0 && !Scale;
        if (neverChecked
            || stepsProvablyInRange<Kind, Scale>(bounds, len, job.increment + i, offset(incStep, i), offset(perA, i),
                                                 offset(perB, i), offset(unscaled, i)))
            sweepAcross<Table, Kind, Scale, IncRamp, AmpRamp, false>(
                table, acc, rows, len, lenV, job.phase + i, job.increment + i, job.amplitude + i, offset(incStep, i),
                offset(ampStep, i), offset(perA, i), offset(perB, i), ma, mb, fs, offset(unscaled, i));
        else if constexpr (!neverChecked)
            sweepAcross<Table, Kind, Scale, IncRamp, AmpRamp, true>(
                table, acc, rows, len, lenV, job.phase + i, job.increment + i, job.amplitude + i, offset(incStep, i),
                offset(ampStep, i), offset(perA, i), offset(perB, i), ma, mb, fs, offset(unscaled, i));
    }
    const int left = job.count - i;
    if (left == 0)
        return;
    // The last partials, fewer than W, run as one group whose spare lanes hold silent partials
    // that never move (every coefficient 0); only the live lanes reach the sums and the state.
    alignas(64) std::uint32_t ph[W] = {}, inc[W] = {};
    alignas(64) std::int32_t incStepLeft[W] = {};
    alignas(64) float amp[W] = {}, ampStepLeft[W] = {}, a[W] = {}, b[W] = {}, heldLeft[W] = {};
    for (int j = 0; j < left; ++j)
    {
        ph[j] = job.phase[i + j];
        inc[j] = job.increment[i + j];
        amp[j] = job.amplitude[i + j];
        if (incStep != nullptr)
            incStepLeft[j] = incStep[i + j];
        if (ampStep != nullptr)
            ampStepLeft[j] = ampStep[i + j];
        if (perA != nullptr)
            a[j] = perA[i + j];
        if (perB != nullptr)
            b[j] = perB[i + j];
        if (unscaled != nullptr)
            heldLeft[j] = unscaled[i + j];
    }
    constexpr bool neverChecked = Kind == 0 && !Scale;
    if (neverChecked || stepsProvablyInRange<Kind, Scale>(bounds, len, inc, incStepLeft, a, b, heldLeft))
        sweepAcross<Table, Kind, Scale, IncRamp, AmpRamp, false>(table, acc, rows, len, lenV, ph, inc, amp, incStepLeft,
                                                                 ampStepLeft, a, b, ma, mb, fs, heldLeft, left);
    else if constexpr (!neverChecked)
        sweepAcross<Table, Kind, Scale, IncRamp, AmpRamp, true>(table, acc, rows, len, lenV, ph, inc, amp, incStepLeft,
                                                                ampStepLeft, a, b, ma, mb, fs, heldLeft, left);
    for (int j = 0; j < left; ++j)
    {
        job.phase[i + j] = ph[j];
        job.increment[i + j] = inc[j];
        job.amplitude[i + j] = amp[j];
    }
}

// Still partials, P at a time so that the running sums are loaded and stored once per P.
template <bool Table, int P>
inline void sweepPlain(const FastSine::Pair* table, float* acc, int len, int lenV, std::uint32_t* phase,
                       const std::uint32_t* increment, const float* amplitude) noexcept
{
    VU ph[P], step[P];
    VF amp[P];
    const VU lane = lanes();
    for (int p = 0; p < P; ++p)
    {
        ph[p] = splatU(phase[p]) + lane * increment[p];
        step[p] = splatU(increment[p] * static_cast<std::uint32_t>(W));
        amp[p] = splatF(amplitude[p]);
    }
    std::uint32_t scalarPhase[P], scalarStep[P];
    for (int p = 0; p < P; ++p)
        scalarPhase[p] = phase[p], scalarStep[p] = increment[p];
    for (int t = 0; t < lenV; t += W)
    {
        VF s = loadA(acc + t);
        for (int p = 0; p < P; ++p)
        {
            if constexpr (Table)
            {
                s = s + tableSineStepped(table, ph[p], scalarPhase[p], scalarStep[p]) * amp[p];
                scalarPhase[p] += scalarStep[p] * static_cast<std::uint32_t>(W);
            }
            else
                s = s + polynomialSine(ph[p]) * amp[p];
            ph[p] += step[p];
        }
        storeA(acc + t, s);
    }
    for (int p = 0; p < P; ++p)
        phase[p] += static_cast<std::uint32_t>(len) * increment[p];
}

template <bool Table, int Kind, int Scale>
inline void movingDispatch(const AdditiveRenderJob& job, const PassBounds& bounds, float* acc, float* rows, int len,
                           int lenV, const float* ma, const float* mb, const float* perA, const float* perB,
                           const float* fs) noexcept
{
    const bool incRamp = job.incrementStep != nullptr;
    const bool ampRamp = job.amplitudeStep != nullptr;
    if (incRamp && ampRamp)
        movingPass<Table, Kind, Scale, true, true>(job, bounds, acc, rows, len, lenV, ma, mb, perA, perB, fs);
    else if (incRamp)
        movingPass<Table, Kind, Scale, true, false>(job, bounds, acc, rows, len, lenV, ma, mb, perA, perB, fs);
    else if (ampRamp)
        movingPass<Table, Kind, Scale, false, true>(job, bounds, acc, rows, len, lenV, ma, mb, perA, perB, fs);
    else
        movingPass<Table, Kind, Scale, false, false>(job, bounds, acc, rows, len, lenV, ma, mb, perA, perB, fs);
}

template <bool Table>
inline void movingDispatch(const AdditiveRenderJob& job, int kind, int scale, const PassBounds& bounds, float* acc,
                           float* rows, int len, int lenV, const float* ma, const float* mb, const float* perA,
                           const float* perB, const float* fs) noexcept
{
    // Kind 0 has no motion input, 1 one (ma, perA), 2 stretch (ma, perA) and conform (mb, perB);
    // scale as sweepAcross takes it.
    switch (kind * 3 + scale)
    {
        case 0:
            movingDispatch<Table, 0, 0>(job, bounds, acc, rows, len, lenV, ma, mb, perA, perB, fs);
            break;
        case 1:
            movingDispatch<Table, 0, 1>(job, bounds, acc, rows, len, lenV, ma, mb, perA, perB, fs);
            break;
        case 2:
            movingDispatch<Table, 0, 2>(job, bounds, acc, rows, len, lenV, ma, mb, perA, perB, fs);
            break;
        case 3:
            movingDispatch<Table, 1, 0>(job, bounds, acc, rows, len, lenV, ma, mb, perA, perB, fs);
            break;
        case 4:
            movingDispatch<Table, 1, 1>(job, bounds, acc, rows, len, lenV, ma, mb, perA, perB, fs);
            break;
        case 5:
            movingDispatch<Table, 1, 2>(job, bounds, acc, rows, len, lenV, ma, mb, perA, perB, fs);
            break;
        case 6:
            movingDispatch<Table, 2, 0>(job, bounds, acc, rows, len, lenV, ma, mb, perA, perB, fs);
            break;
        case 7:
            movingDispatch<Table, 2, 1>(job, bounds, acc, rows, len, lenV, ma, mb, perA, perB, fs);
            break;
        default:
            movingDispatch<Table, 2, 2>(job, bounds, acc, rows, len, lenV, ma, mb, perA, perB, fs);
            break;
    }
}

template <bool Table>
void render(const AdditiveRenderJob& job) noexcept
{
    alignas(64) float acc[chunk];
    alignas(64) float rows[chunk * W]; // products of W moving partials, one row per sample
    alignas(64) float sm[chunk];
    alignas(64) float cm[chunk];
    alignas(64) float fs[chunk];

    const bool incRamp = job.incrementStep != nullptr;
    const bool ampRamp = job.amplitudeStep != nullptr;
    const bool modulated =
        job.stretchMotion != nullptr || job.conformMotion != nullptr || job.frequencyScale != nullptr;
    const bool still = !incRamp && !ampRamp && !modulated;
    const FastSine::Pair* table = job.tablePairs;

    for (int c0 = 0; c0 < job.numSamples; c0 += chunk)
    {
        const int len = job.numSamples - c0 < chunk ? job.numSamples - c0 : chunk;
        const int lenV = (len + W - 1) / W * W;
        for (int t = 0; t < lenV; ++t)
            acc[t] = 0.0f;

        // Motion inputs are copied and padded so that whole vectors never read past the block.
        const float* smc = nullptr;
        const float* cmc = nullptr;
        const float* fsc = nullptr;
        if (modulated)
        {
            auto copyPadded = [len, lenV, c0](const float* src, float* dst) noexcept -> const float* {
                if (src == nullptr)
                    return nullptr;
                for (int t = 0; t < len; ++t)
                    dst[t] = src[c0 + t];
                for (int t = len; t < lenV; ++t)
                    dst[t] = 0.0f;
                return dst;
            };
            smc = copyPadded(job.stretchMotion, sm);
            cmc = copyPadded(job.conformMotion, cm);
            fsc = copyPadded(job.frequencyScale, fs);
        }

        if (still)
        {
            // The table form keeps a scalar phase and increment per partial besides the vectors,
            // so it runs fewer partials at once to stay within the registers.
            constexpr int group = Table ? 3 : 4;
            int i = 0;
            for (; i + group <= job.count; i += group)
                sweepPlain<Table, group>(table, acc, len, lenV, job.phase + i, job.increment + i, job.amplitude + i);
            for (; i < job.count; ++i)
                sweepPlain<Table, 1>(table, acc, len, lenV, job.phase + i, job.increment + i, job.amplitude + i);
        }
        else
        {
            // Stretch and conform alone each take the single-input form.
            const float* ma = smc != nullptr ? smc : cmc;
            const float* perA = smc != nullptr ? job.incrementPerStretch : job.incrementPerConform;
            const bool both = smc != nullptr && cmc != nullptr;
            const int kind = both ? 2 : (ma != nullptr ? 1 : 0);
            PassBounds bounds;
            bounds.a = ma != nullptr ? largestMagnitude(ma, len) : 0.0f;
            bounds.b = both ? largestMagnitude(cmc, len) : 0.0f;
            bounds.scale = fsc != nullptr ? largestMagnitude(fsc, len) : 0.0f;
            const int scale = fsc == nullptr ? 0 : (job.incrementUnscaled != nullptr ? 2 : 1);
            movingDispatch<Table>(job, kind, scale, bounds, acc, rows, len, lenV, ma, cmc, perA,
                                  job.incrementPerConform, fsc);
        }

        float* out = job.out + c0;
        const int lenW = len / W * W;
        for (int t = 0; t < lenW; t += W)
            store(out + t, load(out + t) + loadA(acc + t) * job.gain);
        for (int t = lenW; t < len; ++t)
            out[t] += acc[t] * job.gain;
    }
}

} // namespace

inline bool renders(const AdditiveRenderJob& job) noexcept
{
    return job.out != nullptr && job.count > 0 && job.numSamples > 0 && job.tablePairs != nullptr;
}

// A form that serves one generator only defines TD_RENDER_TABLE_ONLY or TD_RENDER_POLYNOMIAL_ONLY
// and has that generator's entry; the other generator's loops are then never compiled for it.
#if defined(TD_RENDER_TABLE_ONLY)
void renderTable(const AdditiveRenderJob& job) noexcept
{
    if (renders(job))
        render<true>(job);
}
#elif defined(TD_RENDER_POLYNOMIAL_ONLY)
void renderPolynomial(const AdditiveRenderJob& job) noexcept
{
    if (renders(job))
        render<false>(job);
}
#else
void renderLevel(const AdditiveRenderJob& job, bool tableSine) noexcept
{
    if (!renders(job))
        return;
    if (tableSine)
        render<true>(job);
    else
        render<false>(job);
}
#endif

} // namespace TD_RENDER_NAMESPACE
} // namespace tormeldrizzek
