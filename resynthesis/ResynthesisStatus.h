#pragma once

#include "resynthesis/ResynthesisAnalyser.h"

#include <juce_core/juce_core.h>

#include <cstdint>

namespace tormeldrizzek
{

// A snapshot of the resynthesis manager's sample and analysis, for the editor.
struct ResynthesisStatus
{
    int state = 0; // 0 no sample, 1 analysing, 2 ready, 3 failed
    juce::String text { "No sample loaded." };
    float progress = 0.0f;
    juce::String sourceName;
    juce::String sourcePath;
    bool sourceAvailable = false;
    double durationSeconds = 0.0;
    int frameCount = 0;
    std::int64_t encodedBytes = 0;
    bool truncated = false;
    bool hasAnalysis = false;
    int fftSize = 2048;
    ResynthesisWindow window = ResynthesisWindow::hann;
    double rootHz = 0.0;
    double f0Hz = 0.0;
    int rootSource = 0; // 0 detected, 1 file name, 2 stored state, 3 user
    // A sentence for the message line about the held analysis (its sample has no clear pitch and
    // the root is a default the user has not changed); empty otherwise. A ready status shows it
    // as its text.
    juce::String notice;
};

} // namespace tormeldrizzek
