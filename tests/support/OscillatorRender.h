#pragma once
// Driving an oscillator model the way a voice does, for the model tests.
#include "engine/additive/AdditiveEngine.h"
#include "engine/oscillators/OscillatorInterface.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace tormeldrizzek::oscillatortest
{
// count samples of the model added into silence, rendered in blocks of at most `block` samples.
inline std::vector<float> render(OscillatorInterface& oscillator, int count, int block = 512)
{
    std::vector<float> out(static_cast<std::size_t>(count), 0.0f);
    for (int t = 0; t < count; t += block)
        oscillator.renderNextBlock(out.data() + t, std::min(block, count - t));
    return out;
}

// The frequency a partial slot of the engine plays, read back from its 32-bit phase increment.
inline double partialHz(const AdditiveEngine& engine, int slot)
{
    return engine.getIncrement(slot) / 4294967296.0 * engine.getSampleRate();
}
} // namespace tormeldrizzek::oscillatortest
