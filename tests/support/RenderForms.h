#pragma once

#include "engine/additive/SineGeneratorChoice.h"

namespace tormeldrizzek::testsupport
{

// One way the partial renderer can run: an instruction-set level and, for the AVX2 level,
// whether it may take its AVX-512 form (where the processor lacks AVX-512 that row runs the
// plain AVX2 form again). Every form must give the same bits.
struct RenderForm
{
    SineGeneratorChoice::Level level;
    bool avx512;
    const char* name;
};

inline constexpr RenderForm everyRenderForm[] = {
    { SineGeneratorChoice::Level::baseline, false, "baseline" },
    { SineGeneratorChoice::Level::fma, false, "fma" },
    { SineGeneratorChoice::Level::avx2, false, "avx2" },
    { SineGeneratorChoice::Level::avx2, true, "avx2 with avx512" },
};

// Forces a generator and a form for the life of the object.
class RenderFormScope
{
public:
    RenderFormScope(bool table, const RenderForm& form) : savedImpl(SineGeneratorChoice::sineImpl.load())
    {
        SineGeneratorChoice::sineImpl.store(table ? SineGenerator::table : SineGenerator::polynomial);
        SineGeneratorChoice::overrideLevel(form.level);
        SineGeneratorChoice::allowAvx512(form.avx512);
    }
    ~RenderFormScope()
    {
        SineGeneratorChoice::sineImpl.store(savedImpl);
        SineGeneratorChoice::overrideLevel(SineGeneratorChoice::Level::automatic);
        SineGeneratorChoice::allowAvx512(true);
    }
    RenderFormScope(const RenderFormScope&) = delete;
    RenderFormScope& operator=(const RenderFormScope&) = delete;

private:
    SineGenerator savedImpl;
};

} // namespace tormeldrizzek::testsupport
