#pragma once

#include "core/SpectrumTap.h"

#include <juce_dsp/juce_dsp.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <vector>

namespace tormeldrizzek
{
// A small live spectrum of the instrument's output on a logarithmic axis from 20 Hz to 20 kHz (or
// the Nyquist frequency when lower), drawn as a white line that fades out towards the bottom.
// Message thread only; the audio thread only writes the tap.
class SpectrumDisplay : public juce::Component, public juce::Timer
{
public:
    static constexpr int fftOrder = 11;
    static constexpr int fftSize = 1 << fftOrder;
    static constexpr int binCount = fftSize / 2 + 1;

    // The tap belongs to the processor, which outlives the editor.
    explicit SpectrumDisplay(const SpectrumTap& tap);
    ~SpectrumDisplay() override;

    void paint(juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;

    // Reads the newest samples from the tap and updates the smoothed magnitudes and levels; a read
    // refused (no rate yet, too few samples, overrun) changes nothing.
    void analyse();
    // Rebuilds one level (0..1) per plot column from the smoothed magnitudes.
    void rebuildLevels();

    // The rectangle each update repaints: the bounds less 4 pixels on every side.
    juce::Rectangle<int> getFieldBounds() const;
    // The rectangle the curve lies in: the field less another 4 pixels.
    juce::Rectangle<int> getPlotBounds() const;

    const std::vector<float>& getLevels() const noexcept { return levels; }
    const std::array<float, binCount>& getSmoothedMagnitudes() const noexcept { return smoothedMagnitudes; }

private:
    const SpectrumTap& tap;
    juce::dsp::FFT fft{ fftOrder };
    std::array<float, 2 * fftSize> fftData{};
    std::array<float, fftSize> windowTable{};
    std::array<float, binCount> smoothedMagnitudes{};
    float windowTableSum = 0.0f;
    std::vector<float> levels;
};
} // namespace tormeldrizzek
