#include "engine/filters/RKLadderFilter.h"

#include "engine/filters/FilterMath.h"

#include <algorithm>
#include <cmath>
#include <emmintrin.h>
#include <iterator>

namespace tormeldrizzek
{
namespace
{
constexpr double twoPi = 6.283185307179586;

// The stage states travel as two pairs, (s0, s1) and (s2, s3), so every derivative evaluation
// saturates four stages in two vector operations; SSE2 is part of every x86-64 processor.
struct Pairs
{
    __m128d low, high;
};

// Twenty-seven times the saturation, c (27 - c^2) with c = v clamped to +-3: the same curve as
// the three-way branch (at c = 3 the cubic reaches exactly its limit), and the 1/27 rides in the
// step scale.
inline __m128d cubicTimes27(__m128d c) noexcept
{
    return _mm_mul_pd(c, _mm_sub_pd(_mm_set1_pd(27.0), _mm_mul_pd(c, c)));
}

inline __m128d clampToKnee(__m128d v) noexcept
{
    // A NaN is clamped to -3 (maxpd returns its second operand).
    return _mm_min_pd(_mm_max_pd(v, _mm_set1_pd(-3.0)), _mm_set1_pd(3.0));
}

// Any lane beyond the knee (or NaN)?
inline bool beyondKnee(__m128d a, __m128d b, __m128d c) noexcept
{
    const __m128d sign = _mm_set1_pd(-0.0);
    const __m128d knee = _mm_set1_pd(3.0);
    const __m128d outside =
        _mm_or_pd(_mm_or_pd(_mm_cmpnle_pd(_mm_andnot_pd(sign, a), knee), _mm_cmpnle_pd(_mm_andnot_pd(sign, b), knee)),
                  _mm_cmpnle_pd(_mm_andnot_pd(sign, c), knee));
    return _mm_movemask_pd(outside) != 0;
}

// The four stage derivatives in units of 27 / wc, for stage states s and the feedback-stage
// input `drive` (its upper lane, x - k s3). Music stays inside the knee almost always, and the
// check there is predicted, so the clamp costs nothing on the dependency chain in that case.
inline Pairs derivatives(const Pairs& s, __m128d drive) noexcept
{
    __m128d v01 = s.low, v23 = s.high, vd = drive;
    if (beyondKnee(v01, v23, vd))
    {
        v01 = clampToKnee(v01);
        v23 = clampToKnee(v23);
        vd = clampToKnee(vd);
    }
    const __m128d t01 = cubicTimes27(v01);
    const __m128d t23 = cubicTimes27(v23);
    const __m128d td = cubicTimes27(vd);
    // Each stage is driven by the saturated stage before it: (drive, t0) and (t1, t2).
    return { _mm_sub_pd(_mm_shuffle_pd(td, t01, 1), t01), _mm_sub_pd(_mm_shuffle_pd(t01, t23, 1), t23) };
}

inline Pairs scaled(__m128d factor, const Pairs& d) noexcept
{
    return { _mm_mul_pd(factor, d.low), _mm_mul_pd(factor, d.high) };
}

inline Pairs add(const Pairs& a, const Pairs& b) noexcept
{
    return { _mm_add_pd(a.low, b.low), _mm_add_pd(a.high, b.high) };
}

// One classic Runge-Kutta step with the input held: s += h (k1 + 2 k2 + 2 k3 + k4) / 6. Each
// probe's feedback input is formed as (x - k s3) - k (step of s3), in parallel with the probe
// itself rather than after it, and the sum of the first three slopes is formed while the fourth
// evaluates: both keep the chain from one evaluation to the next short.
inline Pairs rungeKuttaStep(__m128d x, __m128d k, __m128d stepScale, const Pairs& s) noexcept
{
    const __m128d scale = _mm_mul_pd(stepScale, _mm_set1_pd(1.0 / 27.0)); // wc h / 27
    const __m128d half = _mm_mul_pd(scale, _mm_set1_pd(0.5));
    const __m128d kHalf = _mm_mul_pd(k, half);
    const __m128d kScale = _mm_mul_pd(k, scale);
    const __m128d drive = _mm_sub_pd(x, _mm_mul_pd(k, s.high));

    const Pairs e1 = derivatives(s, drive);
    const Pairs e2 = derivatives(add(s, scaled(half, e1)), _mm_sub_pd(drive, _mm_mul_pd(kHalf, e1.high)));
    const Pairs e3 = derivatives(add(s, scaled(half, e2)), _mm_sub_pd(drive, _mm_mul_pd(kHalf, e2.high)));
    const Pairs e4 = derivatives(add(s, scaled(scale, e3)), _mm_sub_pd(drive, _mm_mul_pd(kScale, e3.high)));

    const __m128d sixth = _mm_mul_pd(scale, _mm_set1_pd(1.0 / 6.0));
    const __m128d two = _mm_set1_pd(2.0);
    const auto partial = [&](__m128d state, __m128d a, __m128d b, __m128d c) {
        return _mm_add_pd(state, _mm_mul_pd(sixth, _mm_add_pd(a, _mm_mul_pd(two, _mm_add_pd(b, c)))));
    };
    return { _mm_add_pd(partial(s.low, e1.low, e2.low, e3.low), _mm_mul_pd(sixth, e4.low)),
             _mm_add_pd(partial(s.high, e1.high, e2.high, e3.high), _mm_mul_pd(sixth, e4.high)) };
}

// Zero where |v| < 1e-20, so a silent voice settles to exact zeros instead of denormals.
inline __m128d flushTiny(__m128d v) noexcept
{
    const __m128d magnitude = _mm_andnot_pd(_mm_set1_pd(-0.0), v);
    return _mm_andnot_pd(_mm_cmplt_pd(magnitude, _mm_set1_pd(1.0e-20)), v);
}
} // namespace

double RKLadderFilter::saturate(double v) noexcept
{
    return _mm_cvtsd_f64(cubicTimes27(clampToKnee(_mm_set1_pd(v)))) * (1.0 / 27.0);
}

void RKLadderFilter::setSampleRate(double sampleRateHz)
{
    if (sampleRateHz > 0.0)
    {
        sampleRate = sampleRateHz;
        stepSize = 1.0 / (2.0 * sampleRate);
    }
    glides.setSampleRate(sampleRate);
    glides.finishCutoff();
    maximumCutoff = maximumCutoffFor(glides.resonanceInEffect());
    applyCutoffLimit();
}

double RKLadderFilter::clampCutoff(double cutoffHz) const noexcept
{
    return cutoffHz > 20.0 ? std::min(cutoffHz, maximumCutoff) : 20.0;
}

void RKLadderFilter::takeCutoff(double cutoffHz) noexcept
{
    cutoff = cutoffHz;
    angularCutoff = twoPi * cutoff;
    updateStepScale();
}

void RKLadderFilter::setResonance(double resonance) noexcept
{
    // The ladder feedback k.
    const double k = 3.5 * resonanceAmount(resonance);
    glides.setResonance(k);
    // Limited for the stiffer end of the glide, so every sample on the way stays stable.
    maximumCutoff = maximumCutoffFor(std::max(glides.resonanceInEffect(), k));
    applyCutoffLimit();
}

void RKLadderFilter::applyResonance() noexcept
{
    if (!glides.isResonanceGliding())
        maximumCutoff = maximumCutoffFor(glides.resonanceInEffect());
}

namespace
{
// Two Runge-Kutta steps of one filter's stages, in place.
inline __attribute__((always_inline)) void integrate(double (&states)[4], double input, double feedback,
                                                     double stepScale) noexcept
{
    const __m128d x = _mm_set1_pd(input);
    const __m128d k = _mm_set1_pd(feedback);
    const __m128d scale = _mm_set1_pd(stepScale);
    Pairs s{ _mm_loadu_pd(states), _mm_loadu_pd(states + 2) };
    s = rungeKuttaStep(x, k, scale, s);
    s = rungeKuttaStep(x, k, scale, s);
    _mm_storeu_pd(states, flushTiny(s.low));
    _mm_storeu_pd(states + 2, flushTiny(s.high));
}
} // namespace

double RKLadderFilter::getSample(double input) noexcept
{
    advanceSettings();
    integrate(stageStates, input, glides.resonanceInEffect(), stepScale);
    return stageStates[3];
}

// The integration is one long chain of dependent steps; two filters' chains written in one body
// leave the processor free to interleave them: about one and a half times the throughput of two
// calls one after the other.
void RKLadderFilter::getSamplePair(FilterInterface& otherFilter, double input, double otherInput, double& output,
                                   double& otherOutput) noexcept
{
    auto& other = static_cast<RKLadderFilter&>(otherFilter);
    advanceSettings();
    other.advanceSettings();
    const __m128d x = _mm_set1_pd(input), otherX = _mm_set1_pd(otherInput);
    const __m128d k = _mm_set1_pd(glides.resonanceInEffect()), otherK = _mm_set1_pd(other.glides.resonanceInEffect());
    const __m128d scale = _mm_set1_pd(stepScale), otherScale = _mm_set1_pd(other.stepScale);
    Pairs s{ _mm_loadu_pd(stageStates), _mm_loadu_pd(stageStates + 2) };
    Pairs t{ _mm_loadu_pd(other.stageStates), _mm_loadu_pd(other.stageStates + 2) };
    // Step by step in turn, so that each step of one has the other's beside it in the window.
    s = rungeKuttaStep(x, k, scale, s);
    t = rungeKuttaStep(otherX, otherK, otherScale, t);
    s = rungeKuttaStep(x, k, scale, s);
    t = rungeKuttaStep(otherX, otherK, otherScale, t);
    _mm_storeu_pd(stageStates, flushTiny(s.low));
    _mm_storeu_pd(stageStates + 2, flushTiny(s.high));
    _mm_storeu_pd(other.stageStates, flushTiny(t.low));
    _mm_storeu_pd(other.stageStates + 2, flushTiny(t.high));
    output = stageStates[3];
    otherOutput = other.stageStates[3];
}

void RKLadderFilter::reset() noexcept
{
    std::fill(std::begin(stageStates), std::end(stageStates), 0.0);
    stopGlides();
}

double RKLadderFilter::maximumCutoffFor(double feedback) const noexcept
{
    // Keeps wc h b inside the stability range of the method (5.5 x rate x h = 2.75); b grows
    // with the feedback, which stiffens the system.
    const double k = feedback;
    const double b = std::sqrt(1.0 + 1.4142135623730951 * std::pow(k, 0.25) + std::sqrt(k));
    return std::min(5.5 * sampleRate / (twoPi * b), 20000.0);
}

void RKLadderFilter::applyCutoffLimit() noexcept
{
    // A stored cutoff above the new limit comes down to it; a glide goes on beneath it, since the
    // integration must stay stable on every sample.
    if (glides.cutoffTarget() > maximumCutoff)
        glides.setCutoff(maximumCutoff);
    takeCutoff(clampCutoff(glides.cutoffInEffect()));
}

void RKLadderFilter::updateStepScale() noexcept
{
    stepScale = angularCutoff * stepSize;
}
} // namespace tormeldrizzek
