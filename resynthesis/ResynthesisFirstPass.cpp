/*
 * Runs a first short-time Fourier pass over a whole signal and fills a summary with what it finds.
 * It sets up a frame grid: the hop comes from the FFT size, the frame count is capped at 4096, and
 * the window is clamped to the signal length. Each frame is windowed and transformed to a
 * magnitude spectrum. Across frames it accumulates a per-bin mean, plus the loudest bin magnitude
 * and the frame that holds it. The grid helpers are exported so a later pass can step through the
 * same frames. The summary is reset on entry and again on cancel, so callers see either a complete
 * result or a default one.
 */
#include "resynthesis/ResynthesisFirstPass.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>

namespace tormeldrizzek
{
namespace
{
constexpr int maxFrames = 4096;
// Cancel is polled, and progress stored, only on frames whose index is a multiple of this, plus
// the last frame for progress.
constexpr int cancelInterval = 32;

void resetSummary(ResynthesisStftSummary& s)
{
    s = ResynthesisStftSummary{};
}
} // namespace

int resynthesisHopFor(int fftSize) noexcept
{
    // For example, 4096 gives a hop of 1024 (four hops per window); 1024 gives 512, half its
    // window.
    return fftSize >= 2048 ? fftSize / 4 : 512;
}

int resynthesisFrameCountFor(int sampleCount, int hop) noexcept
{
    if (sampleCount <= 0 || hop <= 0)
        return 0;
    // Ceiling division in 64 bits, so count + hop - 1 cannot overflow; 10000 samples at hop 1024
    // give 10 frames.
    const long long frames = ((long long) sampleCount + hop - 1) / hop;
    return (int) std::min<long long>(frames, maxFrames);
}

int resynthesisWindowLength(int fftSize, int sampleCount) noexcept
{
    return sampleCount > 0 ? std::min(fftSize, sampleCount) : fftSize;
}

int resynthesisFrameStart(int frame, int hop, int sampleCount, int windowLength) noexcept
{
    // Example: count 10000, length 4096, frame 9 at hop 1024 wants 9216, pulled back to 5904. When
    // the signal is shorter than the FFT, length equals count, and the start is 0.
    const long long start = std::min<long long>((long long) frame * hop, (long long) sampleCount - windowLength);
    return (int) std::max<long long>(0, start);
}

ResynthesisWindowTable buildWindowTable(ResynthesisWindow window, int size)
{
    ResynthesisWindowTable table;
    if (size <= 0)
        return table;
    table.values.resize((std::size_t) size);
    // Dividing by size - 1 makes the window symmetric, with Hann's ends at 0; max(1, ...) guards a
    // one-sample window. Any other window stays rectangular (w = 1).
    const double denominator = (double) std::max(1, size - 1);
    double sum = 0.0;
    for (int j = 0; j < size; ++j)
    {
        const double x = 2.0 * juce::MathConstants<double>::pi * j / denominator;
        double w = 1.0;
        if (window == ResynthesisWindow::hann)
            w = 0.5 - 0.5 * std::cos(x);
        else if (window == ResynthesisWindow::hamming)
            w = 0.54 - 0.46 * std::cos(x);
        table.values[(std::size_t) j] = (float) w;
        sum += w;
    }
    table.sum = (float) sum;
    return table;
}

ResynthesisStepResult runFirstStftPass(const float* samples, int count, double sampleRate, int fftSize,
                                       ResynthesisWindow window, std::atomic<bool>& cancel,
                                       std::atomic<float>* progress, float progressFrom, float progressTo,
                                       ResynthesisStftSummary& summary)
{
    resetSummary(summary);
    if (!ResynthesisFft::isAccepted(fftSize) || !(sampleRate > 0.0) || count < 0 || (count > 0 && samples == nullptr))
        return ResynthesisStepResult::failed;

    const int n = fftSize;
    const int half = n / 2;
    const int hop = resynthesisHopFor(n);
    const int frames = resynthesisFrameCountFor(count, hop);
    const int length = resynthesisWindowLength(n, count);
    const auto table = buildWindowTable(window, length);

    summary.fftSize = n;
    summary.hop = hop;
    summary.frameCount = frames;
    summary.windowSum = table.sum;
    summary.hopSeconds = hop / sampleRate;
    summary.averageSpectrum.assign((std::size_t) half + 1, 0.0f);

    auto setProgress = [&](float value) {
        if (progress != nullptr)
            progress->store(value);
    };
    // A count of 0 leaves no frames: the grid fields stand, the average spectrum stays all zero,
    // and progress jumps to its end.
    if (frames == 0)
    {
        setProgress(progressTo);
        return ResynthesisStepResult::ok;
    }

    juce::dsp::FFT fft(juce::roundToInt(std::log2((double) n)));
    // Holds 2n floats for the in-place transform; it is cleared every frame so that a short
    // window's tail stays zero padding.
    std::vector<float> buffer((std::size_t) n * 2);
    std::vector<double> accumulator((std::size_t) half + 1, 0.0);

    for (int f = 0; f < frames; ++f)
    {
        if (f % cancelInterval == 0 && cancel.load())
        {
            resetSummary(summary);
            return ResynthesisStepResult::cancelled;
        }
        const int start = resynthesisFrameStart(f, hop, count, length);
        std::fill(buffer.begin(), buffer.end(), 0.0f);
        for (int k = 0; k < length; ++k)
            buffer[(std::size_t) k] = table.values[(std::size_t) k] * samples[start + k];
        fft.performFrequencyOnlyForwardTransform(buffer.data(), true);

        // Bins 0 and N/2 are skipped, so they count toward neither the loudest magnitude nor the
        // average.
        for (int k = 1; k < half; ++k)
        {
            const float magnitude = buffer[(std::size_t) k];
            accumulator[(std::size_t) k] += magnitude;
            if (magnitude > summary.loudestMagnitude)
            {
                summary.loudestMagnitude = magnitude;
                summary.loudestFrame = f;
            }
        }
        if (f % cancelInterval == 0 || f == frames - 1)
            setProgress(progressFrom + (progressTo - progressFrom) * (float) (f + 1) / (float) frames);
    }

    // accumulator[half] is never added to, so bin N/2 of the average stays 0.
    for (int k = 1; k <= half; ++k)
        summary.averageSpectrum[(std::size_t) k] = (float) (accumulator[(std::size_t) k] / frames);
    setProgress(progressTo);
    return ResynthesisStepResult::ok;
}

} // namespace tormeldrizzek
