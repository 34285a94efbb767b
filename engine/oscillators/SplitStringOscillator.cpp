#include "engine/oscillators/SplitStringOscillator.h"

#include "engine/oscillators/ModuleParameters.h"
#include "engine/oscillators/PluckExcitation.h"
#include "engine/oscillators/SplitStringTuning.h"
#include "engine/oscillators/StringResonance.h"
#include "engine/primitives/ClampUnit.h"
#include "engine/primitives/OnePole.h"

#include <algorithm>
#include <cmath>

namespace tormeldrizzek
{

namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double twoPi = 2.0 * pi;
constexpr float outputGain = 0.0625f; // every model adds into the voice at 1/16
constexpr double minimumDelay = 2.0;  // keeps both interpolation taps behind the write position
constexpr double glideSeconds = 0.005;
constexpr double maximumJunction = 0.98; // full tension reflects 98 %, never a closed wall
constexpr float denormalFloor = 1e-15f;

// max(x, 2) that also sends NaN to 2, so no delay ever becomes a NaN index.
double atLeastMinimumDelay(double x) noexcept
{
    return x >= minimumDelay ? x : minimumDelay;
}

double cleanPlane(double hz) noexcept
{
    return (hz > 0.0 && std::isfinite(hz)) ? hz : 0.0;
}

// One linearly interpolated read position `delay` samples behind `writePos`.
struct Tap
{
    int i0;
    int i1;
    float frac;
};

Tap tapBehind(int writePos, double delay, int length) noexcept
{
    const double position = static_cast<double>(writePos) - delay;
    const double whole = std::floor(position);
    int i0 = static_cast<int>(whole);
    if (i0 < 0)
        i0 += length;
    const int i1 = (i0 + 1 < length) ? i0 + 1 : 0;
    return { i0, i1, static_cast<float>(position - whole) };
}

float read(const float* line, const Tap& t) noexcept
{
    return line[t.i0] + t.frac * (line[t.i1] - line[t.i0]);
}
} // namespace

SplitStringOscillator::SplitStringOscillator()
{
    prepare(44100.0, 0);
}

SplitStringOscillator::SplitStringOscillator(std::int64_t noiseSeed) : random(noiseSeed)
{
    prepare(44100.0, 0);
}

void SplitStringOscillator::prepare(double newSampleRate, int maximumBlockSize)
{
    (void) maximumBlockSize;
    sampleRate = (newSampleRate > 0.0 && std::isfinite(newSampleRate)) ? newSampleRate : 44100.0;
    // Room for half a period of 20 Hz in each segment direction, plus the interpolation taps.
    capacity = static_cast<int>(std::ceil(sampleRate / 20.0)) + 2;
    seg1ToJunction.assign(static_cast<std::size_t>(capacity), 0.0f);
    seg1FromJunction.assign(static_cast<std::size_t>(capacity), 0.0f);
    seg2FromJunction.assign(static_cast<std::size_t>(capacity), 0.0f);
    seg2ToJunction.assign(static_cast<std::size_t>(capacity), 0.0f);
    pluckBuffer.assign(2 * static_cast<std::size_t>(capacity), 0.0f);
    delaySmoothing = onePole::pole(glideSeconds, sampleRate);
    designRatio = 1.0;
    retune();
    renderedJunction.jumpTo(static_cast<float>(junction));
    renderedBrightness.jumpTo(static_cast<float>(brightness));
    writeIndex = 0;
    lastOutput = 0.0f;
    plucked = false;
}

void SplitStringOscillator::reset() noexcept
{
    std::fill(seg1ToJunction.begin(), seg1ToJunction.end(), 0.0f);
    std::fill(seg1FromJunction.begin(), seg1FromJunction.end(), 0.0f);
    std::fill(seg2FromJunction.begin(), seg2FromJunction.end(), 0.0f);
    std::fill(seg2ToJunction.begin(), seg2ToJunction.end(), 0.0f);
    writeIndex = 0;
    lastOutput = 0.0f;
    lastScale = 0.0;
    plucked = false;
}

void SplitStringOscillator::start(float velocity, bool freshVoice) noexcept
{
    (void) velocity;
    (void) freshVoice;
    pluck();
}

void SplitStringOscillator::stop() noexcept {}

void SplitStringOscillator::setFrequencyHz(double hz) noexcept
{
    if (hz > 0.0 && std::isfinite(hz))
    {
        if (hz != frequencyHz)
        {
            frequencyHz = hz;
            retune();
        }
    }
    else if (hz <= 0.0 && frequencyHz != 0.0)
    {
        frequencyHz = 0.0;
        refreshSplit();
        targetDelay1 = 0.0;
        targetDelay2 = 0.0;
    }
}

int SplitStringOscillator::getPitchPlaneOffsets(int* offsets, int capacityOfOffsets) noexcept
{
    if (capacityOfOffsets <= 0 || offsets == nullptr || (segment1Tuning == 0 && segment2Tuning == 0))
        return 0;
    offsets[0] = segment1Tuning;
    if (capacityOfOffsets < 2)
        return 1;
    offsets[1] = segment2Tuning;
    return 2;
}

void SplitStringOscillator::setPitchPlanes(const double* hz, int count) noexcept
{
    if (count <= 0 || hz == nullptr)
        return;
    plane1Hz = cleanPlane(hz[0]);
    if (count >= 2)
        plane2Hz = cleanPlane(hz[1]);
    retune();
}

void SplitStringOscillator::setFrequencyScale(const float* perSample, int count) noexcept
{
    frequencyScale.set(perSample, count);
}

void SplitStringOscillator::retune() noexcept
{
    refreshSplit();
    updateDelayLengths();
}

void SplitStringOscillator::refreshSplit() noexcept
{
    if (!(frequencyHz > 0.0))
        return;

    if (segment1Tuning != 0 || segment2Tuning != 0)
    {
        // Each segment's share follows the period of its plane.
        const double q1 = plane1Hz > 0.0 ? frequencyHz / plane1Hz : 1.0;
        const double q2 = plane2Hz > 0.0 ? frequencyHz / plane2Hz : 1.0;
        split1 = q1 / (q1 + q2);
        split2 = q2 / (q1 + q2);
    }
    else
    {
        split1 = 0.5;
        split2 = 0.5;
    }
    junction = -maximumJunction * tension;

    if (split1 == cachedSplit1 && split2 == cachedSplit2 && junction == cachedJunction)
        return;
    cachedSplit1 = split1;
    cachedSplit2 = split2;
    cachedJunction = junction;

    if (split1 == split2 || junction == 0.0)
        resonance = pi; // a transparent junction or a symmetric string: the uniform string's mode
    else
        resonance = findStringResonance(split1, split2, junction, resonance);
}

// Half a period of 20 Hz; never below the shortest delay, even at an absurdly low rate.
double SplitStringOscillator::maximumDelay() const noexcept
{
    return std::max(sampleRate / 40.0, minimumDelay);
}

void SplitStringOscillator::updateDelayLengths() noexcept
{
    if (!(frequencyHz > 0.0))
    {
        targetDelay1 = 0.0;
        targetDelay2 = 0.0;
        return;
    }
    SplitStringLoop loop;
    loop.split1 = split1;
    loop.split2 = split2;
    loop.resonance = resonance;
    loop.junction = junction;
    loop.brightness = brightness;
    loop.decay = decay;
    const SplitStringDelays delays = designSplitStringDelays(loop, twoPi * frequencyHz / sampleRate, designRatio);
    double d1 = delays.segment1;
    double d2 = delays.segment2;
    // Below about 20 Hz the string stops at its longest, split by the segments' shares.
    if (!(d1 + d2 <= maximumDelay()))
    {
        d1 = atLeastMinimumDelay(split1 * maximumDelay());
        d2 = maximumDelay() - d1;
    }
    targetDelay2 = atLeastMinimumDelay(d2);
    targetDelay1 = atLeastMinimumDelay(d1);
}

void SplitStringOscillator::pluck() noexcept
{
    delay1 = targetDelay1;
    delay2 = targetDelay2;
    renderedJunction.jumpTo(static_cast<float>(junction));
    renderedBrightness.jumpTo(static_cast<float>(brightness));
    const auto wholeSamples = [this](double delay) {
        if (!(delay > 0.0))
            return 0;
        return std::min(static_cast<int>(std::ceil(std::min(delay, maximumDelay()))), capacity);
    };
    const int c1 = wholeSamples(delay1);
    const int c2 = wholeSamples(delay2);

    // Two ceilings can ask for a little more noise than one line holds (the pluck buffer has
    // room for two lines); the burst then grows to fit rather than being read from before it.
    const auto excitation = makePluckExcitation(random, pluckBuffer.data(), static_cast<int>(pluckBuffer.size()),
                                                capacity, 2 * c1 + 2 * c2);

    reset();
    // The pieces go to the ends of the lines, which are read first once writing restarts at 0.
    int next = 0;
    const auto place = [&](std::vector<float>& line, int count, float sign) {
        const int start = capacity - count;
        for (int i = 0; i < count; ++i, ++next)
            line[static_cast<std::size_t>(start + i)] =
                next < excitation.count ? sign * excitation.samples[next] : 0.0f;
    };
    place(seg2FromJunction, c2, 1.0f);
    place(seg1ToJunction, c1, 1.0f);
    place(seg1FromJunction, c1, -1.0f);
    place(seg2ToJunction, c2, -1.0f);

    writeIndex = 0;
    lastOutput = 0.0f;
    plucked = true;
}

void SplitStringOscillator::renderNextBlock(float* out, int numSamples) noexcept
{
    if (!plucked || !(targetDelay1 > 0.0) || !(targetDelay2 > 0.0) || out == nullptr || numSamples <= 0)
        return;

    const float* scale = frequencyScale.forBlock(numSamples);
    const int length = capacity;
    const double longest = maximumDelay();
    const double smoothing = delaySmoothing;
    const double target1 = targetDelay1;
    const double target2 = targetDelay2;
    // Junction and loss filter move from the last block's values to the new ones across this
    // block, so a tension or brightness change does not step. A value that stays starts no line,
    // and while neither moves the loop holds both without stepping a line (a few percent of the
    // string's time).
    LinearGlide junctionLine = renderedJunction;
    if (junctionLine.getCurrent() != static_cast<float>(junction))
        junctionLine.glideTo(static_cast<float>(junction), numSamples);
    LinearGlide brightnessLine = renderedBrightness;
    if (brightnessLine.getCurrent() != static_cast<float>(brightness))
        brightnessLine.glideTo(static_cast<float>(brightness), numSamples);
    const bool linesMove = junctionLine.isGliding() || brightnessLine.isGliding();
    auto k = static_cast<float>(junctionLine.getCurrent());
    auto bright = static_cast<float>(brightnessLine.getCurrent());
    const float loss = static_cast<float>(decay);

    float* s1To = seg1ToJunction.data();
    float* s1From = seg1FromJunction.data();
    float* s2From = seg2FromJunction.data();
    float* s2To = seg2ToJunction.data();

    double d1 = delay1;
    double d2 = delay2;
    int j = writeIndex;
    float last = lastOutput;

    // The voice hands each block's scale relative to that block's frequency, so the delays'
    // reference moves from block to block while the pitch itself moves smoothly; carrying the
    // delays over to the new reference keeps the read taps continuous instead of leaving the
    // 5 ms smoothing to chase every block's new target.
    double firstScale = scale != nullptr ? static_cast<double>(scale[0]) : 1.0;
    if (!std::isfinite(firstScale))
        firstScale = 1.0;
    if (lastScale > 0.0 && firstScale > 0.0 && firstScale != lastScale)
    {
        d1 *= firstScale / lastScale;
        d2 *= firstScale / lastScale;
    }
    double s = 1.0;

    for (int n = 0; n < numSamples; ++n)
    {
        d2 = (d2 - target2) * smoothing + target2;
        d1 = (d1 - target1) * smoothing + target1;

        s = 1.0;
        if (scale != nullptr)
        {
            s = static_cast<double>(scale[n]);
            if (!std::isfinite(s))
                s = 1.0;
        }
        const double L = std::min(atLeastMinimumDelay(d1 / s), longest);
        const double K = std::min(atLeastMinimumDelay(d2 / s), longest);

        const Tap tap1 = tapBehind(j, L, length);
        const Tap tap2 = tapBehind(j, K, length);
        const float R = read(s1To, tap1);
        const float F = read(s1From, tap1);
        const float ab = read(s2To, tap2);
        const float y = read(s2From, tap2);

        if (linesMove)
        {
            k = static_cast<float>(junctionLine.next());
            bright = static_cast<float>(brightnessLine.next());
        }
        const float B = k * R + (1.0f - k) * ab;
        const float A = (1.0f + k) * R - k * ab;

        out[n] += outputGain * y;

        float E = -loss * (0.5f * (last + y) * (1.0f - bright) + bright * y);
        if (std::abs(E) < denormalFloor)
            E = 0.0f;
        s1To[j] = -F;
        s1From[j] = B;
        s2From[j] = A;
        s2To[j] = E;

        last = y;
        if (++j >= length)
            j = 0;
    }

    delay1 = d1;
    delay2 = d2;
    renderedJunction = junctionLine;
    renderedBrightness = brightnessLine;
    writeIndex = j;
    lastOutput = last;
    lastScale = s;
}

void SplitStringOscillator::setParameter(int index, float value) noexcept
{
    namespace p = moduleParameter;
    if (std::isnan(value))
        return;
    const double v = clampUnit(value);
    switch (index)
    {
        case p::splitDecay:
            decay = modelCurve::decayFromUnit(v);
            break;
        case p::splitBrightness:
            if (v != brightness)
            {
                brightness = v;
                retune(); // the loss filter's own delay follows the brightness
            }
            break;
        case p::splitSegment1Tuning:
        case p::splitSegment2Tuning:
        {
            const int tuning = modelCurve::tuningFromUnit(v);
            int& field = index == p::splitSegment1Tuning ? segment1Tuning : segment2Tuning;
            if (tuning != field)
            {
                field = tuning;
                retune();
            }
            break;
        }
        case p::splitTension:
            if (v != tension)
            {
                tension = v;
                retune();
            }
            break;
        default:
            break; // 1 (quality) and the overtone effects do not apply to this model
    }
}

float SplitStringOscillator::getParameter(int index) const noexcept
{
    namespace p = moduleParameter;
    switch (index)
    {
        case p::splitDecay:
            return static_cast<float>(modelCurve::unitFromDecay(decay));
        case p::splitBrightness:
            return static_cast<float>(brightness);
        case p::splitSegment1Tuning:
            return static_cast<float>(modelCurve::unitFromTuning(segment1Tuning));
        case p::splitSegment2Tuning:
            return static_cast<float>(modelCurve::unitFromTuning(segment2Tuning));
        case p::splitTension:
            return static_cast<float>(tension);
        default:
            return 0.0f;
    }
}

} // namespace tormeldrizzek
