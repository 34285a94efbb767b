// The AVX2 level's table generator for processors with AVX-512 (F and VL): the same eight-lane
// loops, with the moving sweeps' table pairs fetched by masked broadcasts and two-source
// permutes; still banks run the AVX2 level's loops. Sixteen lanes would not help here: each
// lane's fetch is its own load either way, and the still sweep's scalar index arithmetic grows
// with the width. Compiled with -mavx2 -mfma -mavx512f -mavx512vl; see the FMA level for why no
// multiply-add is fused.
#include "engine/additive/AdditiveRender.h"

#if defined(__x86_64__) && defined(__AVX512VL__)
#define TD_RENDER_WIDTH 8
#define TD_RENDER_NAMESPACE additive_render_avx512_table
#define TD_RENDER_TABLE_ONLY
#include "engine/additive/AdditiveRenderKernel.h"
#endif

namespace tormeldrizzek
{

void renderAdditiveAvx512Table(const AdditiveRenderJob& job) noexcept
{
#if defined(__x86_64__) && defined(__AVX512VL__)
    // A still bank never reaches the blended fetch, and its loops as the AVX2 level compiles them
    // measured slightly faster.
    const bool still = job.incrementStep == nullptr && job.amplitudeStep == nullptr && job.stretchMotion == nullptr
                       && job.conformMotion == nullptr && job.frequencyScale == nullptr;
    if (still)
        renderAdditiveAvx2(job, true);
    else
        additive_render_avx512_table::renderTable(job);
#else
    renderAdditiveAvx2(job, true);
#endif
}

} // namespace tormeldrizzek
