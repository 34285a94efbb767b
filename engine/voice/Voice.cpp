#include "engine/voice/Voice.h"

#include "engine/filters/FilterInterface.h"
#include "engine/oscillators/OscillatorInterface.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace tormeldrizzek
{
namespace
{
// From -40 dB at MIDI velocity 1 through -20 dB at 64 to 0 dB at 127, linear in decibels.
double velocityGainTarget(float velocity) noexcept
{
    const double g = (127.0 * static_cast<double>(velocity) - 1.0) / 126.0;
    if (g < 0.0)
        return 0.01;
    if (g > 1.0)
        return 1.0;
    return std::pow(10.0, -2.0 * (1.0 - g));
}

bool hasNonFinite(const float* buffer, int n) noexcept
{
    bool found = false;
    for (int i = 0; i < n; ++i)
        found |= !std::isfinite(buffer[i]);
    return found;
}
} // namespace

double fastExp2(double x) noexcept
{
    if (std::isnan(x))
        return x;
    constexpr double two52 = 4503599627370496.0;
    const double n = std::abs(x) >= two52 ? x : std::floor(x);
    const double t = (x - n - 0.5) * 0.6931471805599453;
    // Horner form from the 1/720 term: sqrt(2) e^t with t in [-ln2/2, ln2/2).
    double p = 1.0 / 720.0;
    p = p * t + 1.0 / 120.0;
    p = p * t + 1.0 / 24.0;
    p = p * t + 1.0 / 6.0;
    p = p * t + 0.5;
    p = p * t + 1.0;
    p = p * t + 1.0;
    p *= 1.4142135623730951;
    // Beyond +-2100 octaves the result is already infinite or zero; clamping keeps the int cast defined.
    const int e = static_cast<int>(std::clamp(n, -2100.0, 2100.0));
    // A product with a power of two that is itself a normal double rounds once, as ldexp does,
    // and costs far less than the library call this runs beside on every sample.
    if (e >= -1022 && e <= 1023)
        return p * std::bit_cast<double>(static_cast<std::uint64_t>(e + 1023) << 52);
    return std::ldexp(p, e);
}

Voice::Voice() noexcept
{
    filterEnvelope.setAttackTime(0.0f);
    filterEnvelope.setDecayTime(0.05f);
    filterEnvelope.setSustainLevel(0.0f);
    filterEnvelope.setReleaseTime(0.05f);
}

void Voice::prepare(double sampleRate) noexcept
{
    ampEnvelope.prepare(sampleRate);
    filterEnvelope.prepare(sampleRate);
    pitch.prepare(sampleRate);
    velocityGainCoefficient = onePole::coefficient(onePole::voiceSeconds, sampleRate);
    cutoffCoefficient = velocityGainCoefficient;
    cutoffLine.setSampleRate(sampleRate);
    envAmountLine.setSampleRate(sampleRate);
    lastCutoffSet = -1.0;
}

void Voice::release() noexcept
{
    if (oscillator != nullptr)
        oscillator->stop();
    ampEnvelope.noteOff();
    filterEnvelope.noteOff();
    pitch.stop();
}

void Voice::silence() noexcept
{
    if (active)
        release();
    active = false;
    sustainHeld = false;
    velocity = 0.0f;
    ampEnvelope.reset();
    filterEnvelope.reset();
    if (filter != nullptr)
        filter->reset();
    pitch.reset();
    lastCutoffSet = -1.0;
    velocityGain = 0.0;
    smoothedCutoff = -1.0;
    finishSettingLines();
    samplesSincePush = 0;
}

void Voice::finishSettingLines() noexcept
{
    if (cutoffLine.isMoving())
        baseCutoffHz = cutoffLineTargetHz;
    if (envAmountLine.isMoving())
        filterEnvAmountCents = envAmountLine.getTarget();
    cutoffLine.finish();
    envAmountLine.finish();
}

void Voice::setBaseCutoff(double hz, int samples) noexcept
{
    // The parameter reaches the cutoff only while no keytracked pitch replaces it.
    const bool inUse = !(keytrackEnabled && pitch.outputFilterHz > 0.0);
    const double ratio = hz / baseCutoffHz;
    if (inUse && smoothedCutoff > 0.0 && std::isfinite(ratio) && ratio > 0.0)
    {
        if (!cutoffLine.isMoving())
            cutoffLine.jumpTo(std::log2(baseCutoffHz));
        cutoffLine.moveTo(std::log2(hz), samples);
        cutoffLineTargetHz = hz;
        return;
    }
    cutoffLine.jumpTo(std::log2(hz));
    baseCutoffHz = cutoffLineTargetHz = hz;
    lastCutoffSet = -1.0;
}

void Voice::setFilterEnvelopeAmount(double cents, int samples) noexcept
{
    if (smoothedCutoff > 0.0 && std::isfinite(cents))
    {
        if (!envAmountLine.isMoving())
            envAmountLine.jumpTo(filterEnvAmountCents);
        envAmountLine.moveTo(cents, samples);
        return;
    }
    envAmountLine.jumpTo(cents);
    filterEnvAmountCents = cents;
    lastCutoffSet = -1.0;
}

void Voice::render(float* buffer, int n, float* scale, int scaleCapacity) noexcept
{
    beginRender(buffer, n, scale, scaleCapacity);
    if (filter != nullptr)
        renderFilter(buffer, n, scale);
    finishRender(buffer, n);
}

void Voice::renderPair(Voice& a, float* bufferA, float* scaleA, Voice& b, float* bufferB, float* scaleB, int n,
                       int scaleCapacity) noexcept
{
    a.beginRender(bufferA, n, scaleA, scaleCapacity);
    b.beginRender(bufferB, n, scaleB, scaleCapacity);
    const bool paired = a.filter != nullptr && b.filter != nullptr && a.filter->pairedKind() != 0
                        && a.filter->pairedKind() == b.filter->pairedKind();
    if (paired)
    {
        FilterRun runA = a.startFilterRun(scaleA);
        FilterRun runB = b.startFilterRun(scaleB);
        for (int i = 0; i < n; ++i)
        {
            a.moveCutoff(runA, i);
            b.moveCutoff(runB, i);
            double outA = 0.0, outB = 0.0;
            a.filter->getSamplePair(*b.filter, static_cast<double>(bufferA[i]), static_cast<double>(bufferB[i]), outA,
                                    outB);
            bufferA[i] = static_cast<float>(outA * runA.trim);
            bufferB[i] = static_cast<float>(outB * runB.trim);
        }
    }
    else
    {
        if (a.filter != nullptr)
            a.renderFilter(bufferA, n, scaleA);
        if (b.filter != nullptr)
            b.renderFilter(bufferB, n, scaleB);
    }
    a.finishRender(bufferA, n);
    b.finishRender(bufferB, n);
}

void Voice::beginRender(float* buffer, int n, float* scale, int scaleCapacity) noexcept
{
    std::fill(buffer, buffer + n, 0.0f);
    if (oscillator != nullptr)
        renderOscillator(buffer, n, scale, scaleCapacity);
}

void Voice::finishRender(float* buffer, int n) noexcept
{
    ampEnvelope.renderNextBlock(buffer, n);
    applyVelocityGain(buffer, n);
    // A model or filter that blew up would carry its NaN or infinity on for good, and into the
    // output filters: this block of the voice is dropped and the voice starts clean, silent.
    if (hasNonFinite(buffer, n))
    {
        std::fill(buffer, buffer + n, 0.0f);
        if (oscillator != nullptr)
            oscillator->reset();
        silence();
    }
}

// The interface's defaults for planes and frequency scale do nothing (the three-argument plane
// call forwards to the two-argument one, itself a no-op by default), so calling them on a model
// that keeps them is the same as skipping the call.
void Voice::renderOscillator(float* buffer, int n, float* scale, int scaleCapacity) noexcept
{
    pitch.advance(n, scale, scaleCapacity);
    oscillator->setFrequencyHz(pitch.outputHz);
    if (pitch.outputPlaneCount > 0)
        oscillator->setPitchPlanes(pitch.outputPlaneHz.data(), pitch.outputPlaneCount, pitch.planeChangeCounter);
    const int scaleCount = pitch.frequencyScaleCount;
    oscillator->setFrequencyScale(scaleCount >= 1 ? scale : nullptr, scaleCount >= 1 ? scaleCount : 0);
    oscillator->renderNextBlock(buffer, n);
}

Voice::FilterRun Voice::startFilterRun(const float* scale) const noexcept
{
    FilterRun run;
    run.scale = scale;
    run.scaleCount = pitch.frequencyScaleCount;
    run.trim = filter->getOutputTrim();
    run.keytrackHz = keytrackEnabled ? pitch.outputFilterHz : 0.0;
    return run;
}

inline void Voice::moveCutoff(FilterRun& run, int i) noexcept
{
    const double e = filterEnvelope.getNextLevel();
    // The host's settings along their lines: the smoothed cutoff moves by the base's ratio, so
    // the line reaches the filter through the follow path without the smoothing's lag.
    double lineRatio = 1.0;
    if (cutoffLine.isMoving())
    {
        const double before = baseCutoffHz;
        const double log2Hz = cutoffLine.next();
        baseCutoffHz = cutoffLine.isMoving() ? fastExp2(log2Hz) : cutoffLineTargetHz;
        lineRatio = baseCutoffHz / before;
    }
    if (envAmountLine.isMoving())
        filterEnvAmountCents = envAmountLine.next();
    double base = baseCutoffHz;
    if (run.keytrackHz > 0.0)
        base = i < run.scaleCount ? run.keytrackHz * static_cast<double>(run.scale[i]) : run.keytrackHz;

    // The exponential only when the envelope or the keytracked base moved.
    if (i == 0 || e != run.previousLevel || base != run.previousBase || filterEnvAmountCents != run.previousAmount)
    {
        run.target = base * fastExp2(e * filterEnvAmountCents / 1200.0);
        run.previousLevel = e;
        run.previousBase = base;
        run.previousAmount = filterEnvAmountCents;
    }

    const double previous = smoothedCutoff;
    if (smoothedCutoff < 0.0)
        smoothedCutoff = run.target;
    else
    {
        if (run.keytrackHz <= 0.0)
            smoothedCutoff *= lineRatio;
        smoothedCutoff += (run.target - smoothedCutoff) * cutoffCoefficient;
    }
    // Held at a bound a held note never meets in a sweep, so that the count cannot overflow.
    if (samplesSincePush < 1 << 20)
        ++samplesSincePush;

    // A push for a move of more than 1 %; -1 always pushes, at once.
    if (std::abs(smoothedCutoff - lastCutoffSet) > 0.01 * std::abs(lastCutoffSet))
    {
        if (lastCutoffSet < 0.0 || previous < 0.0)
            filter->setCutoff(smoothedCutoff);
        else
            filter->followCutoff(smoothedCutoff, followSamples(previous));
        lastCutoffSet = filter->getCutoff();
        samplesSincePush = 0;
    }
}

inline int Voice::followSamples(double previous) const noexcept
{
    // The samples this move took at the speed the cutoff has now: after a rest, the time since the
    // last push would stretch a sudden move (a restarted envelope) over the whole rest.
    const double speed = std::abs(smoothedCutoff - previous);
    const double move = std::abs(smoothedCutoff - lastCutoffSet);
    if (!(speed * static_cast<double>(samplesSincePush) > move))
        return samplesSincePush;
    return static_cast<int>(std::ceil(move / speed));
}

void Voice::renderFilter(float* buffer, int n, const float* scale) noexcept
{
    FilterRun run = startFilterRun(scale);
    for (int i = 0; i < n; ++i)
    {
        moveCutoff(run, i);
        buffer[i] = static_cast<float>(filter->getSample(static_cast<double>(buffer[i])) * run.trim);
    }
}

void Voice::applyVelocityGain(float* buffer, int n) noexcept
{
    const double target = velocityGainTarget(velocity);
    if (velocityGain == 0.0 || std::abs(velocityGain - target) < 1.0e-6 * target)
        velocityGain = target;

    if (velocityGain == target)
    {
        if (target != 1.0)
        {
            const float g = static_cast<float>(target);
            for (int i = 0; i < n; ++i)
                buffer[i] *= g;
        }
        return;
    }

    double g = velocityGain;
    for (int i = 0; i < n; ++i)
    {
        g += (target - g) * velocityGainCoefficient;
        buffer[i] = static_cast<float>(static_cast<double>(buffer[i]) * g);
    }
    velocityGain = g;
}

} // namespace tormeldrizzek
