#include "ReferencePitchTracker.h"

#include <algorithm>
#include <cmath>

namespace tormeldrizzek
{

namespace
{
constexpr double pi = 3.14159265358979323846;

// A signal read a fractional number of samples later, by a Hann-windowed sinc over 32 neighbours:
// linear or cubic interpolation would bias a period of a few samples (880 Hz at 8 kHz) by several
// cents. The kernel is the same for every sample of one shift, so it is made once.
class FractionalShift
{
public:
    explicit FractionalShift(double shift)
    {
        whole_ = (int) std::floor(shift);
        const double frac = shift - whole_;
        for (int k = 0; k < taps; ++k)
        {
            const double t = (double) (k - half + 1) - frac;
            const double sinc = t == 0.0 ? 1.0 : std::sin(pi * t) / (pi * t);
            weights_[k] = sinc * (0.5 + 0.5 * std::cos(pi * t / half));
        }
    }

    double at(const float* x, int index) const
    {
        const float* base = x + index + whole_ - half + 1;
        double sum = 0.0;
        for (int k = 0; k < taps; ++k)
            sum += base[k] * weights_[k];
        return sum;
    }

private:
    static constexpr int half = 16;
    static constexpr int taps = 2 * half;
    int whole_ = 0;
    double weights_[taps] = {};
};

// The difference of the window with itself a lag later, both halves placed symmetrically about
// the window's own place (`centred` is its first sample), so a glide reads at the frame's centre
// whatever the lag.
double squaredDifference(const float* centred, int window, double lag)
{
    const FractionalShift early(-0.5 * lag);
    const FractionalShift late(0.5 * lag);
    double sum = 0.0;
    for (int j = 0; j < window; ++j)
    {
        const double d = early.at(centred, j) - late.at(centred, j);
        sum += d * d;
    }
    return sum;
}

// The coarse difference at a whole lag, in float lanes the compiler can vectorise: this loop is
// nearly all of the tracker's time, and the picked lag is refined in double afterwards.
double laggedDifference(const float* early, int lag, int window)
{
    constexpr int lanes = 8;
    float partial[lanes] = {};
    const float* late = early + lag;
    int j = 0;
    for (; j + lanes <= window; j += lanes)
        for (int k = 0; k < lanes; ++k)
        {
            const float d = early[j + k] - late[j + k];
            partial[k] += d * d;
        }
    double sum = 0.0;
    for (float p : partial)
        sum += p;
    for (; j < window; ++j)
    {
        const double d = (double) early[j] - late[j];
        sum += d * d;
    }
    return sum;
}

double parabolicVertex(double left, double centre, double right)
{
    const double denominator = left - 2.0 * centre + right;
    if (denominator <= 0.0)
        return 0.0;
    return std::clamp(0.5 * (left - right) / denominator, -1.0, 1.0);
}

double percentile(const std::vector<double>& sorted, double p)
{
    const double position = p * (double) (sorted.size() - 1);
    const auto below = (size_t) std::floor(position);
    const auto above = std::min(below + 1, sorted.size() - 1);
    return sorted[below] + (position - (double) below) * (sorted[above] - sorted[below]);
}
} // namespace

double ReferencePitchTracker::refinePeriod(const float* frame, int window, double lag) const
{
    // Near its minimum the difference is a parabola in the lag: fits over shrinking steps, each on
    // the band-limited signal, land on the true period.
    for (double step : { 0.5, 0.125, 0.03125 })
    {
        const double left = squaredDifference(frame, window, lag - step);
        const double centre = squaredDifference(frame, window, lag);
        const double right = squaredDifference(frame, window, lag + step);
        lag += step * parabolicVertex(left, centre, right);
    }
    return lag;
}

std::vector<ReferencePitchTracker::Frame> ReferencePitchTracker::track(const float* samples, int numSamples,
                                                                       double sampleRate) const
{
    std::vector<Frame> frames;
    if (samples == nullptr || numSamples <= 0 || !(sampleRate > 0.0))
        return frames;
    const int window = std::max(8, (int) std::lround(settings_.windowSeconds * sampleRate));
    const int hop = std::max(1, (int) std::lround(settings_.hopSeconds * sampleRate));
    const int minLag = std::max(2, (int) std::floor(sampleRate / settings_.maxHz));
    const int maxLag = (int) std::ceil(sampleRate / settings_.minHz) + 2;
    constexpr int margin = 20;                 // room for the interpolator's taps around the longest lag
    const int reach = maxLag / 2 + 2 + margin; // how far a lagged copy reaches out of the window, either side
    if (numSamples < window + 2 * reach)
        return frames;

    std::vector<double> levels;
    for (int start = reach; start + window + reach <= numSamples; start += hop)
    {
        double energy = 0.0;
        for (int j = 0; j < window; ++j)
            energy += (double) samples[start + j] * samples[start + j];
        levels.push_back(std::sqrt(energy / window));
    }
    const double loudest = *std::max_element(levels.begin(), levels.end());
    const double quietest = loudest * std::pow(10.0, settings_.silenceDb / 20.0);

    std::vector<double> difference((size_t) maxLag + 2);
    std::vector<double> normalised((size_t) maxLag + 2);
    int index = 0;
    for (int start = reach; start + window + reach <= numSamples; start += hop, ++index)
    {
        Frame frame;
        frame.seconds = (start + 0.5 * window) / sampleRate;
        const float* x = samples + start;
        if (levels[(size_t) index] <= quietest || levels[(size_t) index] <= 0.0)
        {
            frames.push_back(frame);
            continue;
        }
        double running = 0.0;
        normalised[0] = 1.0;
        for (int lag = 1; lag <= maxLag + 1; ++lag)
        {
            const double sum = laggedDifference(x - lag / 2, lag, window);
            difference[(size_t) lag] = sum;
            running += sum;
            normalised[(size_t) lag] = running > 0.0 ? sum * lag / running : 1.0;
        }
        int best = -1;
        for (int lag = minLag; lag <= maxLag; ++lag)
        {
            if (normalised[(size_t) lag] < settings_.dipThreshold)
            {
                while (lag + 1 <= maxLag && normalised[(size_t) lag + 1] < normalised[(size_t) lag])
                    ++lag;
                best = lag;
                break;
            }
        }
        if (best < 0)
            best = (int) (std::min_element(normalised.begin() + minLag, normalised.begin() + maxLag + 1)
                          - normalised.begin());
        frame.dip = normalised[(size_t) best];
        if (frame.dip < settings_.voicingThreshold && best < maxLag)
        {
            const double period = refinePeriod(x, window, (double) best);
            frame.hz = sampleRate / period;
        }
        frames.push_back(frame);
    }
    dropSlips(frames);
    return frames;
}

void ReferencePitchTracker::dropSlips(std::vector<Frame>& frames) const
{
    std::vector<double> cents(frames.size(), 0.0);
    for (size_t i = 0; i < frames.size(); ++i)
        if (frames[i].hz > 0.0)
            cents[i] = 1200.0 * std::log2(frames[i].hz / 440.0);
    std::vector<double> around;
    std::vector<size_t> slipped;
    const auto reach = (size_t) std::max(1L, std::lround(settings_.slipSeconds / settings_.hopSeconds));
    for (size_t i = 0; i < frames.size(); ++i)
    {
        if (frames[i].hz <= 0.0)
            continue;
        around.clear();
        for (size_t j = i > reach ? i - reach : 0; j < std::min(frames.size(), i + reach + 1); ++j)
            if (frames[j].hz > 0.0)
                around.push_back(cents[j]);
        std::nth_element(around.begin(), around.begin() + (long) around.size() / 2, around.end());
        if (std::abs(cents[i] - around[around.size() / 2]) > settings_.slipCents)
            slipped.push_back(i);
    }
    // Decided on the contour as tracked, then dropped, so one slip does not move its neighbours' test.
    for (size_t i : slipped)
        frames[i].hz = 0.0;
}

ReferencePitchTracker::Summary ReferencePitchTracker::summarise(const std::vector<Frame>& frames,
                                                                double minVoicedSeconds) const
{
    Summary summary;
    std::vector<double> cents;
    for (const Frame& frame : frames)
        if (frame.hz > 0.0)
            cents.push_back(1200.0 * std::log2(frame.hz / 440.0));
    summary.voicedSeconds = (double) cents.size() * settings_.hopSeconds;
    if (cents.empty() || summary.voicedSeconds < minVoicedSeconds)
        return summary;
    std::sort(cents.begin(), cents.end());
    summary.medianHz = 440.0 * std::pow(2.0, percentile(cents, 0.5) / 1200.0);
    summary.spreadCents = percentile(cents, 0.75) - percentile(cents, 0.25);
    return summary;
}

} // namespace tormeldrizzek
