// The AVX2 level's polynomial generator for processors with AVX-512 (F and VL): sixteen lanes,
// the same operations per lane. The polynomial is arithmetic alone, so on a processor that runs
// 512-bit operations at full width it takes half the operations per partial-sample. Compiled
// with -mavx2 -mfma -mavx512f -mavx512vl; see the FMA level for why no multiply-add is fused.
#include "engine/additive/AdditiveRender.h"

#if defined(__x86_64__) && defined(__AVX512VL__)
#define TD_RENDER_WIDTH 16
#define TD_RENDER_NAMESPACE additive_render_avx512_polynomial
#define TD_RENDER_POLYNOMIAL_ONLY
// GCC 12's 512-bit shuffle intrinsics pass a deliberately undefined vector as the unused merge
// source, which its own flow analysis then reports as uninitialised.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif
#include "engine/additive/AdditiveRenderKernel.h"
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif

namespace tormeldrizzek
{

void renderAdditiveAvx512Polynomial(const AdditiveRenderJob& job) noexcept
{
#if defined(__x86_64__) && defined(__AVX512VL__)
    additive_render_avx512_polynomial::renderPolynomial(job);
#else
    renderAdditiveAvx2(job, false);
#endif
}

} // namespace tormeldrizzek
