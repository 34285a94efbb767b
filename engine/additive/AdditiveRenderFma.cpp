// The FMA3 level, for processors that have FMA3 but not AVX2: 128-bit VEX-encoded vectors,
// since without AVX2 the 256-bit integer phase arithmetic would be split and run slower.
// Compiled with -mavx -mfma; -ffp-contract=off still forbids fused multiply-adds, because the
// baseline rounds every product and every sum separately and the output must match it bit for bit.
#include "engine/additive/AdditiveRender.h"

#if defined(__x86_64__) && defined(__AVX__)
#define TD_RENDER_WIDTH 4
#define TD_RENDER_NAMESPACE additive_render_fma
#include "engine/additive/AdditiveRenderKernel.h"
#endif

namespace tormeldrizzek
{

void renderAdditiveFma(const AdditiveRenderJob& job, bool tableSine) noexcept
{
#if defined(__x86_64__) && defined(__AVX__)
    additive_render_fma::renderLevel(job, tableSine);
#else
    renderAdditiveBaseline(job, tableSine);
#endif
}

} // namespace tormeldrizzek
