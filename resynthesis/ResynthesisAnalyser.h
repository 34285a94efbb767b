#pragma once

#include "engine/oscillators/ResynthesisAnalysis.h"
#include "resynthesis/ResynthesisFft.h"
#include "resynthesis/ResynthesisLimits.h"
#include "resynthesis/ResynthesisWindow.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace tormeldrizzek
{

// Outcome of one analysis stage. With `failed` the stage has written one sentence into the
// caller's error text; with `cancelled` it has written nothing.
enum class ResynthesisStepResult : int
{
    ok = 0,
    cancelled = 1,
    failed = 2
};

struct ResynthesisAnalysisRequest
{
    juce::File file;
    int fftSize = 2048;
    ResynthesisWindow window = ResynthesisWindow::hann;
    double f0Hint = 0.0; // above 0: used as the fundamental without detection
};

// Exactly one of: success (analysis set, encoded not empty, no error), failure (error set) or
// cancellation (cancelled set, no error).
struct ResynthesisAnalysisResult
{
    std::unique_ptr<ResynthesisAnalysis> analysis;
    juce::MemoryBlock encoded;
    juce::String error;
    bool truncated = false; // only the first 20 seconds of the file were analysed
    bool cancelled = false;
    // Neither voiced frames nor a harmonic series were found (a whisper, a room's response):
    // the analysis is made against resynthesisDefaultRootHz.
    bool noClearPitch = false;
};

// Worker thread: reads the request's file, finds its fundamental (or takes the hint), runs
// both spectral passes, normalises and encodes. Reads `cancel` at its checkpoints and writes
// `progress` 0..1 as it goes.
ResynthesisAnalysisResult analyseResynthesisFile(const ResynthesisAnalysisRequest& request, std::atomic<bool>& cancel,
                                                 std::atomic<float>& progress);

// Any thread: whether `file` can be analysed, asked before it may replace a patch. A file that
// does not open, or is silent once its DC offset is removed, is refused with the reader's
// sentence (cheaply: see resynthesisSourceOpens); a short one is analysed whole with the default
// settings and refused with the analysis's sentence when that fails.
bool resynthesisFileAnalyses(const juce::File& file, juce::String& error);

} // namespace tormeldrizzek
