#pragma once

#include "engine/oscillators/ResynthesisAnalysis.h"

#include <cstdint>
#include <memory>

namespace tormeldrizzek
{

// What a resynthesis voice plays: the published analysis and where its root sits. The layer
// that analyses files publishes a larger record that begins with this one.
struct ResynthesisPlayable
{
    std::shared_ptr<const ResynthesisAnalysis> analysis; // shared with the publisher
    double f0OverRoot = 1.0; // analysis fundamental / rootHz: the root note plays the sample at its own pitch
    double rootHz = 0.0;     // always within 20..2000 Hz
    // Names the analysis object for the readers, which must not rely on its address alone: a
    // new analysis can be allocated where a freed one lived. 0 when the builder gave none.
    std::uint64_t analysisSerial = 0;
};

// The engine's view of the current resynthesis source; the plug-in hands one in at start. The
// engine never publishes or frees through it.
class ResynthesisSourceFeed
{
public:
    // Audio thread, once at the start of each block: the current source (or null), valid until
    // the end of that block. Never waits, allocates or frees.
    virtual const ResynthesisPlayable* acquire() noexcept = 0;

protected:
    ~ResynthesisSourceFeed() = default;
};

} // namespace tormeldrizzek
