#pragma once

#include "resynthesis/ResynthesisAnalyser.h"

#include <juce_core/juce_core.h>

namespace tormeldrizzek
{

// The compact, lossy stored form of an analysis: one GZIP member whose payload is a 32-byte
// header and one record per frame (16-bit logarithmic ratio codes written as deltas, 8-bit
// decibel amplitude codes). Both functions are free of shared state and run on any thread.

// The complete GZIP stream, or an empty block when the analysis breaks a limit of the format.
juce::MemoryBlock encodeResynthesisAnalysis(const ResynthesisAnalysis& analysis);

// Fills `out` and returns true, or returns false with one sentence in `error` and `out`
// cleared. Every size and count is checked before it is trusted, so a damaged or hostile
// block costs at most a bounded amount of memory.
bool decodeResynthesisAnalysis(const juce::MemoryBlock& blob, ResynthesisAnalysis& out, juce::String& error);

} // namespace tormeldrizzek
