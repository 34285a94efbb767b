#pragma once

#include "engine/additive/FastSine.h"

#include <cstdint>

namespace tormeldrizzek
{

// One render of an AdditiveEngine handed to a renderer compiled for one instruction-set level.
// The renderers advance phase, increment and amplitude in place. Null pointers mean "not in
// this block" (no ramp, no motion buffer, no frequency scale).
struct AdditiveRenderJob
{
    float* out = nullptr;
    int numSamples = 0;
    float gain = 1.0f;
    int count = 0;
    std::uint32_t* phase = nullptr;
    float* amplitude = nullptr;
    std::uint32_t* increment = nullptr;
    const std::int32_t* incrementStep = nullptr;
    const float* amplitudeStep = nullptr;
    const float* incrementPerStretch = nullptr;
    const float* incrementPerConform = nullptr;
    const float* stretchMotion = nullptr;
    const float* conformMotion = nullptr;
    const float* frequencyScale = nullptr;
    // The part of each partial's step that the frequency scale leaves as it is (null: none).
    const float* incrementUnscaled = nullptr;
    const FastSine::Pair* tablePairs = nullptr; // FastSine::pairs, handed in by the engine
};

// Every level runs the same operations in the same order, so the output is bit-identical; the
// levels differ only in vector width and in how table entries are fetched. The FMA and AVX2
// forms exist only on x86-64 and must be called only when the processor has those features.
void renderAdditiveBaseline(const AdditiveRenderJob& job, bool tableSine) noexcept;
void renderAdditiveFma(const AdditiveRenderJob& job, bool tableSine) noexcept;
void renderAdditiveAvx2(const AdditiveRenderJob& job, bool tableSine) noexcept;
// The AVX2 level's forms for processors with AVX-512 (F and VL), one per generator; only where
// the processor has them.
void renderAdditiveAvx512Table(const AdditiveRenderJob& job) noexcept;
void renderAdditiveAvx512Polynomial(const AdditiveRenderJob& job) noexcept;

} // namespace tormeldrizzek
