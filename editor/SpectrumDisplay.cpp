/*
 * Draws a live spectrum. A 30 Hz timer, while the component is showing, copies the newest 2048
 * samples from the tap, applies a Hann window, takes magnitudes with a frequency-only FFT and
 * smooths each bin, rising faster than falling. rebuildLevels turns the smoothed bins into one
 * 0..1 level per plot column on a logarithmic axis tilted around 1 kHz, and paint strokes them as
 * a line. The smoothed magnitudes carry over between frames; levels are cleared on resize and
 * rebuilt by the next analysis.
 */
#include "editor/SpectrumDisplay.h"

#include <algorithm>
#include <cmath>

namespace tormeldrizzek
{
namespace
{
constexpr float lowestFrequency = 20.0f;
constexpr float highestFrequency = 20000.0f;
constexpr float floorDb = -100.0f;
// Levels span 80 dB after tilt: 0 dB maps to 1 and -80 dB maps to 0.
constexpr float rangeDb = 80.0f;
constexpr float tiltDbPerOctave = 4.5f;
constexpr float tiltPivotHz = 1000.0f;
// Per-frame smoothing weights. From 0.2, a bin at 1.0 rises to 0.68 in one frame, while a bin
// falling from 1.0 to 0 drops only to 0.85.
constexpr float riseFactor = 0.6f;
constexpr float fallFactor = 0.15f;
constexpr int timerHz = 30;
constexpr int fieldMargin = 4;
constexpr int plotMargin = 8;
} // namespace

SpectrumDisplay::SpectrumDisplay(const SpectrumTap& tapToRead) : tap(tapToRead)
{
    // A Hann window of period 2047, so that both ends are exactly zero.
    windowTable[0] = 0.0f;
    for (int j = 1; j < fftSize; ++j)
        windowTable[static_cast<size_t>(j)] =
            0.5f - 0.5f * std::cos((static_cast<float>(j) * 6.2831855f) / static_cast<float>(fftSize - 1));

    windowTableSum = 0.0f;
    for (int j = 1; j < fftSize; ++j)
        windowTableSum += windowTable[static_cast<size_t>(j)];

    // Clicks pass through to whatever lies under the display.
    setInterceptsMouseClicks(false, false);
    startTimerHz(timerHz);
}

SpectrumDisplay::~SpectrumDisplay()
{
    stopTimer();
}

juce::Rectangle<int> SpectrumDisplay::getFieldBounds() const
{
    const auto b = getLocalBounds();
    return { b.getX() + fieldMargin, b.getY() + fieldMargin, std::max(0, b.getWidth() - 2 * fieldMargin),
             std::max(0, b.getHeight() - 2 * fieldMargin) };
}

juce::Rectangle<int> SpectrumDisplay::getPlotBounds() const
{
    const auto b = getLocalBounds();
    const int fieldWidth = std::max(0, b.getWidth() - 2 * fieldMargin);
    const int fieldHeight = std::max(0, b.getHeight() - 2 * fieldMargin);
    return { b.getX() + plotMargin, b.getY() + plotMargin, std::max(0, fieldWidth - 2 * fieldMargin),
             std::max(0, fieldHeight - 2 * fieldMargin) };
}

void SpectrumDisplay::resized()
{
    // Levels belong to the old width; paint draws nothing until the next analysis rebuilds them.
    levels.clear();
}

void SpectrumDisplay::timerCallback()
{
    // No analysis runs while the display is hidden, and each update repaints only the field.
    if (!isShowing())
        return;
    analyse();
    repaint(getFieldBounds());
}

void SpectrumDisplay::analyse()
{
    if (!(tap.sampleRate > 0.0))
        return;

    // The tap's own read knows how far its writer may run ahead of what it has published, so a
    // window the writer overran while it was copied is refused rather than drawn torn.
    if (!tap.readLatest(fftData.data(), fftSize))
        return;

    for (int i = 0; i < fftSize; ++i)
        fftData[static_cast<size_t>(i)] *= windowTable[static_cast<size_t>(i)];
    // The frequency-only transform works in place on a buffer twice the FFT size, so the upper
    // half is zeroed before it runs.
    std::fill(fftData.begin() + fftSize, fftData.end(), 0.0f);

    fft.performFrequencyOnlyForwardTransform(fftData.data(), true);

    // With this scale a full-scale sine on a bin centre has a magnitude near 1.
    const float scale = 2.0f / windowTableSum;
    for (int k = 0; k < binCount; ++k)
    {
        const float m = fftData[static_cast<size_t>(k)] * scale;
        float& smoothed = smoothedMagnitudes[static_cast<size_t>(k)];
        const float factor = m > smoothed ? riseFactor : fallFactor;
        smoothed = smoothed + (m - smoothed) * factor;
    }

    rebuildLevels();
}

void SpectrumDisplay::rebuildLevels()
{
    const int w = getWidth();
    if (w <= 2 * plotMargin)
    {
        levels.clear();
        return;
    }

    const int n = w - 2 * plotMargin;
    levels.assign(static_cast<size_t>(n), 0.0f);

    const double sr = tap.sampleRate;
    const auto nyquist = static_cast<float>(0.5 * sr);
    float ratio = highestFrequency / lowestFrequency;
    // When Nyquist is below 20 kHz the axis ends there, so at 22050 Hz the ratio drops from 1000
    // to 551.25. With no usable rate, the levels stay at zero.
    if (nyquist < highestFrequency)
    {
        if (sr <= 0.0 || nyquist <= lowestFrequency)
            return;
        ratio = nyquist / lowestFrequency;
    }

    // At 48 kHz each bin is 23.4375 Hz wide.
    const float binWidth = static_cast<float>(sr) * (1.0f / static_cast<float>(fftSize));
    constexpr int lastBin = binCount - 1;
    int next = 1;

    for (int j = 0; j < n; ++j)
    {
        // Centre frequency of column j on the log axis; with 184 columns, the first is about 20.4
        // Hz.
        const float f = lowestFrequency * std::pow(ratio, (static_cast<float>(j) + 0.5f) / static_cast<float>(n));
        const float p = f / binWidth;
        // The nearest bin, never the DC bin 0.
        const int b = std::clamp(static_cast<int>(std::nearbyint(p)), 1, lastBin);

        float v;
        if (p < 1.0f)
            v = smoothedMagnitudes[1];
        else if (p > static_cast<float>(lastBin))
            v = smoothedMagnitudes[static_cast<size_t>(lastBin)];
        else
        {
            // Between bins the magnitude is interpolated: p 3.25 takes bins 3 and 4 with weight
            // 0.25.
            const int lo = static_cast<int>(std::floor(p));
            const int hi = std::min(lo + 1, lastBin);
            const float t = p - static_cast<float>(lo);
            const float low = smoothedMagnitudes[static_cast<size_t>(lo)];
            v = low + (smoothedMagnitudes[static_cast<size_t>(hi)] - low) * t;
        }

        // Narrow high columns must not miss a peak that lies between their centres.
        if (b >= next)
        {
            for (int k = next; k <= b; ++k)
                v = std::max(v, smoothedMagnitudes[static_cast<size_t>(k)]);
        }
        else
        {
            v = std::max(v, smoothedMagnitudes[static_cast<size_t>(b)]);
        }
        next = b + 1;

        float d = floorDb;
        // A zero magnitude stays at the floor, so log10 never sees 0.
        if (v > 0.0f)
            d = std::max(floorDb, 20.0f * std::log10(v));

        // A tilt of 4.5 dB per octave gives +13.5 dB at 8 kHz and -13.5 dB at 125 Hz. A -40 dB bin
        // at 1 kHz gives the level (-40 + 80) / 80 = 0.5.
        const float tilted = d + tiltDbPerOctave * std::log2(f / tiltPivotHz);
        levels[static_cast<size_t>(j)] = std::clamp((tilted + rangeDb) / rangeDb, 0.0f, 1.0f);
    }
}

void SpectrumDisplay::paint(juce::Graphics& g)
{
    const auto b = getLocalBounds();
    if (b.getWidth() <= 2 * plotMargin || b.getHeight() <= 2 * plotMargin)
        return;

    // Levels may have been built for an older width, so only as many as the plot holds are drawn.
    const int count = std::min(static_cast<int>(levels.size()), getPlotBounds().getWidth());
    if (count == 0)
        return;

    const auto x = static_cast<float>(b.getX() + plotMargin);
    const auto bottom = static_cast<float>(b.getY() + b.getHeight() - plotMargin);
    const auto plotHeight = static_cast<float>(b.getHeight() - 2 * plotMargin);

    juce::Path line;
    // One point per pixel column, with level 1 at the plot's top and 0 at its bottom.
    line.startNewSubPath(x, bottom - plotHeight * levels[0]);
    for (int i = 1; i < count; ++i)
        line.lineTo(x + static_cast<float>(i), bottom - plotHeight * levels[static_cast<size_t>(i)]);

    juce::Path outline;
    // The line is stroked into a path so that the gradient can fill it.
    juce::PathStrokeType(1.0f, juce::PathStrokeType::curved, juce::PathStrokeType::butt)
        .createStrokedPath(outline, line);

    // Above the lowest quarter the line is plain white; in it the line fades out, so silence on the
    // bottom edge is invisible.
    g.setGradientFill(juce::ColourGradient(juce::Colours::white, 0.0f, bottom - 0.25f * plotHeight,
                                           juce::Colours::white.withAlpha(0.0f), 0.0f, bottom, false));
    g.fillPath(outline);
}
} // namespace tormeldrizzek
