// The AVX2 level's loops, eight lanes wide, with the table fetch that AVX-512 allows (masked
// broadcast loads and two-source permutes). Compiled with -mavx2 -mfma -mavx512f -mavx512vl;
// see the FMA level for why no multiply-add is fused.
#include "engine/additive/AdditiveRender.h"

#if defined(__x86_64__) && defined(__AVX512VL__)
#define TD_RENDER_WIDTH 8
#define TD_RENDER_NAMESPACE additive_render_avx512
#include "engine/additive/AdditiveRenderKernel.h"
#endif

namespace tormeldrizzek
{

void renderAdditiveAvx512(const AdditiveRenderJob& job, bool tableSine) noexcept
{
#if defined(__x86_64__) && defined(__AVX512VL__)
    additive_render_avx512::renderLevel(job, tableSine);
#else
    renderAdditiveAvx2(job, tableSine);
#endif
}

} // namespace tormeldrizzek
