/*
 * Turns mono samples into frame-by-frame partials in three stages that share one flat array of
 * peaks, where frameStart marks each frame's slice. Each frame's windowed FFT gives up to 512
 * interpolated, well-separated peaks. matchResynthesisPeaks then links each frame's peaks to those
 * of the next frame. Each kept peak is replaced by the median of itself and up to two linked peaks
 * either side, and the result is written to ratios, amplitudes and frameOffsets. normaliseAnalysis
 * and limitAnalysisLevel rescale amplitudes by the loudest frame's energy.
 */
#include "resynthesis/ResynthesisSpectralAnalysis.h"

#include "engine/oscillators/ResynthesisPeakMatch.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace tormeldrizzek
{
namespace
{
// Also sizes the match buffers of the linking stage, since no frame holds more peaks.
constexpr int maxPeaksPerFrame = 512;
constexpr int maxFrames = 4096;
// Cancellation is checked only on frame indices divisible by this.
constexpr int cancelInterval = 32;
constexpr float relativeThreshold = 0.002f; // peaks within 54 dB of the frame's loudest bin
constexpr float globalFloorRatio = 1e-4f;   // and within 80 dB of the loudest bin of the file
// A peak linked to neither neighbour survives smoothing only at 10 % (−20 dB) or more of its
// frame's loudest peak amplitude.
constexpr float keepUnlinkedRatio = 0.1f;

// A candidate before suppression: magnitude is the raw bin magnitude that orders candidates, and
// bin is the bin whose neighbours a kept candidate claims.
struct PickedPeak
{
    double frequency;
    double amplitude;
    float magnitude;
    int bin;
};

// Laid out as four floats so that a strided view (stride 4) reads ratios and amplitudes in place.
struct StoredPeak
{
    float ratio;
    float amplitude;
    // Index of the linked peak within the previous or next frame's slice, counted from that
    // frame's start; −1 when unlinked.
    int previous;
    int next;
};
static_assert(sizeof(StoredPeak) == 4 * sizeof(float), "the peak view reads StoredPeak with stride 4");
static_assert(offsetof(StoredPeak, amplitude) == sizeof(float), "amplitude follows ratio");

// Half-width in bins of the region a kept peak claims when the window spans the whole transform;
// rectangular and any other value give 1.
int suppressionRadius(ResynthesisWindow window)
{
    switch (window)
    {
        case ResynthesisWindow::hann:
            return 2;
        case ResynthesisWindow::hamming:
            return 3;
        default:
            return 1;
    }
}

void emptyAnalysis(ResynthesisAnalysis& a)
{
    a = ResynthesisAnalysis{};
}

// Requires begin < peaks.size(), because it takes &peaks[begin]; the linking stage skips empty
// frames for this reason.
ResynthesisPeakView viewOf(const std::vector<StoredPeak>& peaks, std::size_t begin, std::size_t end)
{
    ResynthesisPeakView view;
    view.frequencies = &peaks[begin].ratio;
    view.amplitudes = &peaks[begin].amplitude;
    view.count = (int) (end - begin);
    view.stride = 4;
    return view;
}
} // namespace

// Insertion sort, cheap for five values. {1.2, 1.0, 1.1} gives 1.1, and {2, 4} gives 3. The sort
// does nothing for a count of 0 or 1.
double medianOfSmall(double* values, int count)
{
    for (int i = 1; i < count; ++i)
    {
        const double v = values[i];
        int j = i - 1;
        while (j >= 0 && values[j] > v)
        {
            values[j + 1] = values[j];
            --j;
        }
        values[j + 1] = v;
    }
    if (count <= 0)
        return 0.0;
    if (count % 2 == 1)
        return values[count / 2];
    return 0.5 * (values[count / 2 - 1] + values[count / 2]);
}

namespace
{
// The largest sum of squared amplitudes of any frame.
double loudestFrameEnergy(const ResynthesisAnalysis& analysis)
{
    const auto& offsets = analysis.frameOffsets;
    double loudest = 0.0;
    // Bounding p by amplitudes.size() keeps offsets that run past the amplitudes (a stored
    // analysis) from reading out of range.
    for (std::size_t f = 0; f + 1 < offsets.size(); ++f)
    {
        double energy = 0.0;
        for (std::uint32_t p = offsets[f]; p < offsets[f + 1] && p < analysis.amplitudes.size(); ++p)
            energy += (double) analysis.amplitudes[p] * analysis.amplitudes[p];
        loudest = std::max(loudest, energy);
    }
    return loudest;
}

// 1 with every amplitude rounded up by the stored form's half step of 0.19 dB.
const double storedEnergyLimit = std::pow(10.0, 2.0 * 0.19 / 20.0);
} // namespace

bool limitAnalysisLevel(ResynthesisAnalysis& analysis)
{
    const double loudest = loudestFrameEnergy(analysis);
    // Written negated so that a NaN energy returns false; an infinite one fails the isfinite test.
    if (!(loudest > storedEnergyLimit) || !std::isfinite(loudest))
        return false;
    normaliseAnalysis(analysis);
    return true;
}

void normaliseAnalysis(ResynthesisAnalysis& analysis)
{
    if (analysis.frameOffsets.size() < 2)
        return;
    const double loudest = loudestFrameEnergy(analysis);
    if (!(loudest > 0.0) || !std::isfinite(loudest))
        return;
    // A set of sines with amplitudes a has power 0.5·Σa², so sqrt(0.5·loudest) is the loudest
    // frame's RMS. One partial of 0.5 gives loudest 0.25 and scale 0.7071 / 0.3536 = 2, raising it
    // to 1.
    const double scale = 0.7071067811865476 / std::sqrt(0.5 * loudest);
    for (float& a : analysis.amplitudes)
        a = (float) (a * scale);
}

ResynthesisStepResult runSecondStftPass(const float* samples, int count, double sampleRate,
                                        const ResynthesisStftSummary& summary, ResynthesisWindow window, double f0Hz,
                                        ResynthesisAnalysis& out, std::atomic<bool>& cancel,
                                        std::atomic<float>* progress, float progressFrom, float progressTo)
{
    // Cleared first so every early return leaves an empty analysis.
    emptyAnalysis(out);
    const int n = summary.fftSize, hop = summary.hop, frames = summary.frameCount;
    if (!ResynthesisFft::isAccepted(n) || hop <= 0 || frames > maxFrames || frames < 0 || !(sampleRate > 0.0)
        || !std::isfinite(f0Hz) || !(f0Hz > 0.0) || !(summary.windowSum > 0.0f) || (count >= 1 && samples == nullptr))
        return ResynthesisStepResult::failed;

    out.sampleRate = sampleRate;
    out.f0Hz = f0Hz;
    // Falls back to hop / rate, for example 512 / 48000 ≈ 0.0107 s.
    out.hopSeconds = summary.hopSeconds > 0.0 ? summary.hopSeconds : hop / sampleRate;

    auto setProgress = [&](float value) {
        if (progress != nullptr)
            progress->store(value);
    };
    // Clears out on cancellation, because the smoothing stage may have filled part of it already.
    auto cancelled = [&](int f) {
        if (f % cancelInterval != 0 || !cancel.load())
            return false;
        emptyAnalysis(out);
        return true;
    };
    // No frames counts as success: an empty analysis that still carries its rate, f0 and hop.
    if (frames == 0)
    {
        setProgress(progressTo);
        return ResynthesisStepResult::ok;
    }

    const int half = n / 2;
    const int length = resynthesisWindowLength(n, count);
    const auto table = buildWindowTable(window, length);
    // A Hann window over one or two samples is all zeros: nothing can be measured through it.
    if (!(table.sum > 0.0f))
    {
        emptyAnalysis(out);
        return ResynthesisStepResult::failed;
    }
    // A sine of amplitude A under a window whose values sum to S peaks at A·S/2 in its bin, so
    // this factor turns a magnitude into an amplitude.
    const double gain = 2.0 / table.sum;
    // A window shorter than the transform widens every main lobe by N / length bins.
    const int radius = (int) std::ceil(suppressionRadius(window) * (double) n / length);
    const float globalFloor = globalFloorRatio * summary.loudestMagnitude;

    // --- peak stage: every frame's strongest, well-separated peaks, in ratio order ---
    juce::dsp::FFT fft(juce::roundToInt(std::log2((double) n)));
    // JUCE's frequency-only transform works in place on twice the FFT size.
    std::vector<float> buffer((std::size_t) n * 2);
    std::vector<PickedPeak> candidates;
    std::vector<char> flagged((std::size_t) half + 1);
    std::vector<StoredPeak> peaks;
    std::vector<std::size_t> frameStart((std::size_t) frames + 1, 0);
    std::vector<float> frameLoudest((std::size_t) frames, 0.0f);
    candidates.reserve((std::size_t) half);

    for (int f = 0; f < frames; ++f)
    {
        if (cancelled(f))
            return ResynthesisStepResult::cancelled;

        const int start = resynthesisFrameStart(f, hop, count, length);
        const int available = std::min(length, count - start);
        // Zeroed every frame: the transform overwrites the buffer, and a frame near the end with
        // fewer than length samples must be zero-padded.
        std::fill(buffer.begin(), buffer.end(), 0.0f);
        for (int k = 0; k < available; ++k)
            buffer[(std::size_t) k] = table.values[(std::size_t) k] * samples[start + k];
        fft.performFrequencyOnlyForwardTransform(buffer.data(), true);
        const float* m = buffer.data();

        float frameMax = 0.0f;
        // Skips DC and the Nyquist bin, matching the bins the candidate search looks at.
        for (int k = 1; k < half; ++k)
            frameMax = std::max(frameMax, m[k]);
        const float threshold = relativeThreshold * frameMax > globalFloor ? relativeThreshold * frameMax : globalFloor;

        candidates.clear();
        for (int j = 1; j < half; ++j)
        {
            // Strictly above the left bin but at least the right one, so a flat top of two equal
            // bins yields only its left bin.
            if (!(m[j] > m[j - 1] && m[j] >= m[j + 1] && m[j] >= threshold))
                continue;
            const float l = std::log(std::max(m[j - 1], 1e-12f));
            const float c = std::log(std::max(m[j], 1e-12f));
            const float r = std::log(std::max(m[j + 1], 1e-12f));
            // A parabola through the log magnitudes. With l 0, c ln 4 and r ln 2, curvature is
            // −2.08 and p is 0.167, placing the peak a sixth of a bin above j. Offsets beyond half
            // a bin are dropped as unreliable.
            const double curvature = (double) l - 2.0 * c + r;
            double offset = 0.0;
            if (std::abs(curvature) > 1e-12)
            {
                const double p = 0.5 * (l - r) / curvature;
                if (std::abs(p) <= 0.5)
                    offset = p;
            }
            const double frequency = (j + offset) * sampleRate / n;
            // Keeps 20 Hz up to 0.475 of the rate, for example 22 800 Hz at 48 kHz.
            if (frequency < 20.0 || frequency > 0.475 * sampleRate)
                continue;
            const double amplitude = std::exp(c - 0.25 * (l - r) * offset) * gain;
            candidates.push_back({ frequency, amplitude, m[j], j });
        }
        // Loudest first; stable, so equal magnitudes keep ascending bin order.
        std::stable_sort(candidates.begin(), candidates.end(),
                         [](const PickedPeak& a, const PickedPeak& b) { return a.magnitude > b.magnitude; });

        // The strongest peak claims its neighbouring bins: a window's main lobe is one partial.
        std::fill(flagged.begin(), flagged.end(), 0);
        const std::size_t begin = peaks.size();
        for (const PickedPeak& c : candidates)
        {
            // A candidate inside a stronger kept peak's claimed bins is taken for part of that
            // peak's main lobe and dropped.
            if (flagged[(std::size_t) c.bin] != 0)
                continue;
            peaks.push_back({ (float) (c.frequency / f0Hz), (float) c.amplitude, -1, -1 });
            for (int b = std::max(0, c.bin - radius); b <= std::min(half, c.bin + radius); ++b)
                flagged[(std::size_t) b] = 1;
            if (peaks.size() - begin == (std::size_t) maxPeaksPerFrame)
                break;
        }
        // Only this frame's slice is sorted by ratio; the previous and next indices written later
        // refer to positions in this order.
        std::stable_sort(peaks.begin() + (std::ptrdiff_t) begin, peaks.end(),
                         [](const StoredPeak& a, const StoredPeak& b) { return a.ratio < b.ratio; });
        // Frame f's peaks occupy [frameStart[f], frameStart[f+1]).
        frameStart[(std::size_t) f + 1] = peaks.size();
        for (std::size_t p = begin; p < peaks.size(); ++p)
            frameLoudest[(std::size_t) f] = std::max(frameLoudest[(std::size_t) f], peaks[p].amplitude);

        if (f % cancelInterval == 0 || f == frames - 1)
            setProgress(progressFrom + (progressTo - progressFrom) * (float) (f + 1) / (float) frames);
    }

    // --- linking stage: each peak's partner in the previous and the next frame ---
    std::vector<ResynthesisPeakMatch> matchesA((std::size_t) maxPeaksPerFrame),
        matchesB((std::size_t) maxPeaksPerFrame);
    for (int f = 1; f < frames; ++f)
    {
        if (cancelled(f))
            return ResynthesisStepResult::cancelled;
        const std::size_t a0 = frameStart[(std::size_t) f - 1], a1 = frameStart[(std::size_t) f];
        const std::size_t b0 = a1, b1 = frameStart[(std::size_t) f + 1];
        // Frames with no peaks are skipped, so their neighbours' links on that side stay −1.
        if (a1 == a0 || b1 == b0)
            continue;
        matchResynthesisPeaks(viewOf(peaks, a0, a1), viewOf(peaks, b0, b1), matchesA.data(), matchesB.data());
        for (std::size_t i = a0; i < a1; ++i)
            peaks[i].next = matchesA[i - a0].partner;
        for (std::size_t j = b0; j < b1; ++j)
            peaks[j].previous = matchesB[j - b0].partner;
    }

    // --- smoothing stage: medians over the linked neighbours, two frames either way ---
    struct Smoothed
    {
        float ratio;
        float amplitude;
    };
    std::vector<Smoothed> framePeaks;
    framePeaks.reserve((std::size_t) maxPeaksPerFrame);
    out.frameOffsets.reserve((std::size_t) frames + 1);
    out.frameOffsets.push_back(0);
    for (int f = 0; f < frames; ++f)
    {
        if (cancelled(f))
            return ResynthesisStepResult::cancelled;

        framePeaks.clear();
        const std::size_t begin = frameStart[(std::size_t) f], end = frameStart[(std::size_t) f + 1];
        for (std::size_t p = begin; p < end; ++p)
        {
            const StoredPeak& peak = peaks[p];
            // The negated test also drops a NaN amplitude.
            if (peak.previous < 0 && peak.next < 0
                && !(peak.amplitude >= keepUnlinkedRatio * frameLoudest[(std::size_t) f]))
                continue;

            // At most five values: the peak itself, two back and two forward.
            double ratios[5], amplitudes[5];
            int values = 0;
            auto collect = [&](const StoredPeak& s) {
                ratios[values] = s.ratio;
                amplitudes[values] = s.amplitude;
                ++values;
            };
            collect(peak);
            if (peak.previous >= 0)
            {
                // previous is set only for frames from 1 on, and p1.previous only for frames from
                // 2 on, so f − 1 and f − 2 exist here; next likewise guarantees f + 1 and f + 2.
                const StoredPeak& p1 = peaks[frameStart[(std::size_t) f - 1] + (std::size_t) peak.previous];
                collect(p1);
                if (p1.previous >= 0)
                    collect(peaks[frameStart[(std::size_t) f - 2] + (std::size_t) p1.previous]);
            }
            if (peak.next >= 0)
            {
                const StoredPeak& n1 = peaks[frameStart[(std::size_t) f + 1] + (std::size_t) peak.next];
                collect(n1);
                if (n1.next >= 0)
                    collect(peaks[frameStart[(std::size_t) f + 2] + (std::size_t) n1.next]);
            }
            // Ratio and amplitude medians are taken separately and may come from different peaks.
            // Ratios {1.00, 1.02, 0.98} with amplitudes {0.3, 0.1, 0.2} give ratio 1.00 and
            // amplitude 0.2.
            const double ratio = medianOfSmall(ratios, values);
            const double amplitude = medianOfSmall(amplitudes, values);
            if ((float) ratio <= 0.0f)
                continue;
            framePeaks.push_back({ (float) ratio, (float) amplitude });
        }
        // Sorted again because smoothing can reorder ratios.
        std::stable_sort(framePeaks.begin(), framePeaks.end(),
                         [](const Smoothed& a, const Smoothed& b) { return a.ratio < b.ratio; });
        for (const Smoothed& s : framePeaks)
        {
            out.ratios.push_back(s.ratio);
            out.amplitudes.push_back(s.amplitude);
        }
        // Cumulative offsets: frame f's partials span [frameOffsets[f], frameOffsets[f+1]).
        out.frameOffsets.push_back((std::uint32_t) out.ratios.size());
    }

    setProgress(progressTo);
    return ResynthesisStepResult::ok;
}

} // namespace tormeldrizzek
