#include "resynthesis/ResynthesisFundamental.h"

#include "resynthesis/ResynthesisFirstPass.h"
#include "resynthesis/ResynthesisHighTone.h"
#include "resynthesis/ResynthesisOctaveEvidence.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>

namespace tormeldrizzek
{
namespace
{
constexpr double lowestHz = 20.0;
constexpr double highestHz = 2000.0;
constexpr int frameSize = 2048;
constexpr int frameHop = 1024;
constexpr int correlationOrder = 12; // 4096 points: the 2048-sample frame zero-padded
constexpr int correlationSize = 1 << correlationOrder;
constexpr int maxLag = 1792;
constexpr double quietRms = 0.0031622776601683794; // 10^-2.5
constexpr double dipThreshold = 0.15;
constexpr double octaveCheckFloor = 0.02;
// Most the difference of two stretches may be against their summed energy for them to count as
// alike: 0.3 is a correlation of 0.7 (a tone still passes when it has decayed to a third over
// the lag); 1 is two unrelated stretches.
constexpr double alikeShare = 0.3;
constexpr double halfEvidenceRatio = 0.1; // -20 dB

double limitHz(double f) { return std::clamp(f, lowestHz, highestHz); }

// Fixed work buffers of the time-domain estimate, allocated once per call.
struct DifferenceWork
{
    explicit DifferenceWork(int lagLimit)
        : fft(correlationOrder),
          spectrum((std::size_t) correlationSize * 2),
          centred((std::size_t) frameSize),
          energy((std::size_t) frameSize + 1),
          difference((std::size_t) lagLimit + 1),
          normalised((std::size_t) lagLimit + 1)
    {
    }

    juce::dsp::FFT fft;
    std::vector<float> spectrum;
    std::vector<float> centred;
    std::vector<double> energy;
    std::vector<double> difference;
    std::vector<double> normalised;
};

// What one frame gives: a fundamental within range, a pitch above the range (a whistle, a high
// sine), or nothing (both 0).
struct FrameResult
{
    double inRange = 0.0;
    double above = 0.0;
};

FrameResult frameFundamental(const float* x, double sampleRate, int lagLimit, DifferenceWork& w)
{
    double sumSquares = 0.0, sum = 0.0;
    for (int i = 0; i < frameSize; ++i)
    {
        sumSquares += (double) x[i] * x[i];
        sum += x[i];
    }
    if (std::sqrt(sumSquares / frameSize) < quietRms)
        return {};

    const double mean = sum / frameSize;
    w.energy[0] = 0.0;
    for (int i = 0; i < frameSize; ++i)
    {
        const float y = (float) (x[i] - mean);
        w.centred[(std::size_t) i] = y;
        w.energy[(std::size_t) i + 1] = w.energy[(std::size_t) i] + (double) y * y;
    }

    // Autocorrelation by FFT: squared magnitudes of the zero-padded frame, transformed back
    // (JUCE's inverse already scales by 1 / size).
    std::fill(w.spectrum.begin(), w.spectrum.end(), 0.0f);
    std::copy(w.centred.begin(), w.centred.end(), w.spectrum.begin());
    w.fft.performRealOnlyForwardTransform(w.spectrum.data(), true);
    for (int k = 0; k <= correlationSize / 2; ++k)
    {
        const float re = w.spectrum[(std::size_t) (2 * k)], im = w.spectrum[(std::size_t) (2 * k + 1)];
        w.spectrum[(std::size_t) (2 * k)] = re * re + im * im;
        w.spectrum[(std::size_t) (2 * k + 1)] = 0.0f;
    }
    w.fft.performRealOnlyInverseTransform(w.spectrum.data());
    const float* r = w.spectrum.data();

    const double total = w.energy[frameSize];
    auto& d = w.difference;
    auto& nd = w.normalised;
    nd[0] = 1.0;
    double running = 0.0;
    for (int k = 1; k <= lagLimit; ++k)
    {
        const double value = (total - w.energy[(std::size_t) k] + w.energy[(std::size_t) (frameSize - k)] - 2.0 * r[k])
                             / (double) (frameSize - k);
        d[(std::size_t) k] = std::max(0.0, value);
        running += d[(std::size_t) k];
        nd[(std::size_t) k] = running > 1e-12 ? k * d[(std::size_t) k] / running : 1.0;
    }

    // The normalisation above measures a lag's difference against the whole frame's; at long
    // lags only a short stretch at each end of the frame is compared, and where those are quiet
    // (a fast voice's syllable in between) the difference is small without being alike. A dip
    // counts only when the two stretches are alike against their own loudness.
    const auto unlikeness = [&](int k) {
        const double compared = w.energy[(std::size_t) (frameSize - k)] + total - w.energy[(std::size_t) k];
        return compared > 0.0 ? d[(std::size_t) k] * (frameSize - k) / compared : 1.0;
    };
    const auto stretchesAlike = [&](int k) { return unlikeness(k) < alikeShare; };
    int t = -1;
    for (int k = 2; k <= lagLimit; ++k)
        if (nd[(std::size_t) k] < dipThreshold && stretchesAlike(k))
        {
            t = k;
            break;
        }
    if (t < 0)
        return {};
    while (t + 1 <= lagLimit && nd[(std::size_t) t + 1] < nd[(std::size_t) t])
        ++t;
    double v = nd[(std::size_t) t];
    // A first dip above the range never gives a fundamental, even when the octave check below
    // would move it into range; it only tells of a tone above the range.
    const bool startsAbove = sampleRate / t > highestHz;

    // A dip at twice the lag that is much deeper means the first dip was an octave too high.
    while (v > octaveCheckFloor && 2 * t <= lagLimit)
    {
        int bestLag = 2 * t;
        double best = nd[(std::size_t) bestLag];
        for (int lag = 2 * t - 2; lag <= std::min(2 * t + 2, lagLimit); ++lag)
            if (nd[(std::size_t) lag] < best)
            {
                best = nd[(std::size_t) lag];
                bestLag = lag;
            }
        // Judged against the stretches' own loudness too, for the same reason.
        if (! (best < 0.5 * v) || ! (unlikeness(bestLag) < 0.5 * unlikeness(t)))
            break;
        t = bestLag;
        v = best;
    }

    double lag = t;
    if (t < lagLimit)
    {
        const double a = nd[(std::size_t) t - 1], b = nd[(std::size_t) t], c = nd[(std::size_t) t + 1];
        const double curvature = a - 2.0 * b + c;
        if (std::abs(curvature) > 1e-12)
        {
            const double offset = 0.5 * (a - c) / curvature;
            if (std::abs(offset) <= 0.5)
                lag += offset;
        }
    }
    if (lag <= 0.0)
        return {};
    const double f = sampleRate / lag;
    if (startsAbove)
        return { 0.0, f > highestHz ? f : 0.0 };
    return { f >= lowestHz && f <= highestHz ? f : 0.0, 0.0 };
}

double medianOf(std::vector<double>& values)
{
    const std::size_t middle = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + (std::ptrdiff_t) middle, values.end());
    double median = values[middle];
    if (values.size() % 2 == 0)
    {
        const double below = *std::max_element(values.begin(), values.begin() + (std::ptrdiff_t) middle);
        median = 0.5 * (median + below);
    }
    return median;
}

// Every frame's result: the voiced frames within range with their positions, and the pitches
// of the frames that lie above it.
struct FramePitches
{
    std::vector<ResynthesisFramePitch> inRange;
    std::vector<double> above;

    // The median of the frames within range, or 0 when none gave one.
    double estimate() const
    {
        if (inRange.empty())
            return 0.0;
        std::vector<double> values;
        values.reserve(inRange.size());
        for (const auto& frame : inRange)
            values.push_back(frame.hz);
        return limitHz(medianOf(values));
    }
};

FramePitches collectFramePitches(const float* samples, int count, double sampleRate)
{
    FramePitches pitches;
    if (samples == nullptr || ! (sampleRate > 0.0) || count < frameSize)
        return pitches;
    const int lagLimit = (int) std::min<double>(std::ceil(sampleRate / lowestHz), maxLag);
    if (lagLimit < 5)
        return pitches;

    DifferenceWork work(lagLimit);
    pitches.inRange.reserve((std::size_t) (count / frameHop + 1));
    for (int start = 0; start + frameSize <= count; start += frameHop)
    {
        const FrameResult r = frameFundamental(samples + start, sampleRate, lagLimit, work);
        if (r.inRange > 0.0)
            pitches.inRange.push_back({ start, r.inRange });
        else if (r.above > 0.0)
            pitches.above.push_back(r.above);
    }
    return pitches;
}
} // namespace

int fundamentalProbeFftSize(double sampleRate)
{
    if (sampleRate / 8192.0 <= 4.0)
        return 8192;
    if (sampleRate / 16384.0 <= 4.0)
        return 16384;
    return 65536;
}

double estimateFundamental(const float* samples, int count, double sampleRate)
{
    return collectFramePitches(samples, count, sampleRate).estimate();
}

double validateFundamentalAgainstSpectrum(double f0, const std::vector<float>& spectrum, double sampleRate,
                                          int fftSize)
{
    if (! std::isfinite(f0) || ! (f0 > 0.0) || ! (sampleRate > 0.0) || fftSize <= 0 || spectrum.size() <= 2)
        return f0;

    const int bins = (int) spectrum.size();
    float highest = 0.0f;
    for (int k = 1; k < bins; ++k)
        highest = std::max(highest, spectrum[(std::size_t) k]);
    if (! (highest > 0.0f))
        return f0;

    const double binHz = sampleRate / fftSize;
    struct Peak
    {
        double frequency;
        double weight;
    };
    std::vector<Peak> peaks;
    for (int k = 2; k <= bins - 2; ++k)
    {
        const float m = spectrum[(std::size_t) k];
        if (m > spectrum[(std::size_t) k - 1] && m >= spectrum[(std::size_t) k + 1] && m >= 0.01f * highest)
            peaks.push_back({ k * binHz, (double) m });
    }
    if (peaks.empty())
        return f0;

    const double tolerance = 1.1 * binHz;
    const double candidates[3] = { f0, f0 / 2.0, 2.0 * f0 };
    double scores[3] = {};
    bool lowMatch[3] = {};
    bool takesPart[3] = {};
    // Half the estimate explains every peak the estimate explains, and any small bump near
    // itself (a voice's smeared harmonics, hum, a noise floor) would make it win. It takes part
    // only on real evidence: a peak of its own, or one of its first odd harmonics (which the
    // estimate cannot explain), within 20 dB of the estimate's own peak.
    double ownPeak[3] = {};
    double oddHarmonic[3] = {};
    double strongestMatch[3] = {};
    for (int c = 0; c < 3; ++c)
    {
        const double candidate = candidates[c];
        for (const Peak& p : peaks)
        {
            const long long q = std::llround(p.frequency / candidate);
            if (std::abs(p.frequency - (double) std::max(1LL, q) * candidate) <= tolerance)
            {
                scores[c] += p.weight;
                strongestMatch[c] = std::max(strongestMatch[c], p.weight);
                if (q <= 1)
                {
                    lowMatch[c] = true;
                    ownPeak[c] = std::max(ownPeak[c], p.weight);
                }
                if (q == 3 || q == 5)
                    oddHarmonic[c] = std::max(oddHarmonic[c], p.weight);
            }
        }
        takesPart[c] = candidate >= lowestHz && candidate <= highestHz;
    }
    const double reference = ownPeak[0] > 0.0 ? ownPeak[0] : strongestMatch[0];
    if (std::max(ownPeak[1], oddHarmonic[1]) < halfEvidenceRatio * reference)
        takesPart[1] = false;
    double best = 0.0;
    for (int c = 0; c < 3; ++c)
        if (takesPart[c])
            best = std::max(best, scores[c]);

    double chosen = 0.0;
    for (int c = 0; c < 3; ++c)
        if (takesPart[c] && lowMatch[c] && scores[c] == best && (chosen == 0.0 || candidates[c] < chosen))
            chosen = candidates[c];
    return chosen > 0.0 ? chosen : f0;
}

double estimateFromAverageSpectrum(const std::vector<float>& spectrum, double sampleRate, int fftSize)
{
    const double peak = strongestSpectralPeakHz(spectrum, sampleRate, fftSize, lowestHz, highestHz);
    return peak > 0.0 ? limitHz(peak) : 0.0;
}

double detectFundamental(const float* samples, int count, double sampleRate, std::atomic<bool>& cancel,
                         std::atomic<float>* progress, float progressFrom, float progressTo)
{
    FramePitches pitches = collectFramePitches(samples, count, sampleRate);
    const double estimate = pitches.estimate();
    if (cancel.load())
        return 0.0;

    ResynthesisStftSummary summary;
    if (runFirstStftPass(samples, count, sampleRate, fundamentalProbeFftSize(sampleRate), ResynthesisWindow::hann,
                         cancel, progress, progressFrom, progressTo, summary)
        != ResynthesisStepResult::ok)
        return 0.0;

    double f = 0.0;
    if (pitches.above.size() > pitches.inRange.size())
        f = subharmonicOfHighTone(medianOf(pitches.above), summary.averageSpectrum, sampleRate, summary.fftSize);
    else if (estimate > 0.0)
    {
        f = validateFundamentalAgainstSpectrum(estimate, summary.averageSpectrum, sampleRate, summary.fftSize);
        // The averaged spectrum of a voice is dense enough that half of any estimate explains it
        // as well as the estimate does; the lower octave is taken only where the frames show it.
        if (f < estimate && ! lowerOctaveIsPresent(samples, count, sampleRate, estimate, pitches.inRange))
            f = estimate;
    }
    else
        f = estimateFromAverageSpectrum(summary.averageSpectrum, sampleRate, summary.fftSize);
    return f > 0.0 && std::isfinite(f) ? f : 0.0;
}

} // namespace tormeldrizzek
