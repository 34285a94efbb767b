// The AVX2 level: 256-bit integer and float vectors.
// Compiled with -mavx2 -mfma; see the FMA level for why no multiply-add is fused.
#include "engine/additive/AdditiveRender.h"

#if defined(__x86_64__) && defined(__AVX2__)
#define TD_RENDER_WIDTH 8
#define TD_RENDER_NAMESPACE additive_render_avx2
#include "engine/additive/AdditiveRenderKernel.h"
#endif

namespace tormeldrizzek
{

void renderAdditiveAvx2(const AdditiveRenderJob& job, bool tableSine) noexcept
{
#if defined(__x86_64__) && defined(__AVX2__)
    additive_render_avx2::renderLevel(job, tableSine);
#else
    renderAdditiveBaseline(job, tableSine);
#endif
}

} // namespace tormeldrizzek
