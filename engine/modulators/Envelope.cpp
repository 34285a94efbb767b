/*
 * Generates a per-sample gain curve: a linear attack to 1, an exponential decay to the sustain
 * level, a hold, then an exponential release to silence, with a short linear fade to 0 when
 * retriggered while still sounding. Setters sanitise their input and call updateCoefficients,
 * which turns the times and rate into per-sample increments and multipliers. The three render
 * calls copy stage and level into locals, run step per sample, and store both back. The
 * coefficients start at 0, so prepare or a setter must run before noteOn, or the attack never
 * rises.
 */
#include "engine/modulators/Envelope.h"

#include <algorithm>
#include <cmath>

namespace tormeldrizzek
{

namespace
{
constexpr auto relaxed = std::memory_order_relaxed;

// ln(0.0001): the release is taken to be over once it has fallen 80 dB.
constexpr double lnReleaseEnd = -9.210340397238308;
// Equals e raised to lnReleaseEnd, so a release starting at 1 falls below it after releaseSamples
// steps and the envelope goes Idle.
constexpr float releaseEnd = 0.0001f;
// Keeps the decay target above 0 so log(floor) stays finite when the sustain level is 0.
constexpr float decayFloorMinimum = 0.0001f;

// Times arrive from parameters; a value that is not a number behaves like 0 instead of
// turning every later level into NaN.
float sanitiseTime(float seconds) noexcept
{
    // The comparison is false for NaN as well as for negatives, so both give 0.
    return (seconds > 0.0f) ? seconds : 0.0f;
}
} // namespace

Envelope::Envelope(const Envelope& other) noexcept
{
    *this = other;
}

Envelope& Envelope::operator=(const Envelope& other) noexcept
{
    if (this == &other)
        return *this;
    // Each field is copied by its own relaxed load and store, so a copy taken while another thread
    // writes the source may mix old and new values.
    stage.store(other.stage.load(relaxed), relaxed);
    sampleRate.store(other.sampleRate.load(relaxed), relaxed);
    level.store(other.level.load(relaxed), relaxed);
    attackTime.store(other.attackTime.load(relaxed), relaxed);
    decayTime.store(other.decayTime.load(relaxed), relaxed);
    sustainLevel.store(other.sustainLevel.load(relaxed), relaxed);
    releaseTime.store(other.releaseTime.load(relaxed), relaxed);
    attackIncrement.store(other.attackIncrement.load(relaxed), relaxed);
    decayMultiplier.store(other.decayMultiplier.load(relaxed), relaxed);
    decayFloor.store(other.decayFloor.load(relaxed), relaxed);
    releaseMultiplier.store(other.releaseMultiplier.load(relaxed), relaxed);
    fadeSamples.store(other.fadeSamples.load(relaxed), relaxed);
    fadeStep.store(other.fadeStep.load(relaxed), relaxed);
    return *this;
}

void Envelope::prepare(double newSampleRate) noexcept
{
    // Infinite rates fail the test too and fall back to 44100.
    sampleRate.store((newSampleRate > 0.0 && std::isfinite(newSampleRate)) ? newSampleRate : 44100.0, relaxed);
    updateCoefficients();
}

void Envelope::reset() noexcept
{
    stage.store(Stage::Idle, relaxed);
    level.store(0.0f, relaxed);
}

void Envelope::noteOn() noexcept
{
    const float lv = level.load(relaxed);
    if (lv > 0.0f)
    {
        // The fade reaches 0 in fadeSamples steps: level 0.5 with 44 fade samples gives about
        // 0.01136 per sample.
        fadeStep.store(lv / static_cast<float>(fadeSamples.load(relaxed)), relaxed);
        stage.store(Stage::Fade, relaxed);
    }
    else
    {
        stage.store(Stage::Attack, relaxed);
    }
}

void Envelope::noteOff() noexcept
{
    // A note off during Fade or Attack releases from the level reached so far.
    if (stage.load(relaxed) != Stage::Idle)
        stage.store(Stage::Release, relaxed);
}

void Envelope::setAttackTime(float seconds) noexcept
{
    attackTime.store(sanitiseTime(seconds), relaxed);
    updateCoefficients();
}

void Envelope::setDecayTime(float seconds) noexcept
{
    decayTime.store(sanitiseTime(seconds), relaxed);
    updateCoefficients();
}

void Envelope::setReleaseTime(float seconds) noexcept
{
    releaseTime.store(sanitiseTime(seconds), relaxed);
    updateCoefficients();
}

void Envelope::setSustainLevel(float newLevel) noexcept
{
    sustainLevel.store(std::isnan(newLevel) ? 0.0f : std::clamp(newLevel, 0.0f, 1.0f), relaxed);
    updateCoefficients();
}

void Envelope::updateCoefficients() noexcept
{
    const double rate = sampleRate.load(relaxed);
    const double attack = attackTime.load(relaxed);
    const double decay = decayTime.load(relaxed);
    const double release = releaseTime.load(relaxed);
    const double sustain = sustainLevel.load(relaxed);

    // The ramp lasts attack x rate samples: 0.001 s at 44100 Hz gives 1/44.1, about 0.0227,
    // reaching 1 on the 45th step. A zero attack reaches 1 in one step.
    attackIncrement.store(attack > 0.0 ? static_cast<float>(1.0 / (attack * rate)) : 1.0f, relaxed);

    const double floor = std::max(sustain, static_cast<double>(decayFloorMinimum));
    decayFloor.store(static_cast<float>(floor), relaxed);
    const double decaySamples = decay * rate;
    // Chosen so that multiplier^decaySamples equals the floor: sustain 0.5 with 0.1 s at 44100 Hz
    // gives exp(ln 0.5 / 4410), about 0.999843. A zero decay gives 0, so the next step lands on
    // the sustain level.
    decayMultiplier.store(decaySamples > 0.0 ? static_cast<float>(std::exp(std::log(floor) / decaySamples)) : 0.0f,
                          relaxed);

    const double releaseSamples = release * rate;
    // A release from below 1 ends sooner than releaseSamples. A zero release gives 0 and ends on
    // the next step.
    releaseMultiplier.store(releaseSamples > 0.0 ? static_cast<float>(std::exp(lnReleaseEnd / releaseSamples)) : 0.0f,
                            relaxed);

    // 0.001 is taken in single precision; std::round rounds half away from zero.
    const double fade = std::round(rate * static_cast<double>(0.001f));
    // At least one sample, so the fade step never divides by 0; 44100 Hz gives 44 and 48000 Hz
    // gives 48.
    const std::int32_t samples = static_cast<std::int32_t>(std::clamp(fade, 1.0, 1.0e9));
    fadeSamples.store(samples, relaxed);

    // A change during a fade restarts the fade length from the current level.
    if (stage.load(relaxed) == Stage::Fade)
        fadeStep.store(level.load(relaxed) / static_cast<float>(samples), relaxed);
}

inline void Envelope::step(Stage& st, float& lv) noexcept
{
    switch (st)
    {
        case Stage::Idle:
            break;
        case Stage::Fade:
            lv -= fadeStep.load(relaxed);
            // The sample that reaches 0 outputs 0; the attack starts rising on the following step.
            if (lv <= 0.0f)
            {
                lv = 0.0f;
                st = Stage::Attack;
            }
            break;
        case Stage::Attack:
            lv += attackIncrement.load(relaxed);
            if (lv >= 1.0f)
            {
                lv = 1.0f;
                st = Stage::Decay;
            }
            break;
        case Stage::Decay:
            lv *= decayMultiplier.load(relaxed);
            // Once the floor is reached the level snaps to the sustain level, which differs from
            // the floor only when the sustain is below decayFloorMinimum.
            if (decayFloor.load(relaxed) >= lv)
            {
                lv = sustainLevel.load(relaxed);
                st = Stage::Sustain;
            }
            break;
        // The held level is the one set on entering Sustain; a later setSustainLevel does not move
        // it.
        case Stage::Sustain:
            break;
        case Stage::Release:
            lv *= releaseMultiplier.load(relaxed);
            if (lv < releaseEnd)
            {
                lv = 0.0f;
                st = Stage::Idle;
            }
            break;
    }
}

float Envelope::getNextLevel() noexcept
{
    Stage st = stage.load(relaxed);
    float lv = level.load(relaxed);
    step(st, lv);
    stage.store(st, relaxed);
    level.store(lv, relaxed);
    return lv;
}

float Envelope::advance(int n) noexcept
{
    Stage st = stage.load(relaxed);
    float lv = level.load(relaxed);
    if (n <= 0 || st == Stage::Idle)
        return lv;
    // Stops as soon as the release ends, so no idle steps are taken.
    for (int i = 0; i < n && st != Stage::Idle; ++i)
        step(st, lv);
    stage.store(st, relaxed);
    level.store(lv, relaxed);
    return lv;
}

void Envelope::renderNextBlock(float* values, int n) noexcept
{
    Stage st = stage.load(relaxed);
    if (values == nullptr || n <= 0 || st == Stage::Idle)
        return;
    float lv = level.load(relaxed);
    int j = 0;
    for (; j < n; ++j)
    {
        step(st, lv);
        values[j] *= lv;
        if (st == Stage::Idle)
        {
            // The sample that ended the release has already been written, so it is counted before
            // leaving the loop.
            ++j;
            break;
        }
    }
    // The release ended inside the block: the rest is silent, without stepping an idle envelope.
    for (; j < n; ++j)
        values[j] *= 0.0f;
    stage.store(st, relaxed);
    level.store(lv, relaxed);
}

} // namespace tormeldrizzek
