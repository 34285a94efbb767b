// The partial renderer's inner loops, written once and compiled once per instruction-set level
// (AdditiveRenderBaseline.cpp, AdditiveRenderFma.cpp, AdditiveRenderAvx2.cpp). Each including
// file defines TD_RENDER_WIDTH (floats per vector) and TD_RENDER_NAMESPACE first. Everything
// here has internal linkage so that the linker can never swap one level's copy for another's.
//
// Exactness: the vectors run across samples, never across partials, so every sample's partial
// sum is still formed in slot order from 0; each lane performs the scalar reference's operations
// (FastSine::table, FastSine::polynomial) in the same order, and -ffp-contract=off keeps the
// compiler from fusing any multiply-add. Phases are integers, so closed forms and prefix sums
// over them are exact. No standard-library inline function is used here (even the table comes in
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

constexpr int W = TD_RENDER_WIDTH;
constexpr int chunk = 256; // samples per pass over the partials; the scratch stays in L1

typedef float VF __attribute__((vector_size(W * 4)));
typedef std::int32_t VI __attribute__((vector_size(W * 4)));
typedef std::uint32_t VU __attribute__((vector_size(W * 4)));
typedef float VFu __attribute__((vector_size(W * 4), aligned(4)));

inline VF load(const float* p) noexcept { return *reinterpret_cast<const VFu*>(p); }
inline void store(float* p, VF v) noexcept { *reinterpret_cast<VFu*>(p) = v; }
inline VF loadA(const float* p) noexcept { return *reinterpret_cast<const VF*>(p); }
inline void storeA(float* p, VF v) noexcept { *reinterpret_cast<VF*>(p) = v; }
inline VU loadU(const std::uint32_t* p) noexcept { return *reinterpret_cast<const VU*>(p); }
inline void storeU(std::uint32_t* p, VU v) noexcept { *reinterpret_cast<VU*>(p) = v; }

template <typename To, typename From>
inline To bitcast(From v) noexcept
{
    static_assert(sizeof(To) == sizeof(From));
    To r;
    __builtin_memcpy(&r, &v, sizeof r);
    return r;
}

inline VU splatU(std::uint32_t x) noexcept
{
    VU v {};
    return v + x;
}

inline VF splatF(float x) noexcept
{
    VF v {};
    for (int j = 0; j < W; ++j)
        v[j] = x;
    return v;
}

inline VU lanes() noexcept
{
    VU v {};
    for (int j = 0; j < W; ++j)
        v[j] = static_cast<std::uint32_t>(j);
    return v;
}

inline VF toFloat(VU v) noexcept { return __builtin_convertvector(bitcast<VI>(v), VF); }

inline VF polynomialSine(VU ph) noexcept
{
    VF x = toFloat(ph & 0x3FFFFFFFu) * 0x1p-30f;
    const VI fold = (ph & 0x40000000u) != 0u;
    x = fold ? 1.0f - x : x;
    // Negation is a flip of the sign bit, so xor with the phase's top bit is the same as x = -x.
    x = bitcast<VF>(bitcast<VI>(x) ^ bitcast<VI>(ph & 0x80000000u));
    const VF x2 = x * x;
    return ((((-FastSine::c7) * x2 + FastSine::c5) * x2 - FastSine::c3) * x2 + FastSine::c1) * x;
}

inline void fetchPairs(const FastSine::Pair* table, VU k, VF& value, VF& slope) noexcept
{
    // Scalar 64-bit loads beat hardware gathers here. Each load fetches a (value, slope) pair;
    // pairs are placed so that one shuffle separates values from slopes in sample order.
    alignas(32) std::uint32_t idx[W];
    storeU(idx, k);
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

inline VF tableSine(const FastSine::Pair* table, VU ph) noexcept
{
    const VF f = toFloat(ph & 0xFFFFFu) * 0x1p-20f;
    VF value, slope;
    fetchPairs(table, ph >> 20, value, slope);
    return value + slope * f;
}

template <bool Table>
inline VF sine(const FastSine::Pair* table, VU ph) noexcept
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
inline VF unsignedToFloat(VU s) noexcept
{
    return toFloat(s >> 16) * 65536.0f + toFloat(s & 0xFFFFu);
}

// The modulated phase steps of one partial over one chunk (see the engine's render rules).
inline void modulatedSteps(std::uint32_t* steps, int lenV, std::uint32_t inc0, std::uint32_t incStep, bool incRamp,
                           float perStretch, float perConform, const float* sm, const float* cm, const float* fs) noexcept
{
    const VU lane = lanes();
    for (int t = 0; t < lenV; t += W)
    {
        VU inc = incRamp ? splatU(inc0) + (lane + static_cast<std::uint32_t>(t)) * incStep : splatU(inc0);
        if (sm != nullptr || cm != nullptr)
        {
            VF m;
            if (sm != nullptr && cm != nullptr)
                m = loadA(sm + t) * perStretch + loadA(cm + t) * perConform;
            else if (sm != nullptr)
                m = loadA(sm + t) * perStretch;
            else
                m = loadA(cm + t) * perConform;
            const VI high = m >= 2147483648.0f;
            const VI low = m <= -2147483648.0f;
            const VI nan = m != m;
            const VF safe = (high | low | nan) ? 0.0f : m;
            VI mi = __builtin_convertvector(safe, VI);
            mi = high ? 0x7FFFFFFF : mi;
            mi = low ? static_cast<std::int32_t>(0x80000000u) : mi;
            inc += bitcast<VU>(mi);
        }
        if (fs != nullptr)
        {
            const VF x = unsignedToFloat(inc) * loadA(fs + t);
            const VI big = x >= 2147483648.0f;
            const VI ok = (x >= -2147483648.0f) & (x < 4294967296.0f);
            VF y = big ? x - 2147483648.0f : x;
            y = ok ? y : 0.0f;
            VI yi = __builtin_convertvector(y, VI);
            VU r = bitcast<VU>(yi) + (bitcast<VU>(big) & 0x80000000u);
            int anyBad = 0;
            for (int j = 0; j < W; ++j)
                anyBad |= ok[j] == 0 ? 1 : 0;
            if (anyBad != 0)
                for (int j = 0; j < W; ++j)
                    if (ok[j] == 0)
                        r[j] = truncatedLow32(x[j]);
            inc = r;
        }
        storeU(steps + t, inc);
    }
}

// Still partials, P at a time so that the running sums are loaded and stored once per P.
template <bool Table, int P>
inline void sweepPlain(const FastSine::Pair* table, float* acc, int len, int lenV, std::uint32_t* phase, const std::uint32_t* increment,
                       const float* amplitude) noexcept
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
    for (int t = 0; t < lenV; t += W)
    {
        VF s = loadA(acc + t);
        for (int p = 0; p < P; ++p)
        {
            s = s + sine<Table>(table, ph[p]) * amp[p];
            ph[p] += step[p];
        }
        storeA(acc + t, s);
    }
    for (int p = 0; p < P; ++p)
        phase[p] += static_cast<std::uint32_t>(len) * increment[p];
}

template <bool Table>
void render(const AdditiveRenderJob& job) noexcept
{
    alignas(64) float acc[chunk];
    alignas(64) std::uint32_t ph[chunk];
    alignas(64) float amp[chunk];
    alignas(64) float sm[chunk];
    alignas(64) float cm[chunk];
    alignas(64) float fs[chunk];

    const bool incRamp = job.incrementStep != nullptr;
    const bool ampRamp = job.amplitudeStep != nullptr;
    const bool modulated = job.stretchMotion != nullptr || job.conformMotion != nullptr || job.frequencyScale != nullptr;
    const bool still = !incRamp && !ampRamp && !modulated;
    const VU lane = lanes();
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
            int i = 0;
            for (; i + 4 <= job.count; i += 4)
                sweepPlain<Table, 4>(table, acc, len, lenV, job.phase + i, job.increment + i, job.amplitude + i);
            for (; i < job.count; ++i)
                sweepPlain<Table, 1>(table, acc, len, lenV, job.phase + i, job.increment + i, job.amplitude + i);
        }
        else
        {
            for (int i = 0; i < job.count; ++i)
            {
                const std::uint32_t inc0 = job.increment[i];
                const std::uint32_t incStep = incRamp ? static_cast<std::uint32_t>(job.incrementStep[i]) : 0u;
                const std::uint32_t p0 = job.phase[i];
                const std::uint32_t n = static_cast<std::uint32_t>(len);

                if (modulated)
                {
                    modulatedSteps(ph, lenV, inc0, incStep, incRamp, job.incrementPerStretch[i],
                                   job.incrementPerConform[i], smc, cmc, fsc);
                    // Prefix sum in place: the phase before each sample's step.
                    std::uint32_t p = p0;
                    for (int t = 0; t < len; ++t)
                    {
                        const std::uint32_t s = ph[t];
                        ph[t] = p;
                        p += s;
                    }
                    for (int t = len; t < lenV; ++t)
                        ph[t] = 0;
                    job.phase[i] = p;
                }
                else if (incRamp)
                {
                    // phase(t) = p0 + t inc0 + step t (t - 1) / 2, exact modulo 2^32.
                    for (int t = 0; t < lenV; t += W)
                    {
                        const VU u = lane + static_cast<std::uint32_t>(t);
                        storeU(ph + t, splatU(p0) + u * inc0 + ((u * (u - 1u)) >> 1) * incStep);
                    }
                    job.phase[i] = p0 + n * inc0 + ((n * (n - 1u)) >> 1) * incStep;
                }
                else
                {
                    for (int t = 0; t < lenV; t += W)
                        storeU(ph + t, splatU(p0) + (lane + static_cast<std::uint32_t>(t)) * inc0);
                    job.phase[i] = p0 + n * inc0;
                }
                if (incRamp)
                    job.increment[i] = inc0 + n * incStep;

                if (ampRamp)
                {
                    // The glide is a running float sum, so it is stepped in sample order.
                    float a = job.amplitude[i];
                    const float da = job.amplitudeStep[i];
                    for (int t = 0; t < len; ++t)
                    {
                        amp[t] = a;
                        a += da;
                    }
                    for (int t = len; t < lenV; ++t)
                        amp[t] = 0.0f;
                    job.amplitude[i] = a;
                    for (int t = 0; t < lenV; t += W)
                        storeA(acc + t, loadA(acc + t) + sine<Table>(table, loadU(ph + t)) * loadA(amp + t));
                }
                else
                {
                    const VF a = splatF(job.amplitude[i]);
                    for (int t = 0; t < lenV; t += W)
                        storeA(acc + t, loadA(acc + t) + sine<Table>(table, loadU(ph + t)) * a);
                }
            }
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

void renderLevel(const AdditiveRenderJob& job, bool tableSine) noexcept
{
    if (job.out == nullptr || job.count <= 0 || job.numSamples <= 0 || job.tablePairs == nullptr)
        return;
    if (tableSine)
        render<true>(job);
    else
        render<false>(job);
}

} // namespace TD_RENDER_NAMESPACE
} // namespace tormeldrizzek
