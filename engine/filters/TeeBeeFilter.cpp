#include "engine/filters/TeeBeeFilter.h"

#include "engine/filters/FilterMath.h"

#include <algorithm>
#include <cmath>

namespace tormeldrizzek
{
namespace
{
constexpr double pi = 3.141592653589793;
constexpr double twoPi = 6.283185307179586;
} // namespace

void TeeBeeFilter::FeedbackHighpass::setSampleRate(double sampleRateHz) noexcept
{
    sampleRate = sampleRateHz;
    a1 = std::exp(-twoPi * cutoff / sampleRate);
    b0 = 0.5 * (1.0 + a1);
    b1 = -b0;
}

double TeeBeeFilter::FeedbackHighpass::getSample(double x) noexcept
{
    // The tiny offset keeps the recursion out of denormals once the voice falls silent.
    const double out = b0 * x + b1 * x1 + a1 * y1 + 1.0e-24;
    x1 = x;
    y1 = out;
    return out;
}

void TeeBeeFilter::FeedbackHighpass::reset() noexcept
{
    x1 = 0.0;
    y1 = 0.0;
}

TeeBeeFilter::TeeBeeFilter() noexcept
{
    calculateCoefficientsApprox4();
    calculateCoefficientsExact();
}

void TeeBeeFilter::setSampleRate(double sampleRateHz)
{
    if (sampleRateHz > 0.0)
    {
        sampleRate = sampleRateHz;
        twoPiOverSampleRate = twoPi / sampleRate;
    }
    feedbackHighpass.setSampleRate(sampleRate);
    glides.setSampleRate(sampleRate);
    glides.jumpCutoffTo(clampCutoff(glides.cutoffTarget()));
    cutoff = glides.cutoffInEffect();
    calculateCoefficientsExact();
}

double TeeBeeFilter::clampCutoff(double cutoffHz) const noexcept
{
    return clampVoiceFilterCutoff(cutoffHz, sampleRate, 200.0);
}

void TeeBeeFilter::takeCutoff(double cutoffHz) noexcept
{
    cutoff = cutoffHz;
    calculateCoefficientsApprox4();
}

void TeeBeeFilter::setResonance(double resonance) noexcept
{
    // Clamped although the parameter layer already limits it: past 100 the feedback factor
    // grows without bound and the ladder turns unstable.
    const double r = resonance > 0.0 ? std::min(resonance, 100.0) : 0.0;
    resonanceRaw = r / 100.0;
    const double skewed = (1.0 - std::exp(-3.0 * resonanceRaw)) / 0.950212931632136;
    glides.setResonance(skewed);
    calculateCoefficientsApprox4();
}

void TeeBeeFilter::advanceCutoff() noexcept
{
    // A followed line moves only once a stride.
    const double next = nextCutoff();
    if (next != cutoff)
    {
        cutoff = next;
        calculateCoefficientsApprox4();
    }
}

double TeeBeeFilter::getSample(double input) noexcept
{
    advanceSettings();
    const double b0 = stageCoefficient;
    const double y0 = input - feedbackHighpass.getSample(feedbackFactor * y4);
    y1 += 2.0 * b0 * (y0 - y1 + y2);
    y2 += b0 * (y1 - 2.0 * y2 + y3);
    y3 += b0 * (y2 - 2.0 * y3 + y4);
    y4 += b0 * (y3 - 2.0 * y4);
    return 2.0 * outputFactor * y4;
}

void TeeBeeFilter::reset() noexcept
{
    y1 = y2 = y3 = y4 = 0.0;
    feedbackHighpass.reset();
    stopGlides();
}

void TeeBeeFilter::calculateCoefficientsApprox4() noexcept
{
    const double wc = twoPiOverSampleRate * cutoff;
    const double fx = wc * 0.7071067811865476 / twoPi; // cutoff / (sqrt 2 x rate)

    // Fitted stage coefficient and feedback polynomial of the diode ladder.
    stageCoefficient = (0.00045522346 + 6.1922189 * fx) / (1.0 + 12.358354 * fx + 4.4156345 * fx * fx);
    feedbackPolynomial =
        ((((((fx + 7198.6997) * fx - 5837.7917) * fx - 476.47308) * fx + 614.95611) * fx + 213.87126) * fx + 16.998792);
    resonanceCeilingFactor = ceilingFactorFor(fx);
    applyResonance();
}

// Above 0.3 of the rate the fitted feedback brings the loop ever closer to instability: at full
// resonance the ring rises by some 13 dB between 0.3 and 0.45 of the rate, where the middle of the
// range holds it level. Easing the resonance back by up to 8 % over that span (t^1.25, starting
// with zero slope) keeps the ring at the level it has at 0.3 of the rate; below, nothing changes.
double TeeBeeFilter::ceilingFactorFor(double fx) noexcept
{
    constexpr double from = 0.3 * 0.7071067811865476; // fx at 0.3 of the rate
    constexpr double to = 0.45 * 0.7071067811865476;  // fx at the highest cutoff
    if (!(fx > from))
        return 1.0;
    const double t = std::min((fx - from) / (to - from), 1.0);
    return 1.0 - 0.08 * t * std::sqrt(std::sqrt(t));
}

// The resonance's share of the fitted coefficients: cheap enough to run every sample of a glide.
void TeeBeeFilter::applyResonance() noexcept
{
    // The resonance in effect, skewed, 0..1.
    const double r = glides.resonanceInEffect() * resonanceCeilingFactor;
    const double p = feedbackPolynomial;
    feedbackFactor = p * r;
    // Makes up the passband loss that the feedback causes.
    outputFactor = ((p * 0.058823529411764705 - 1.0) * r + 1.0) * (1.0 + r);
}

void TeeBeeFilter::calculateCoefficientsExact() noexcept
{
    const double wc = twoPiOverSampleRate * cutoff;
    const double s = std::sin(wc);
    const double c = std::cos(wc);
    const double t = std::tan(0.25 * (wc - pi));
    const double r = glides.resonanceInEffect();

    const double a1 = r * t / (s - c * t) - (1.0 - r) * std::exp(-wc);
    poleCoefficient = a1;
    stageCoefficient = 1.0 + a1;
    const double gsq = stageCoefficient * stageCoefficient / (1.0 + a1 * a1 + 2.0 * a1 * c);
    feedbackFactor = 4.25 * r / (gsq * gsq);
}
} // namespace tormeldrizzek
