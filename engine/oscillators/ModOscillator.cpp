#include "engine/oscillators/ModOscillator.h"

#include "engine/oscillators/ModuleParameters.h"
#include "engine/primitives/ClampUnit.h"

#include <cmath>

namespace tormeldrizzek
{

namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;
constexpr double outputGain = 0.0625; // every model adds into the voice at 1/16

// Phase in cycles back into [0, 1). Beyond 2^52 a double has no fractional bits left, so such
// a phase (and a NaN one, which would otherwise stick for good) restarts at 0.
double wrapPhase(double x) noexcept
{
    if (!(std::abs(x) < 4503599627370496.0))
        return 0.0;
    return x - std::floor(x);
}

// Whole-number controls round half to even (the default rounding mode of nearbyint).
int roundToEven(double x) noexcept
{
    return static_cast<int>(std::nearbyint(x));
}
} // namespace

ModOscillator::ModOscillator() noexcept
{
    prepare(44100.0, 0);
}

void ModOscillator::prepare(double newSampleRate, int maximumBlockSize)
{
    sampleRate = (newSampleRate > 0.0 && std::isfinite(newSampleRate)) ? newSampleRate : 44100.0;
    settingLineSamples = maximumBlockSize; // until the first block says how long it is
    for (auto* line : { &playedIndex, &playedCarrierFeedback, &playedModulatorFeedback })
        line->setSampleRate(sampleRate);
    modEnvelope.prepare(sampleRate);
    subsonic.prepare(sampleRate);
    modEnvelope.setAttackTime(static_cast<float>(envAttack));
    modEnvelope.setDecayTime(static_cast<float>(envDecay));
    modEnvelope.setSustainLevel(static_cast<float>(envSustain));
    modEnvelope.setReleaseTime(static_cast<float>(envRelease));
    settleControls();
}

void ModOscillator::settleControls() noexcept
{
    playedIndex.jumpTo(modIndex);
    playedCarrierFeedback.jumpTo(carrierFeedback);
    playedModulatorFeedback.jumpTo(modulatorFeedback);
}

void ModOscillator::reset() noexcept
{
    carrierHz = 0.0;
    modulatorHz = 0.0;
    carrierPhase = 0.0;
    modulatorPhase = 0.0;
    lastCarrier = 0.0;
    lastModulator = 0.0;
    subsonic.reset();
    modEnvelope.reset();
    settleControls();
}

void ModOscillator::start(float velocity, bool freshVoice) noexcept
{
    (void) velocity;
    if (freshVoice)
    {
        carrierPhase = 0.0;
        modulatorPhase = 0.0;
        lastCarrier = 0.0;
        lastModulator = 0.0;
        subsonic.reset();
        settleControls();
    }
    modEnvelope.noteOn();
}

void ModOscillator::stop() noexcept
{
    modEnvelope.noteOff();
}

void ModOscillator::setFrequencyHz(double hz) noexcept
{
    (void) hz;
}

int ModOscillator::getPitchPlaneOffsets(int* offsets, int capacity) noexcept
{
    if (capacity <= 0 || offsets == nullptr)
        return 0;
    offsets[0] = carrierTuning;
    if (capacity < 2)
        return 1;
    offsets[1] = modulatorTuning;
    return 2;
}

void ModOscillator::setPitchPlanes(const double* hz, int count) noexcept
{
    if (count <= 0 || hz == nullptr)
        return;
    // Written as a comparison so that NaN, like a negative frequency, silences the pair.
    carrierHz = hz[0] > 0.0 ? hz[0] : 0.0;
    if (count >= 2)
        modulatorHz = hz[1] > 0.0 ? hz[1] : 0.0;
}

void ModOscillator::setFrequencyScale(const float* perSample, int count) noexcept
{
    frequencyScale.set(perSample, count);
}

void ModOscillator::renderNextBlock(float* out, int numSamples) noexcept
{
    // A missing plane leaves the envelope where it is: the pair has not started sounding.
    if (out == nullptr || numSamples <= 0 || !(carrierHz > 0.0) || !(modulatorHz > 0.0))
        return;

    const float* scale = frequencyScale.forBlock(numSamples);
    switch (algorithm)
    {
        case frequencyModulation:
            renderAlgorithm<frequencyModulation>(out, numSamples, scale);
            break;
        case phaseModulation:
            renderAlgorithm<phaseModulation>(out, numSamples, scale);
            break;
        case ringModulation:
            renderAlgorithm<ringModulation>(out, numSamples, scale);
            break;
        default:
            renderAlgorithm<amplitudeModulation>(out, numSamples, scale);
            break;
    }
}

template <int algorithmIndex>
void ModOscillator::renderAlgorithm(float* out, int numSamples, const float* scale) noexcept
{
    const double c = carrierHz / sampleRate;
    const double m = modulatorHz / sampleRate;
    // A new control value starts a fresh line from wherever the played value is.
    const auto follow = [this](SettingLine& line, double control) {
        if (control != line.getTarget())
            line.moveTo(control, settingLineSamples);
    };
    follow(playedIndex, modIndex);
    follow(playedCarrierFeedback, carrierFeedback);
    follow(playedModulatorFeedback, modulatorFeedback);
    SettingLine index = playedIndex, carrierFeedbackLine = playedCarrierFeedback,
                modulatorFeedbackLine = playedModulatorFeedback;

    double cp = carrierPhase;
    double mp = modulatorPhase;
    double lc = lastCarrier;
    double lm = lastModulator;
    SubsonicHighPass highPass = subsonic;

    for (int j = 0; j < numSamples; ++j)
    {
        const double s = scale != nullptr ? static_cast<double>(scale[j]) : 1.0;
        const double I = index.next() * static_cast<double>(modEnvelope.getNextLevel());
        const double t = cp + 0.5 * carrierFeedbackLine.next() * lc;
        const double w = std::sin(twoPi * (mp + 0.5 * modulatorFeedbackLine.next() * lm));
        const double A = std::sin(twoPi * t);

        double d = c * s;
        double e;
        if constexpr (algorithmIndex == frequencyModulation)
        {
            d = d + twoPi * I * m * s * w;
            e = A;
        }
        else if constexpr (algorithmIndex == phaseModulation)
        {
            e = std::sin(twoPi * (I * w + t));
        }
        else if constexpr (algorithmIndex == ringModulation)
        {
            e = A * I * w;
        }
        else
        {
            e = (I * w + 1.0) * A / (1.0 + I);
        }

        // Feedback always takes the plain carrier, also when PM bends the output.
        lc = A;
        lm = w;
        cp = wrapPhase(cp + d);
        mp = wrapPhase(mp + m * s);
        out[j] += static_cast<float>(highPass.process(e)) * static_cast<float>(outputGain);
    }
    subsonic = highPass;

    carrierPhase = cp;
    modulatorPhase = mp;
    lastCarrier = lc;
    lastModulator = lm;
    playedIndex = index;
    playedCarrierFeedback = carrierFeedbackLine;
    playedModulatorFeedback = modulatorFeedbackLine;
}

void ModOscillator::setParameter(int index, float value) noexcept
{
    namespace p = moduleParameter;
    if (std::isnan(value))
        return;
    const double v = clampUnit(value);
    switch (index)
    {
        case p::modAlgorithm:
            algorithm = roundToEven(3.0 * v);
            break;
        case p::modCarrierTuning:
            carrierTuning = modelCurve::tuningFromUnit(v);
            break;
        case p::modModulatorTuning:
            modulatorTuning = modelCurve::tuningFromUnit(v);
            break;
        case p::modEnvAttack:
            envAttack = modelCurve::longestModEnvelopeSeconds * v;
            modEnvelope.setAttackTime(static_cast<float>(envAttack));
            break;
        case p::modEnvDecay:
            envDecay = modelCurve::longestModEnvelopeSeconds * v;
            modEnvelope.setDecayTime(static_cast<float>(envDecay));
            break;
        case p::modEnvSustain:
            envSustain = v;
            modEnvelope.setSustainLevel(static_cast<float>(envSustain));
            break;
        case p::modEnvRelease:
            envRelease = modelCurve::longestModEnvelopeSeconds * v;
            modEnvelope.setReleaseTime(static_cast<float>(envRelease));
            break;
        case p::modIndex:
            modIndex = v;
            break;
        case p::modCarrierFeedback:
            carrierFeedback = v;
            break;
        case p::modModulatorFeedback:
            modulatorFeedback = v;
            break;
        default:
            break; // 1 (quality) and the overtone effects do not apply to this model
    }
}

float ModOscillator::getParameter(int index) const noexcept
{
    namespace p = moduleParameter;
    switch (index)
    {
        case p::modAlgorithm:
            return static_cast<float>(algorithm / 3.0);
        case p::modCarrierTuning:
            return static_cast<float>(modelCurve::unitFromTuning(carrierTuning));
        case p::modModulatorTuning:
            return static_cast<float>(modelCurve::unitFromTuning(modulatorTuning));
        case p::modEnvAttack:
            return static_cast<float>(envAttack / modelCurve::longestModEnvelopeSeconds);
        case p::modEnvDecay:
            return static_cast<float>(envDecay / modelCurve::longestModEnvelopeSeconds);
        case p::modEnvSustain:
            return static_cast<float>(envSustain);
        case p::modEnvRelease:
            return static_cast<float>(envRelease / modelCurve::longestModEnvelopeSeconds);
        case p::modIndex:
            return static_cast<float>(modIndex);
        case p::modCarrierFeedback:
            return static_cast<float>(carrierFeedback);
        case p::modModulatorFeedback:
            return static_cast<float>(modulatorFeedback);
        default:
            return 0.0f;
    }
}

} // namespace tormeldrizzek
