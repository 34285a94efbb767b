#include "engine/filters/CombFilter.h"

#include "engine/filters/FilterMath.h"
#include "engine/primitives/OnePole.h"

#include <algorithm>
#include <cmath>

namespace tormeldrizzek
{
CombFilter::CombFilter()
{
    setSampleRate(44100.0);
}

void CombFilter::setSampleRate(double sampleRateHz)
{
    if (sampleRateHz > 0.0)
        sampleRate = sampleRateHz;

    glides.setSampleRate(sampleRate);
    glides.jumpCutoffTo(clampVoiceFilterCutoff(glides.cutoffTarget(), sampleRate));
    cutoff = glides.cutoffInEffect();
    // The longest delay is one 20 Hz period; one more entry for the interpolation neighbour.
    const auto length = (std::size_t) std::ceil(sampleRate / 20.0) + 2;
    inputLine.assign(length, 0.0);
    outputLine.assign(length, 0.0);
    writeIndex = 0;
    delayCoefficient = onePole::coefficient(0.003, sampleRate);
    ringExponent = -6.907755278982137 / (0.5 * sampleRate);
    calculateCoefficients();
    delaySamples = targetDelay;
    fillPending = true;
}

double CombFilter::clampCutoff(double cutoffHz) const noexcept
{
    return clampVoiceFilterCutoff(cutoffHz, sampleRate);
}

void CombFilter::takeCutoff(double cutoffHz) noexcept
{
    cutoff = cutoffHz;
    calculateCoefficients();
}

void CombFilter::setResonance(double resonance) noexcept
{
    const double amount = (resonance > 0.0 ? std::min(resonance, 100.0) : 0.0) / 100.0;
    glides.setResonance(amount);
    applyResonance();
}

void CombFilter::advanceCutoff() noexcept
{
    cutoff = nextCutoff();
    if (!glides.isCutoffGliding())
    {
        calculateCoefficients();
        return;
    }
    // The delay and both gains go along lines, a step every sample, to where this stride's cutoff
    // puts them by the stride's end: a path without steps, which the comb's long ringing would
    // make audible as a tick under a host's cutoff ramp, for the price of the work once a stride.
    // The ringing's exponential is taken afresh every 16 strides and where the glide ends, and
    // between by its series for the small move of one stride: an exponential per stride cost more
    // than the comb itself.
    const double delay = sampleRate / cutoff;
    const double perSample = 1.0 / glides.cutoffStaysFor();
    delayStep = (delay - targetDelay) * perSample;
    if ((++movingSamples & 15) == 0)
    {
        ringPerPeriod = std::exp(ringExponent * delay);
    }
    else
    {
        const double x = ringExponent * (delay - ringDelay);
        ringPerPeriod *= 1.0 + x * (1.0 + x * (0.5 + x * (1.0 / 6.0)));
    }
    ringDelay = delay;
    const double feedbackFrom = feedbackGain, outputFrom = outputGain;
    applyResonance();
    feedbackStep = (feedbackGain - feedbackFrom) * perSample;
    outputStep = (outputGain - outputFrom) * perSample;
    feedbackGain = feedbackFrom;
    outputGain = outputFrom;
}

double CombFilter::getSample(double x) noexcept
{
    advanceSettings();
    targetDelay += delayStep;
    feedbackGain += feedbackStep;
    outputGain += outputStep;
    if (fillPending)
    {
        std::fill(inputLine.begin(), inputLine.end(), x);
        delaySamples = targetDelay;
        fillPending = false;
    }
    else
    {
        delaySamples += (targetDelay - delaySamples) * delayCoefficient;
    }

    const int length = (int) inputLine.size();
    const int whole = (int) delaySamples;
    const double fraction = delaySamples - whole;
    int i = writeIndex - whole;
    if (i < 0)
        i += length;
    const int j = i == 0 ? length - 1 : i - 1;

    const double delayedIn =
        inputLine[(std::size_t) i] + (inputLine[(std::size_t) j] - inputLine[(std::size_t) i]) * fraction;
    const double delayedOut =
        outputLine[(std::size_t) i] + (outputLine[(std::size_t) j] - outputLine[(std::size_t) i]) * fraction;

    inputLine[(std::size_t) writeIndex] = x;
    const double y = (x + dryGain * delayedIn) * outputGain + feedbackGain * delayedOut;
    outputLine[(std::size_t) writeIndex] = y;
    if (++writeIndex >= length)
        writeIndex = 0;
    return y;
}

void CombFilter::reset() noexcept
{
    std::fill(inputLine.begin(), inputLine.end(), 0.0);
    std::fill(outputLine.begin(), outputLine.end(), 0.0);
    writeIndex = 0;
    fillPending = true;
    stopGlides();
    delaySamples = targetDelay;
}

void CombFilter::calculateCoefficients() noexcept
{
    targetDelay = ringDelay = sampleRate / cutoff;
    delayStep = 0.0;
    // Per-period feedback that decays the ringing by 60 dB (ln 1000) in half a second at any cutoff.
    ringPerPeriod = std::exp(ringExponent * targetDelay);
    applyResonance();
}

void CombFilter::applyResonance() noexcept
{
    // The feedback amount in effect, resonance / 100.
    const double a = glides.resonanceInEffect();
    dryGain = a - 1.0;
    // The cube keeps moderate resonance mostly feed-forward.
    feedbackGain = ringPerPeriod * a * a * a;
    outputGain = (1.0 - feedbackGain) / (1.0 - dryGain);
    // Taken at once: a gliding resonance moves them every sample.
    feedbackStep = outputStep = 0.0;
}
} // namespace tormeldrizzek
