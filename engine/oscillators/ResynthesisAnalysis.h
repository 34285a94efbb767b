#pragma once

#include <cstdint>
#include <vector>

namespace tormeldrizzek
{

// The partial analysis of a sample: frames of peaks, each peak a frequency ratio to the
// fundamental and a linear amplitude. Filled by the analyser, stored by the codec, shared
// read-only with the audio thread once published.
struct ResynthesisAnalysis
{
    std::vector<float> ratios;               // frame after frame; ascending within a frame
    std::vector<float> amplitudes;           // parallel to ratios
    std::vector<std::uint32_t> frameOffsets; // frames + 1 entries (0 .. peak count); empty without frames
    double f0Hz = 0.0;
    double hopSeconds = 0.0;
    double sampleRate = 0.0;
};

} // namespace tormeldrizzek
