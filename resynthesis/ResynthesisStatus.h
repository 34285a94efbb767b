#pragma once

#include "resynthesis/ResynthesisLimits.h"
#include "resynthesis/ResynthesisWindow.h"

#include <juce_core/juce_core.h>

#include <cstdint>

namespace tormeldrizzek
{

enum class ResynthesisState : int
{
    noSample = 0,
    analysing = 1,
    ready = 2,
    failed = 3,
};

// Where the root frequency came from.
enum class ResynthesisRootSource : int
{
    detected = 0,    // the detected fundamental
    fileName = 1,    // a note or frequency in the sample's file name
    storedState = 2, // a restored state or preset
    user = 3,
};

// A snapshot of the resynthesis manager's sample and analysis, for the editor.
struct ResynthesisStatus
{
    ResynthesisState state = ResynthesisState::noSample;
    juce::String text{ "No sample loaded." };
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
    ResynthesisRootSource rootSource = ResynthesisRootSource::detected;
    // A sentence for the message line about the held analysis (its sample has no clear pitch and
    // the root is a default the user has not changed); empty otherwise. A ready status shows it
    // as its text.
    juce::String notice;
};

} // namespace tormeldrizzek
