/*
 * Turns per-frame peak lists into one flat analysis and publishes it to a provider inside a new
 * source. makeAnalysis writes every frame's ratios and amplitudes end to end, and frameOffsets
 * marks where each frame begins. steadyFrames repeats one frame. publish adds a fresh serial and
 * f0Hz / rootHz.
 */
#pragma once
// Hand-built analyses for the resynthesis oscillator tests, published through a real provider.
#include "resynthesis/ResynthesisProvider.h"

#include <memory>
#include <vector>

namespace tormeldrizzek::testanalysis
{
struct Peak
{
    float ratio;
    float amplitude;
};

using Frame = std::vector<Peak>;

inline std::shared_ptr<ResynthesisAnalysis> makeAnalysis(const std::vector<Frame>& frames, double f0Hz,
                                                         double hopSeconds)
{
    auto a = std::make_shared<ResynthesisAnalysis>();
    a->f0Hz = f0Hz;
    a->hopSeconds = hopSeconds;
    a->sampleRate = 48000.0;
    if (frames.empty())
        return a;
    // frameOffsets ends up with one entry more than there are frames, so frame i runs from
    // offsets[i] to offsets[i+1]; frames of 2 and 3 peaks give 0, 2, 5.
    a->frameOffsets.push_back(0);
    for (const auto& frame : frames)
    {
        for (const auto& p : frame)
        {
            a->ratios.push_back(p.ratio);
            a->amplitudes.push_back(p.amplitude);
        }
        a->frameOffsets.push_back(static_cast<std::uint32_t>(a->ratios.size()));
    }
    return a;
}

inline std::vector<Frame> steadyFrames(const Frame& frame, int count)
{
    return std::vector<Frame>(static_cast<std::size_t>(count), frame);
}

// Publishes the analysis with the given root; every call names a new analysis object.
inline void publish(ResynthesisProvider& provider, std::shared_ptr<const ResynthesisAnalysis> analysis, double rootHz)
{
    // Every call in the process shares this counter, so republishing the same analysis still gives
    // a new serial.
    static std::uint64_t serial = 0;
    auto source = std::make_unique<ResynthesisSource>();
    // This is read before the move below empties `analysis`.
    source->f0OverRoot = analysis->f0Hz / rootHz;
    source->rootHz = rootHz;
    source->analysis = std::move(analysis);
    source->analysisSerial = ++serial;
    provider.publish(std::move(source));
}
} // namespace tormeldrizzek::testanalysis
