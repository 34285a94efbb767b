#include "resynthesis/ResynthesisFundamental.h"

#include "resynthesis/ResynthesisCombContour.h"
#include "resynthesis/ResynthesisContourContinuation.h"
#include "resynthesis/ResynthesisFirstPass.h"
#include "resynthesis/ResynthesisHarmonicSum.h"
#include "resynthesis/ResynthesisHearingWeight.h"
#include "resynthesis/ResynthesisHighTone.h"
#include "resynthesis/ResynthesisLimits.h"
#include "resynthesis/ResynthesisOctaveContour.h"
#include "resynthesis/ResynthesisOctaveEvidence.h"
#include "resynthesis/ResynthesisOddHarmonics.h"
#include "resynthesis/ResynthesisTelephoneBand.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace tormeldrizzek
{
namespace
{
// Frames last as long at every rate (2048 samples at 44.1 kHz) and follow each other every
// quarter of that: a pitch is read from stretches short enough to hold it, and a phrase's frames
// are equally spaced in time, so their median is the median of its contour over time.
constexpr double frameSeconds = 2048.0 / 44100.0;
constexpr int hopsPerFrame = 4;
// A frame compares lags up to this share of its length; beyond it too little is compared.
constexpr double reachOfFrame = 0.5;
// Frames long enough for the period of the lowest root, for tones whose period the short frames
// cannot reach: the lowest root's period fits this many times.
constexpr double longFramePeriods = 2.4;
constexpr double quietRms = 0.0031622776601683794; // 10^-2.5
constexpr double dipThreshold = 0.15;
constexpr double octaveCheckFloor = 0.02;
// Most the difference of two stretches may be against their summed energy for them to count as
// alike: 0.3 is a correlation of 0.7 (a tone still passes when it has decayed to a third over
// the lag); 1 is two unrelated stretches.
constexpr double alikeShare = 0.3;
constexpr double halfEvidenceRatio = 0.1; // -20 dB
// A rough voice's frame: its deepest dip under this, the dip taken within this much of it, and
// its stretches alike within this share.
constexpr double roughDipThreshold = 0.35;
constexpr double roughDipMargin = 0.1;
// A voice without its lowest band is read from its positive half, whose clipped edges leave every
// period's dip shallower: its rough frames may dip this deep (a neighbour must still agree).
constexpr double bandLimitedRoughDipThreshold = 0.4;
constexpr double roughAlikeShare = 0.5;
// Read from its positive half, a voice without its lowest band rings at its first formant, whose
// period need not divide the voice's: there a rough frame's earlier dip, nearly as deep as its
// deepest, stands for the period only where the deepest lies at a whole multiple of it (within
// this share of the deepest's lag and a sample).
constexpr double ringingSlack = 0.04;
// Where the clipped half-wave leaves even its rough frames too few to give a pitch (a low, short,
// breathy word), a rough frame counts when a frame beside it shows the same period this deep: the
// voice is there, just shallower than the rough threshold in the frames around it. Noise seldom
// dips under the rough threshold at all.
constexpr double bandLimitedEchoDipThreshold = 0.5;
// A rough frame counts only where a frame beside it (they overlap by three quarters) heard about
// the same pitch: chance dips land anywhere, a voice moves little over a hop. Little is up to a
// semitone and a half: the end of a spoken letter or an exclamation falls ten semitones in a tenth
// of a second, and there every frame is a rough one, its period moving within it.
constexpr double roughNeighbourCents = 160.0;
// The most voiced frames a signal needs for them to give its pitch.
constexpr int fewestVoicedFrames = 3;
// Frames that sound more than 35 dB under the loudest are not looked at: a word's last syllable,
// plainly voiced, may fade 33 dB under its first.
constexpr double quietestShareOfLoudest = 0.000316; // of its weighted power
// Without its lowest band a voice has lost its strongest partials, the more the lower it speaks,
// and with them the hum and rumble the limits above keep out: its low stretches, far quieter than
// its high ones, still count down to 40 dB under the loudest and 70 dB under full scale.
constexpr double bandLimitedQuietestShare = 0.0001;
constexpr double bandLimitedQuietRms = 0.00031622776601683794; // 10^-3.5
// Frames of a held tone agree within this, and its partials may move it this far.
constexpr double steadyCents = 25.0;
// The bands that tell a voice without its fundamental (see lacksItsLowestBand).
constexpr double pi = 3.141592653589793;
// A telephone's band leaves under 1 % below about 250 Hz, through four one-pole low-passes (24 dB
// an octave, steep enough that a female voice's strong second harmonic at 400 Hz does not leak
// past it); a voice's fundamental, even a weak one, puts more there.
constexpr double lowestBandHz = 250.0, lowestBandShare = 0.01;
constexpr int lowestBandPoles = 4;
constexpr double harmonicBandHz = 1000.0, harmonicBandShare = 0.3;
// How near half the short frames' pitch the long frames' must lie to replace it.
constexpr double octaveSlackCents = 100.0;
// Frames of one stretch of voice lie at most this many hops apart; an octave's jump between them
// costs as much as this many units of a frame's evidence for either octave (see below).
constexpr int contourGapHops = 2;
constexpr double contourJumpCost = 2.0;
// On the partial combs' path a voice carries on over a gap of this many hops (about 90 ms, a
// consonant between two vowels): a short stretch read at twice its pitch, where the combs of the
// reading and of its half fit about as well, takes the octave of the stretches beside it rather
// than standing alone.
constexpr int combPathGapHops = 8;
// A frame's evidence for the octave below its reading, as a cost (negative where it favours it):
// odd harmonics of the lower octave this loud against the reading's harmonics beside them (see
// ResynthesisOddHarmonics) are neutral, every 3 dB louder or softer a unit for one side, up to two;
// and a doubled period that dips half as deep as the reading's costs two units more (one that
// dips deeper, as much less). A voice whose periods alternate (a creaky or breathy one) may show
// odd harmonics of half its pitch as well, but its doubled period dips shallower than its own.
constexpr double evenOddLevelDb = -7.0;
constexpr double oddLevelPerCostDb = 3.0;
constexpr double mostOctaveCost = 2.0;
constexpr double costPerShallowerOctave = 2.0;
// An estimate's own partial this strong against the one an octave up keeps the octave.
constexpr double ownPartialShare = 0.1; // -20 dB

double limitHz(double f)
{
    return std::clamp(f, resynthesisLowestRootHz, resynthesisHighestRootHz);
}

// Where the frames lie and how far they look.
struct FrameGrid
{
    int size = 0;
    int hop = 0;
    int lagLimit = 0;
    int order = 0; // of the correlation transform: at least size + lagLimit points

    static FrameGrid make(int size, int lagLimit)
    {
        FrameGrid g;
        g.size = size;
        g.hop = std::max(1, size / hopsPerFrame);
        g.lagLimit = lagLimit;
        g.order = 1;
        while ((1 << g.order) < size + lagLimit)
            ++g.order;
        return g;
    }

    static FrameGrid shortFrames(double sampleRate)
    {
        const int size = (int) std::lround(frameSeconds * sampleRate);
        return make(size, (int) std::min(std::ceil(sampleRate / resynthesisLowestRootHz), reachOfFrame * size));
    }

    static FrameGrid longFrames(double sampleRate)
    {
        const double lowestPeriod = sampleRate / resynthesisLowestRootHz;
        return make((int) std::ceil(longFramePeriods * lowestPeriod), (int) std::ceil(lowestPeriod));
    }
};

// Fixed work buffers of the time-domain estimate, allocated once per call.
struct DifferenceWork
{
    explicit DifferenceWork(const FrameGrid& g)
        : size(g.size),
          fftSize(1 << g.order),
          fft(g.order),
          spectrum((std::size_t) fftSize * 2),
          centred((std::size_t) g.size),
          energy((std::size_t) g.size + 1),
          difference((std::size_t) g.lagLimit + 1),
          normalised((std::size_t) g.lagLimit + 1)
    {
    }

    const int size; // samples per frame
    const int fftSize;
    double roughThreshold = roughDipThreshold;
    double echoThreshold = 0.0; // see FrameResult::echo; 0 where no frame is read that way
    bool skipsRinging = false;  // see ringingSlack
    double quietThreshold = quietRms;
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
    double weak = 0.0; // a rough voice's pitch within range, from its best dip (see below)
    // A band-limited frame too shallow to be a rough one: the pitch of its best dip, which may only
    // confirm a rough frame beside it.
    double echo = 0.0;
    bool beyond = false;   // the difference still falls at the longest lag: a period out of reach
    double loudness = 0.0; // the frame's power as heard
    bool silent = false;   // under the quietest level looked at
    // The in-range pitch an octave down (its period doubled, where the frame reaches it and the
    // stretches are alike there): the other octave a contour may take the frame at.
    double lower = 0.0;
    double depth = 1.0, lowerDepth = 1.0; // the normalised difference at the reading's period and twice it
};

// The dip's lag to a fraction of a sample, on a parabola through the raw difference: the
// normalised one leans towards short lags (it grows with the lag), which at low rates, a few
// samples to a period, reads several cents sharp.
double refinedLag(int t, int lagLimit, const std::vector<double>& d)
{
    double lag = t;
    if (t < lagLimit)
    {
        const double a = d[(std::size_t) t - 1], b = d[(std::size_t) t], c = d[(std::size_t) t + 1];
        const double curvature = a - 2.0 * b + c;
        if (std::abs(curvature) > 1e-12)
        {
            const double offset = 0.5 * (a - c) / curvature;
            if (std::abs(offset) <= 0.5)
                lag += offset;
        }
    }
    return lag;
}

// The lag `t`, or a multiple of it (`multiple` times, repeatedly) whose dip is much deeper:
// under `ratio` times the dip at `t`, and its stretches alike in the same ratio against their own
// loudness (at long lags the normalisation alone would pass two quiet stretches).
template <typename Unlikeness>
int longerPeriod(int t, int lagLimit, const DifferenceWork& w, const Unlikeness& unlikeness, double ratio, int multiple)
{
    const auto& nd = w.normalised;
    double v = nd[(std::size_t) t];
    while (v > octaveCheckFloor && multiple * t <= lagLimit)
    {
        int bestLag = multiple * t;
        double best = nd[(std::size_t) bestLag];
        for (int lag = multiple * t - 2; lag <= std::min(multiple * t + 2, lagLimit); ++lag)
            if (nd[(std::size_t) lag] < best)
            {
                best = nd[(std::size_t) lag];
                bestLag = lag;
            }
        if (!(best < ratio * v) || !(unlikeness(bestLag) < ratio * unlikeness(t)))
            break;
        t = bestLag;
        v = best;
    }
    return t;
}

// A speaking voice with jitter, shimmer, creak and breath seldom dips under the threshold, yet
// its frames are periodic enough to show their pitch: the deepest dip within range, taken at the
// first dip nearly as deep (a dip at twice the period is about as deep), when it is deep enough
// and the stretches it compares are alike enough. Lags beyond half the frame are not used: there
// too little of the frame is compared to tell a period from two quiet stretches.
template <typename Unlikeness>
double roughFramePitch(double sampleRate, int lagLimit, const DifferenceWork& w, const Unlikeness& unlikeness,
                       double threshold, int& lagFound)
{
    const auto& nd = w.normalised;
    const int first = std::max(2, (int) std::ceil(sampleRate / resynthesisHighestRootHz));
    const int last = std::min(lagLimit - 1, w.size / 2);
    double deepest = threshold;
    int deepestLag = 0;
    for (int k = first; k <= last; ++k)
        if (nd[(std::size_t) k] < deepest)
        {
            deepest = nd[(std::size_t) k];
            deepestLag = k;
        }
    if (!(deepest < threshold))
        return 0.0;
    const auto dividesDeepest = [&](int k) {
        if (!w.skipsRinging)
            return true;
        const int n = std::max(1, (int) std::lround((double) deepestLag / k));
        return std::abs(deepestLag - n * k) <= ringingSlack * deepestLag + 1.0;
    };
    for (int k = first; k <= last; ++k)
    {
        const double v = nd[(std::size_t) k];
        if (v <= deepest + roughDipMargin && v <= nd[(std::size_t) k - 1] && v <= nd[(std::size_t) k + 1]
            && dividesDeepest(k))
        {
            if (!(unlikeness(k) < roughAlikeShare))
                return 0.0;
            const double f = sampleRate / refinedLag(k, lagLimit, w.difference);
            lagFound = k;
            return f >= resynthesisLowestRootHz && f <= resynthesisHighestRootHz ? f : 0.0;
        }
    }
    return 0.0;
}

// The frame's pitch an octave down, where the frame reaches twice the period `t` and the stretches
// are alike there, with both dips' depths.
template <typename Alike>
void findLowerOctave(FrameResult& result, int t, double sampleRate, int lagLimit, const DifferenceWork& w,
                     const Alike& stretchesAlike)
{
    const auto& nd = w.normalised;
    if (2 * t + 2 > lagLimit)
        return;
    int lowerLag = 2 * t;
    for (int k = 2 * t - 2; k <= 2 * t + 2; ++k)
        if (nd[(std::size_t) k] < nd[(std::size_t) lowerLag])
            lowerLag = k;
    const double lower = sampleRate / refinedLag(lowerLag, lagLimit, w.difference);
    if (!stretchesAlike(lowerLag) || lower < resynthesisLowestRootHz)
        return;
    result.lower = lower;
    result.depth = nd[(std::size_t) t];
    result.lowerDepth = nd[(std::size_t) lowerLag];
}

FrameResult frameFundamental(const float* x, double sampleRate, int lagLimit, DifferenceWork& w)
{
    double sumSquares = 0.0, sum = 0.0;
    for (int i = 0; i < w.size; ++i)
    {
        sumSquares += (double) x[i] * x[i];
        sum += x[i];
    }
    FrameResult result;
    if (std::sqrt(sumSquares / w.size) < w.quietThreshold)
    {
        result.silent = true;
        return result;
    }

    const double mean = sum / w.size;
    w.energy[0] = 0.0;
    for (int i = 0; i < w.size; ++i)
    {
        const float y = (float) (x[i] - mean);
        w.centred[(std::size_t) i] = y;
        w.energy[(std::size_t) i + 1] = w.energy[(std::size_t) i] + (double) y * y;
    }

    // Autocorrelation by FFT: squared magnitudes of the zero-padded frame, transformed back
    // (JUCE's inverse already scales by 1 / size).
    std::fill(w.spectrum.begin(), w.spectrum.end(), 0.0f);
    std::copy(w.centred.begin(), w.centred.begin() + w.size, w.spectrum.begin());
    w.fft.performRealOnlyForwardTransform(w.spectrum.data(), true);
    for (int k = 0; k <= w.fftSize / 2; ++k)
    {
        const float re = w.spectrum[(std::size_t)(2 * k)], im = w.spectrum[(std::size_t)(2 * k + 1)];
        w.spectrum[(std::size_t)(2 * k)] = re * re + im * im;
        w.spectrum[(std::size_t)(2 * k + 1)] = 0.0f;
    }
    w.fft.performRealOnlyInverseTransform(w.spectrum.data());
    const float* r = w.spectrum.data();

    const double total = w.energy[w.size];
    auto& d = w.difference;
    auto& nd = w.normalised;
    nd[0] = 1.0;
    double running = 0.0;
    for (int k = 1; k <= lagLimit; ++k)
    {
        const double value = (total - w.energy[(std::size_t) k] + w.energy[(std::size_t)(w.size - k)] - 2.0 * r[k])
                             / (double) (w.size - k);
        d[(std::size_t) k] = std::max(0.0, value);
        running += d[(std::size_t) k];
        nd[(std::size_t) k] = running > 1e-12 ? k * d[(std::size_t) k] / running : 1.0;
    }

    // The normalisation above measures a lag's difference against the whole frame's; at long
    // lags only a short stretch at each end of the frame is compared, and where those are quiet
    // (a fast voice's syllable in between) the difference is small without being alike. A dip
    // counts only when the two stretches are alike against their own loudness.
    const auto unlikeness = [&](int k) {
        const double compared = w.energy[(std::size_t)(w.size - k)] + total - w.energy[(std::size_t) k];
        return compared > 0.0 ? d[(std::size_t) k] * (w.size - k) / compared : 1.0;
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
    {
        // Still falling at the longest lag, with nothing as deep before it: the period lies
        // beyond what the frame can compare.
        const auto deepest = std::min_element(nd.begin() + 2, nd.begin() + lagLimit + 1);
        result.beyond = deepest == nd.begin() + lagLimit && *deepest < roughDipThreshold;
        int roughLag = 0;
        result.weak =
            result.beyond ? 0.0 : roughFramePitch(sampleRate, lagLimit, w, unlikeness, w.roughThreshold, roughLag);
        if (result.weak > 0.0)
            findLowerOctave(result, roughLag, sampleRate, lagLimit, w, stretchesAlike);
        else if (!result.beyond && w.echoThreshold > w.roughThreshold)
            result.echo = roughFramePitch(sampleRate, lagLimit, w, unlikeness, w.echoThreshold, roughLag);
        return result;
    }
    while (t + 1 <= lagLimit && nd[(std::size_t) t + 1] < nd[(std::size_t) t])
        ++t;
    if (t == lagLimit)
    {
        result.beyond = true;
        return result;
    }
    // A first dip above the range never gives a fundamental, even when the octave check below
    // would move it into range; it only tells of a tone above the range.
    const bool startsAbove = sampleRate / t > resynthesisHighestRootHz;

    // A dip at twice the lag that is much deeper means the first dip was an octave too high.
    t = longerPeriod(t, lagLimit, w, unlikeness, 0.5, 2);

    const double lag = refinedLag(t, lagLimit, d);
    if (lag <= 0.0)
        return result;
    const double f = sampleRate / lag;
    if (startsAbove)
        result.above = f > resynthesisHighestRootHz ? f : 0.0;
    else
        result.inRange = f >= resynthesisLowestRootHz && f <= resynthesisHighestRootHz ? f : 0.0;
    if (result.inRange > 0.0)
        findLowerOctave(result, t, sampleRate, lagLimit, w, stretchesAlike);
    return result;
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

// Every frame's result: the voiced frames within range with their positions (those that dip
// under the threshold, and a rough voice's, see roughFramePitch), and the pitches of the frames
// that lie above it.
struct FramePitches
{
    std::vector<ResynthesisFramePitch> inRange;
    std::vector<ResynthesisFramePitch> rough;
    // A band-limited voice's frames that show no period but carry on the contour beside them.
    std::vector<ResynthesisFramePitch> continued;
    std::vector<double> above;
    int frames = 0;           // every frame examined
    int beyond = 0;           // frames whose period lies beyond their longest lag
    int audible = 0;          // frames loud enough to be looked at
    bool bandLimited = false; // read from a voice without its lowest band

    // Most voiced frames are a rough voice's, or those under the threshold are too few to go by.
    bool isRough() const
    {
        return !rough.empty()
               && (inRange.size() * 2 < inRange.size() + rough.size() || (int) inRange.size() < fewestVoiced());
    }

    // Voiced frames a signal needs for them to give its pitch rather than chance: up to three,
    // one in eight of its frames.
    int fewestVoiced() const { return std::clamp(frames / 8, 1, fewestVoicedFrames); }

    // The frames the pitch is read from: every voiced frame, in the order of the signal. A
    // phrase's glides dip less deep than its held vowels; its root is the median of the whole
    // contour, not of its steadiest part. (A rough frame has a neighbour that agrees with it, so
    // one or two odd frames do not decide.)
    std::vector<ResynthesisFramePitch> voiced() const
    {
        std::vector<ResynthesisFramePitch> all;
        all.reserve(inRange.size() + rough.size() + continued.size());
        all.insert(all.end(), inRange.begin(), inRange.end());
        all.insert(all.end(), rough.begin(), rough.end());
        all.insert(all.end(), continued.begin(), continued.end());
        std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.start < b.start; });
        return all;
    }

    // The middle half of the frames lies within `steadyCents` of each other: a held tone.
    bool isSteady(const std::vector<ResynthesisFramePitch>& voicedFrames) const
    {
        if ((int) voicedFrames.size() < fewestVoiced() || voicedFrames.empty())
            return false;
        std::vector<double> values;
        values.reserve(voicedFrames.size());
        for (const auto& frame : voicedFrames)
            values.push_back(frame.hz);
        std::sort(values.begin(), values.end());
        const double low = values[values.size() / 4], high = values[(3 * values.size()) / 4];
        return low > 0.0 && 1200.0 * std::log2(high / low) <= steadyCents;
    }

    // The median of the voiced frames; 0 when they are too few. A rough voice's frames scatter
    // more, and the mean of two middle ones far apart would be a pitch no frame gave: its
    // median is the lower middle frame.
    double estimateOf(const std::vector<ResynthesisFramePitch>& voicedFrames) const
    {
        if (voicedFrames.empty() || (int) voicedFrames.size() < fewestVoiced())
            return 0.0;
        std::vector<double> values;
        values.reserve(voicedFrames.size());
        for (const auto& frame : voicedFrames)
            values.push_back(frame.hz);
        if (!isRough())
            return limitHz(medianOf(values));
        const auto lowerMiddle = values.begin() + (std::ptrdiff_t)((values.size() - 1) / 2);
        std::nth_element(values.begin(), lowerMiddle, values.end());
        return limitHz(*lowerMiddle);
    }
};

// A voice without its lowest partial shows its second harmonic as the period in some frames, most
// where that harmonic sits on the first formant. Each such frame's difference function cannot tell
// (a doubled period always dips about as deep), but its spectrum can: the odd harmonics of the
// lower pitch sound between the reading's. Each frame leans to the octave its spectrum shows, and
// the frames beside it decide where it shows neither clearly: a jump of an octave costs as much as
// one frame's clearest evidence.
void followContourOctaves(std::vector<ResynthesisFramePitch>& clean, std::vector<ResynthesisFramePitch>& rough,
                          const std::vector<FrameResult>& results, int hop, const float* band, int count,
                          double sampleRate)
{
    std::vector<ResynthesisFramePitch*> frames;
    frames.reserve(clean.size() + rough.size());
    for (auto& f : clean)
        frames.push_back(&f);
    for (auto& f : rough)
        frames.push_back(&f);
    std::sort(frames.begin(), frames.end(), [](const auto* a, const auto* b) { return a->start < b->start; });
    ResynthesisOddHarmonics oddHarmonics(sampleRate);
    std::vector<ResynthesisOctaveChoice> choices;
    choices.reserve(frames.size());
    for (const auto* frame : frames)
    {
        const FrameResult& r = results[(std::size_t)(frame->start / hop)];
        double lowerCost = 0.0;
        if (r.lower > 0.0)
        {
            const double level =
                oddHarmonics.lowerOctaveLevel(band, count, frame->start + frame->length / 2, frame->hz, lowestBandHz);
            // Dips under the octave check's floor are all as deep as a period's can be.
            const double shallower =
                std::log2(std::max(r.lowerDepth, octaveCheckFloor) / std::max(r.depth, octaveCheckFloor));
            lowerCost = std::clamp((evenOddLevelDb - level) / oddLevelPerCostDb, -mostOctaveCost, mostOctaveCost)
                        + costPerShallowerOctave * shallower;
        }
        choices.push_back({ frame->start, frame->hz, r.lower, lowerCost });
    }
    const std::vector<double> chosen = followOctaves(choices, contourGapHops * hop, contourJumpCost);
    for (std::size_t i = 0; i < frames.size(); ++i)
        frames[i]->hz = chosen[i];
}

// A voice without its lowest band: every voiced frame's pitch at the subharmonic of its reading
// whose harmonics explain the partials of `original` (the signal before its positive half) around
// it, along a smooth contour.
void followPartialCombs(std::vector<ResynthesisFramePitch>& clean, std::vector<ResynthesisFramePitch>& rough,
                        const float* original, int count, double sampleRate, const FrameGrid& grid)
{
    std::vector<ResynthesisFramePitch> frames;
    frames.reserve(clean.size() + rough.size());
    std::merge(clean.begin(), clean.end(), rough.begin(), rough.end(), std::back_inserter(frames),
               [](const auto& a, const auto& b) { return a.start < b.start; });
    const std::vector<double> chosen = pitchesOnPartialCombs(frames, original, count, sampleRate,
                                                             sampleRate / grid.lagLimit, combPathGapHops * grid.hop);
    std::size_t i = 0, j = 0;
    for (std::size_t n = 0; n < frames.size(); ++n)
    {
        if (i < clean.size() && clean[i].start == frames[n].start)
            clean[i++].hz = chosen[n];
        else
            rough[j++].hz = chosen[n];
    }
}

// `samples` are what the frames read (a band-limited voice's positive half); `band` the signal
// itself, whose spectrum tells a band-limited voice's octave and its partials.
FramePitches collectFramePitches(const float* samples, const float* band, int count, double sampleRate,
                                 const FrameGrid& grid, bool bandLimited)
{
    FramePitches pitches;
    if (samples == nullptr || !(sampleRate > 0.0) || grid.size < 1 || count < grid.size || grid.lagLimit < 5)
        return pitches;

    DifferenceWork work(grid);
    if (bandLimited)
    {
        work.roughThreshold = bandLimitedRoughDipThreshold;
        work.echoThreshold = bandLimitedEchoDipThreshold;
        work.skipsRinging = true;
        work.quietThreshold = bandLimitedQuietRms;
    }
    pitches.bandLimited = bandLimited;
    pitches.frames = (count - grid.size) / grid.hop + 1;
    const std::vector<float> heard = heardSignal(samples, count, sampleRate);
    std::vector<FrameResult> results;
    results.reserve((std::size_t) pitches.frames);
    double loudest = 0.0;
    for (int start = 0; start + grid.size <= count; start += grid.hop)
    {
        results.push_back(frameFundamental(samples + start, sampleRate, grid.lagLimit, work));
        double power = 0.0;
        for (int i = start; i < start + grid.size; ++i)
            power += (double) heard[(std::size_t) i] * heard[(std::size_t) i];
        results.back().loudness = results.back().silent ? 0.0 : power;
        loudest = std::max(loudest, results.back().loudness);
    }

    // The pauses of a recording hold its hum, breath and rumble, periodic enough to pass for a
    // voice far below it and often as strong, yet far quieter to the ear: only frames that sound
    // within reach of the loudest count.
    const double quietest = loudest * (bandLimited ? bandLimitedQuietestShare : quietestShareOfLoudest);
    const auto pitchAt = [&](std::size_t i) {
        return i < results.size() && results[i].loudness >= quietest ? std::max(results[i].inRange, results[i].weak)
                                                                     : 0.0;
    };
    const auto agrees = [](double a, double b) {
        return a > 0.0 && b > 0.0 && std::abs(1200.0 * std::log2(a / b)) <= roughNeighbourCents;
    };
    pitches.inRange.reserve(results.size());
    std::vector<int> unvoiced;
    // A rough frame needs a neighbour that heard about its pitch; where that leaves too few frames
    // of a band-limited voice to give a pitch, a neighbour's shallower dip there does as well.
    const auto roughFrameHolds = [&](std::size_t i, bool echoesConfirm) {
        const auto neighbourAt = [&](std::size_t j) {
            return echoesConfirm && j < results.size() && results[j].loudness >= quietest
                       ? std::max(pitchAt(j), results[j].echo)
                       : pitchAt(j);
        };
        const double weak = results[i].weak;
        return weak > 0.0 && ((i > 0 && agrees(weak, neighbourAt(i - 1))) || agrees(weak, neighbourAt(i + 1)));
    };
    int strictlyVoiced = 0;
    for (std::size_t i = 0; i < results.size(); ++i)
        if (results[i].loudness >= quietest && results[i].loudness > 0.0
            && (results[i].inRange > 0.0 || roughFrameHolds(i, false)))
            ++strictlyVoiced;
    const bool echoesConfirm = bandLimited && strictlyVoiced < pitches.fewestVoiced();
    for (std::size_t i = 0; i < results.size(); ++i)
    {
        const FrameResult& r = results[i];
        if (!(r.loudness >= quietest) || !(r.loudness > 0.0))
            continue;
        ++pitches.audible;
        const ResynthesisFramePitch at{ (int) i * grid.hop, 0.0, grid.size };
        if (r.inRange > 0.0)
            pitches.inRange.push_back({ at.start, r.inRange, at.length });
        else if (roughFrameHolds(i, echoesConfirm))
            pitches.rough.push_back({ at.start, r.weak, at.length });
        else
        {
            unvoiced.push_back(at.start);
            if (r.above > 0.0)
                pitches.above.push_back(r.above);
            else if (r.beyond)
                ++pitches.beyond;
        }
    }
    if (bandLimited)
        followContourOctaves(pitches.inRange, pitches.rough, results, grid.hop, band, count, sampleRate);
    if (bandLimited && band != nullptr)
    {
        followPartialCombs(pitches.inRange, pitches.rough, band, count, sampleRate, grid);
        pitches.continued =
            continueVoicedContour(pitches.voiced(), unvoiced, grid.size, grid.hop, band, count, sampleRate);
    }
    return pitches;
}

// Under 1 % of the energy below about 250 Hz (through four one-pole low-passes), and over 30 %
// below about 1 kHz (through two).
bool lacksItsLowestBand(const float* samples, int count, double sampleRate)
{
    const double low = std::exp(-2.0 * pi * lowestBandHz / sampleRate);
    const double harmonics = std::exp(-2.0 * pi * harmonicBandHz / sampleRate);
    double a[lowestBandPoles] = {};
    double b1 = 0.0, b2 = 0.0, lowEnergy = 0.0, harmonicEnergy = 0.0, all = 0.0;
    for (int i = 0; i < count; ++i)
    {
        const double x = samples[i];
        double lowPassed = x;
        for (double& pole : a)
            lowPassed = pole = (1.0 - low) * lowPassed + low * pole;
        b1 = (1.0 - harmonics) * x + harmonics * b1;
        b2 = (1.0 - harmonics) * b1 + harmonics * b2;
        lowEnergy += lowPassed * lowPassed;
        harmonicEnergy += b2 * b2;
        all += x * x;
    }
    return all > 0.0 && harmonicEnergy > harmonicBandShare * all && lowEnergy < lowestBandShare * all;
}

// The short frames' pitches; where most of the voiced frames found a period longer than they can
// compare (a tone just above the lowest root), those of frames long enough for it.
FramePitches framePitchesOf(const float* samples, int count, double sampleRate)
{
    // Where the band of a voice's fundamental is empty while the band of its lower harmonics is
    // full (a telephone's band, 300 to 3400 Hz), frames look at the signal's positive half, as the
    // ear's hair cells do: the difference tones of the harmonics that remain bring the period
    // back, where otherwise a formant's ringing passes for it. A higher voice's partials just
    // above the band's edge pass the gentle test for its fundamental; a band cut sharply at both
    // ends is a telephone's all the same.
    std::vector<float> halfWave;
    const float* band = samples;
    const bool bandLimited =
        samples != nullptr && count > 0 && sampleRate > 0.0
        && (lacksItsLowestBand(samples, count, sampleRate) || soundsThroughATelephone(samples, count, sampleRate));
    if (bandLimited)
    {
        halfWave.resize((std::size_t) count);
        for (int i = 0; i < count; ++i)
            halfWave[(std::size_t) i] = std::max(0.0f, samples[i]);
        samples = halfWave.data();
    }
    const FrameGrid shortGrid = FrameGrid::shortFrames(sampleRate);
    FramePitches pitches = collectFramePitches(samples, band, count, sampleRate, shortGrid, bandLimited);
    if (pitches.beyond > (int) (pitches.inRange.size() + pitches.rough.size()))
    {
        FramePitches longer =
            collectFramePitches(samples, band, count, sampleRate, FrameGrid::longFrames(sampleRate), bandLimited);
        if (!longer.inRange.empty() || !longer.rough.empty())
            return longer;
    }
    // A pitch read from rough dips whose period, doubled, lies beyond the short frames' reach may
    // be the upper octave of one they cannot see (a contrabass's low E, whose second harmonic
    // leads; a clean dip would have been checked at twice its lag); frames long
    // enough to compare the lower period have the last word where they find it and the short
    // frames' spectra show it.
    const double estimate = pitches.estimateOf(pitches.voiced());
    if (estimate > 0.0 && pitches.isRough() && 2 * (int) std::ceil(sampleRate / estimate) > shortGrid.lagLimit
        && shortGrid.lagLimit < (int) std::ceil(sampleRate / resynthesisLowestRootHz))
    {
        FramePitches longer =
            collectFramePitches(samples, band, count, sampleRate, FrameGrid::longFrames(sampleRate), bandLimited);
        const double lower = longer.estimateOf(longer.voiced());
        if (lower > 0.0 && std::abs(1200.0 * std::log2(2.0 * lower / estimate)) < octaveSlackCents
            && lowerOctaveIsPresent(samples, count, sampleRate, estimate, pitches.voiced()))
            return longer;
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
    const FramePitches pitches = framePitchesOf(samples, count, sampleRate);
    return pitches.estimateOf(pitches.voiced());
}

std::vector<ResynthesisFramePitch> fundamentalFrames(const float* samples, int count, double sampleRate)
{
    return framePitchesOf(samples, count, sampleRate).voiced();
}

double validateFundamentalAgainstSpectrum(double f0, const std::vector<float>& spectrum, double sampleRate, int fftSize)
{
    if (!std::isfinite(f0) || !(f0 > 0.0) || !(sampleRate > 0.0) || fftSize <= 0 || spectrum.size() <= 2)
        return f0;

    const int bins = (int) spectrum.size();
    float highest = 0.0f;
    for (int k = 1; k < bins; ++k)
        highest = std::max(highest, spectrum[(std::size_t) k]);
    if (!(highest > 0.0f))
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
        takesPart[c] = candidate >= resynthesisLowestRootHz && candidate <= resynthesisHighestRootHz;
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
    const double peak =
        strongestSpectralPeakHz(spectrum, sampleRate, fftSize, resynthesisLowestRootHz, resynthesisHighestRootHz);
    return peak > 0.0 ? limitHz(peak) : 0.0;
}

double detectFundamental(const float* samples, int count, double sampleRate, std::atomic<bool>& cancel,
                         std::atomic<float>* progress, float progressFrom, float progressTo)
{
    FramePitches pitches = framePitchesOf(samples, count, sampleRate);
    const std::vector<ResynthesisFramePitch> voiced = pitches.voiced();
    const double estimate = pitches.estimateOf(voiced);
    if (cancel.load())
        return 0.0;

    ResynthesisStftSummary summary;
    if (runFirstStftPass(samples, count, sampleRate, fundamentalProbeFftSize(sampleRate), ResynthesisWindow::hann,
                         cancel, progress, progressFrom, progressTo, summary)
        != ResynthesisStepResult::ok)
        return 0.0;
    const auto& spectrum = summary.averageSpectrum;

    double f = 0.0;
    if (pitches.above.size() > voiced.size())
        f = subharmonicOfHighTone(medianOf(pitches.above), spectrum, sampleRate, summary.fftSize);
    else if (estimate > 0.0)
    {
        // A voice without its lowest band has no partial at its pitch by construction, so the
        // averaged spectrum's octave tests find nothing there and move it; their evidence holds
        // for a held tone, whose averaged partials are as sharp as one frame's, but a moving voice
        // smears them and its frames' contour knows better.
        const bool spectrumJudgesOctave = !pitches.bandLimited || pitches.isSteady(voiced);
        f = spectrumJudgesOctave ? validateFundamentalAgainstSpectrum(estimate, spectrum, sampleRate, summary.fftSize)
                                 : estimate;
        // The peak test above looks for a partial within a bin of each candidate; a gliding or
        // wavering pitch smears its partials, its median can miss its own peak by more, and a small
        // peak near twice it would win. Where the estimate's own partial is there, spread as it
        // may be, and not far under the one an octave up, the octave stays.
        if (f > estimate
            && partialLevelNear(estimate, spectrum, sampleRate, summary.fftSize)
                   >= ownPartialShare * partialLevelNear(f, spectrum, sampleRate, summary.fftSize))
            f = estimate;
        // The averaged spectrum of a voice is dense enough that half of any estimate explains it
        // as well as the estimate does; the lower octave is taken only where the frames show it.
        // A rough voice's frames already took the shortest period they show; its averaged
        // spectrum, smeared by intonation, cannot prove a lower one. Only the clean frames judge:
        // a rough frame's breath and jitter fill its spectrum between the harmonics.
        if (f < estimate
            && (pitches.isRough() || !lowerOctaveIsPresent(samples, count, sampleRate, estimate, pitches.inRange)))
            f = estimate;
        // Detuned voices of an ensemble make the period look twice as long; the spectrum has the
        // last word on an octave it holds nothing at.
        if (spectrumJudgesOctave)
            f = confirmOctaveAgainstSpectrum(f, spectrum, sampleRate, summary.fftSize);
        // Inharmonic partials (a glockenspiel's bar, a bell) have no common period; the one the
        // frames settle on lies between them, and the spectrum's own series tells the pitch.
        if (!spectrumHoldsPitch(f, spectrum, sampleRate, summary.fftSize))
        {
            const ResynthesisHarmonicFit fit = harmonicSumFundamental(spectrum, sampleRate, summary.fftSize);
            if (fit.harmonic && spectrumHoldsPitch(fit.hz, spectrum, sampleRate, summary.fftSize))
                f = fit.hz;
        }
        // A period of a few samples (a high tone at a low rate) is read a few cents off between
        // them; where the frames agree on a steady pitch, its partials give it exactly.
        if (f == estimate && pitches.isSteady(voiced))
        {
            const double exact = pitchOnPartials(f, spectrum, sampleRate, summary.fftSize);
            if (std::abs(1200.0 * std::log2(exact / f)) <= steadyCents)
                f = exact;
        }
    }
    else
    {
        const ResynthesisHarmonicFit fit = harmonicSumFundamental(spectrum, sampleRate, summary.fftSize);
        f = fit.harmonic ? confirmOctaveAgainstSpectrum(fit.hz, spectrum, sampleRate, summary.fftSize) : 0.0;
    }
    return f > 0.0 && std::isfinite(f) ? f : 0.0;
}

} // namespace tormeldrizzek
