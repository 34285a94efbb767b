// The portable level: SSE2 on x86-64, the compiler's default vectors elsewhere.
#define TD_RENDER_WIDTH 4
#define TD_RENDER_NAMESPACE additive_render_baseline
#include "engine/additive/AdditiveRenderKernel.h"

namespace tormeldrizzek
{

void renderAdditiveBaseline(const AdditiveRenderJob& job, bool tableSine) noexcept
{
    additive_render_baseline::renderLevel(job, tableSine);
}

} // namespace tormeldrizzek
