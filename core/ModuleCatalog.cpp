/*
 * Describes every oscillator type's controls for the host and the editor. Each type has one
 * ModuleSpec, which points at a constant table of ControlSpec rows; a row gives a parameter id,
 * its texts, the module parameter slot it drives, a range factory, a default and an editor row.
 * The range factories build NormalisableRanges whose curves follow how the models decode
 * normalised values. The overtone effect rows, for the types marked usesAdditiveFx, sit in a
 * separate list that is built on first use. moduleSpecFor indexes the specs by type,
 * controlSpecFor searches the per-type tables by id, and envelopeTimeRange hands out the same
 * skewed time curve to other callers.
 */
#include "core/ModuleCatalog.h"

#include "engine/oscillators/ModuleParameters.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <functional>
#include <vector>

namespace tormeldrizzek
{
namespace
{
using Range = juce::NormalisableRange<float>;
using Remap = Range::ValueRemapFunction;

// log10 2 puts a tenth of the span at the slider's middle (1 s of 10 s for envelope times).
constexpr float tenthAtMiddleSkew = 0.30103f;

// The ranges of the models' controls come from the curves the models decode with; percent and
// unit controls reach the models as the normalised value itself. One range a line, as a table.
// clang-format off
Range linearRange(double start, double end) { return Range(float(start), float(end)); }
// Interval 0 leaves values unsnapped. The skew maps a proportion p to p^(1/0.30103) of the span,
// so 0.25 gives about a hundredth of it and 1 gives the whole.
Range tenthAtMiddleRange(double start, double end) { return Range(float(start), float(end), 0.0f, tenthAtMiddleSkew); }

Range unitRange() { return linearRange(0.0, 1.0); }
// Linear, so normalised 0.25 is 25 %.
Range percentRange() { return linearRange(0.0, 100.0); }
Range intervalRange() { return linearRange(modelCurve::lowestInterval, modelCurve::highestInterval); }
Range stepRange() { return linearRange(modelCurve::lowestStep, modelCurve::highestStep); }
// Symmetric about zero, so the slider's middle, proportion 0.5, is 0; the tuning, stretch-envelope
// and conform-envelope amount ranges below are centred on zero the same way.
Range brightnessRange() { return linearRange(-modelCurve::widestBrightness, modelCurve::widestBrightness); }
Range tuningRange() { return linearRange(-modelCurve::widestTuning, modelCurve::widestTuning); }
// Starts at 0 s, the value the skew gives at proportion 0, and ends at the models' longest
// modulation envelope time.
Range modEnvelopeTimeRange() { return tenthAtMiddleRange(0.0, modelCurve::longestModEnvelopeSeconds); }
Range decayRange() { return linearRange(modelCurve::lowestDecay, modelCurve::highestDecay); }
Range stretchEnvAmountRange() { return linearRange(-1.0, 1.0); }
Range conformEnvAmountRange() { return linearRange(-100.0, 100.0); }
Range additiveEnvelopeTimeRange() { return tenthAtMiddleRange(0.0, additiveFxCurve::longestEnvelopeSeconds); }
Range additiveOffsetRange() { return linearRange(-additiveFxCurve::widestOffsetHz, additiveFxCurve::widestOffsetHz); }
// clang-format on

// The custom mappings below follow how the oscillators decode the normalised value, so a
// slider position and the sound agree. Their ends are fixed; start and end are ignored.

// The resynthesis speed on the oscillator's own curve: normal speed 1 at three quarters.
Range resynthesisSpeedRange()
{
    using namespace modelCurve;
    // The proportion goes unchanged to speedFromUnit, the curve the oscillator decodes with, so a
    // slider position and the speed that plays agree.
    static const Remap fromNormalised = [](float, float, float proportion) {
        return static_cast<float>(speedFromUnit(proportion));
    };
    // The inverse of the curve above; the framework calls it to turn a speed, for example a host's
    // or a typed one, back into a slider proportion.
    static const Remap toNormalised = [](float, float, float value) {
        return static_cast<float>(unitFromSpeed(value));
    };
    // No snap function is given, so the framework's snapToLegalValue clamps any speed to these two
    // ends; only the remaps decide the positions in between.
    return Range(static_cast<float>(slowestSpeed), static_cast<float>(fastestSpeed), fromNormalised, toNormalised);
}

// The overtone effects' own curve: exponential over two decades, so 1 (no stretch) is the middle.
Range stretchRange()
{
    using namespace additiveFxCurve;
    static const Remap fromNormalised = [](float, float, float proportion) {
        // Proportions outside 0..1 are clamped first, so stretchFromUnit only ever receives values
        // in its own domain.
        const double p = std::clamp(static_cast<double>(proportion), 0.0, 1.0);
        return static_cast<float>(stretchFromUnit(p));
    };
    static const Remap toNormalised = [](float, float, float value) {
        const double v = value;
        // Values beyond either end map straight to 0 or 1 and never reach unitFromStretch, which
        // mirrors the clamp in the forward direction.
        if (v < lowestStretch)
            return 0.0f;
        if (v > highestStretch)
            return 1.0f;
        return static_cast<float>(unitFromStretch(v));
    };
    return Range(static_cast<float>(lowestStretch), static_cast<float>(highestStretch), fromNormalised, toNormalised);
}

// A logistic curve rescaled to pass through both ends: fine control near none and full
// conform, quick travel through the middle.
Range conformAmountRange()
{
    static constexpr float curveAtZero = 0.01798621f; // 1 / (1 + e^4)
    static constexpr float curveRise = 0.9640276f;    // its rise from 0 to 1
    static const Remap fromNormalised = [](float start, float end, float p) {
        // The ends return start and end exactly, so rounding in exp cannot leave 0 % or 100 %
        // slightly off.
        if (p <= 0.0f)
            return start;
        if (p >= 1.0f)
            return end;
        // Example: p = 0.25 gives sigma = 1 / (1 + e^2) ≈ 0.1192, hence (0.1192 − 0.0180) × 100 /
        // 0.9640 ≈ 10.5 %; p = 0.5 gives sigma 0.5 and exactly 50 %.
        const float sigma = 1.0f / (1.0f + std::exp(-8.0f * (p - 0.5f)));
        return start + (sigma - curveAtZero) * (end - start) / curveRise;
    };
    // The inverse: a is the value's fraction of the span, y rebuilds the logistic value from it,
    // and the logit log(y / (1 − y)) equals 8 (p − 0.5). Example: 10.5 % gives y ≈ 0.1192, a log
    // of −2, and p = 0.25.
    static const Remap toNormalised = [](float start, float end, float v) {
        const float a = (v - start) / (end - start);
        // These guards also keep the log defined, since a above about 1.019 would push y to 1 or
        // beyond.
        if (a <= 0.0f)
            return 0.0f;
        if (a >= 1.0f)
            return 1.0f;
        const float y = a * curveRise + curveAtZero;
        return std::log(y / (1.0f - y)) / 8.0f + 0.5f;
    };
    // The remaps receive this range's own start and end, 0 and 100, as their first two arguments.
    return Range(0.0f, 100.0f, fromNormalised, toNormalised);
}

// Logarithmic so the low partial counts, where the ceiling is audible, get most of the travel.
Range conformCeilingRange()
{
    // Geometric interpolation, start × (end / start)^p. With start 1, p = 0.5 gives the square
    // root of the highest ceiling, so half of the travel covers the counts up to it.
    static const Remap fromNormalised = [](float start, float end, float p) {
        return start * std::pow(end / start, p);
    };
    static const Remap toNormalised = [](float start, float end, float v) {
        // Needs v and start to be positive. With start 1, v = 1 gives 0 and v = end gives 1.
        return std::log(v / start) / std::log(end / start);
    };
    // A start of 1 keeps the ratio end / start finite and its log nonzero, which both remaps
    // divide or raise by.
    return Range(1.0f, static_cast<float>(additiveFxCurve::highestCeiling), fromNormalised, toNormalised);
}

namespace mp = moduleParameter;
using enum ValueFormat;
using enum HostTextStyle;

// A row names each field it sets; the rest take ControlSpec's defaults (a continuous control
// without suffix, choices, host label or pitch refresh, normalised through its range).

// clang-format off
const ControlSpec geometricControls[] = {
    { .id = "geometricInterval", .name = "Geometric Interval", .shortLabel = "Interval", .unitSuffix = " c",
      .moduleParameter = mp::seriesSpacing, .range = intervalRange, .defaultValue = float(modelCurve::initialInterval),
      .editorRow = 7, .valueFormat = integer, .hostTextStyle = fixedDecimals, .hostDecimals = 0, .snap = 1.0 },
    { .id = "geometricBrightness", .name = "Geometric Brightness", .shortLabel = "Brightness",
      .moduleParameter = mp::seriesBrightness, .range = brightnessRange, .defaultValue = 0.0f,
      .editorRow = 8, .valueFormat = parameterText, .hostTextStyle = fixedDecimals, .hostDecimals = 2, .snap = 0.01 },
};

const ControlSpec arithmeticControls[] = {
    { .id = "arithmeticStep", .name = "Arithmetic Step", .shortLabel = "Step", .unitSuffix = " Hz",
      .moduleParameter = mp::seriesSpacing, .range = stepRange, .defaultValue = float(modelCurve::initialStep),
      .editorRow = 7, .valueFormat = parameterText, .hostTextStyle = fixedDecimals, .hostDecimals = 2, .snap = 0.01 },
    { .id = "arithmeticBrightness", .name = "Arithmetic Brightness", .shortLabel = "Brightness",
      .moduleParameter = mp::seriesBrightness, .range = brightnessRange, .defaultValue = 0.0f,
      .editorRow = 8, .valueFormat = parameterText, .hostTextStyle = fixedDecimals, .hostDecimals = 2, .snap = 0.01 },
};

// Both tuning rows set refreshesPitch. The three envelope times use the tenth-at-middle skew with
// linearNormalisation set. The sustain row shows whole numbers in the editor and whole percent to
// the host, but snaps in steps of 0.1.
const ControlSpec modulationControls[] = {
    { .id = "modAlgorithm", .name = "Mod Algorithm", .shortLabel = "Algorithm", .kind = ControlKind::choice,
      .moduleParameter = mp::modAlgorithm, .defaultValue = 1.0f,
      .choices = juce::StringArray { "FM", "PM", "RM", "AM" },
      .editorRow = 3 },
    { .id = "modCarrierTuning", .name = "Mod Carrier Tuning", .shortLabel = "Car. Tuning", .unitSuffix = " st",
      .moduleParameter = mp::modCarrierTuning, .range = tuningRange, .defaultValue = 0.0f,
      .editorRow = 4, .valueFormat = integer, .hostTextStyle = fixedDecimals, .hostDecimals = 0, .snap = 1.0,
      .refreshesPitch = true },
    { .id = "modModulatorTuning", .name = "Mod Modulator Tuning", .shortLabel = "Mod. Tuning", .unitSuffix = " st",
      .moduleParameter = mp::modModulatorTuning, .range = tuningRange, .defaultValue = 0.0f,
      .editorRow = 5, .valueFormat = integer, .hostTextStyle = fixedDecimals, .hostDecimals = 0, .snap = 1.0,
      .refreshesPitch = true },
    { .id = "modEnvAttack", .name = "Mod Attack", .shortLabel = "Mod. Attack", .unitSuffix = " s",
      .moduleParameter = mp::modEnvAttack, .range = modEnvelopeTimeRange, .defaultValue = 0.0f,
      .editorRow = 6, .valueFormat = parameterText, .hostTextStyle = fixedDecimals, .hostDecimals = 3, .snap = 0.001,
      .linearNormalisation = true },
    { .id = "modEnvDecay", .name = "Mod Decay", .shortLabel = "Mod. Decay", .unitSuffix = " s",
      .moduleParameter = mp::modEnvDecay, .range = modEnvelopeTimeRange, .defaultValue = 1.0f,
      .editorRow = 7, .valueFormat = parameterText, .hostTextStyle = fixedDecimals, .hostDecimals = 3, .snap = 0.001,
      .linearNormalisation = true },
    { .id = "modEnvSustain", .name = "Mod Sustain", .shortLabel = "Mod. Sustain", .unitSuffix = "%",
      .moduleParameter = mp::modEnvSustain, .range = percentRange, .defaultValue = 0.0f,
      .editorRow = 8, .valueFormat = integer, .hostTextStyle = wholePercent, .hostDecimals = 0, .snap = 0.1 },
    { .id = "modEnvRelease", .name = "Mod Release", .shortLabel = "Mod. Release", .unitSuffix = " s",
      .moduleParameter = mp::modEnvRelease, .range = modEnvelopeTimeRange, .defaultValue = 0.25f,
      .editorRow = 9, .valueFormat = parameterText, .hostTextStyle = fixedDecimals, .hostDecimals = 3, .snap = 0.001,
      .linearNormalisation = true },
    { .id = "modIndex", .name = "Mod Index", .shortLabel = "Mod Index", .unitSuffix = "%",
      .moduleParameter = mp::modIndex, .range = percentRange, .defaultValue = 25.0f,
      .editorRow = 10, .valueFormat = oneDecimal, .hostTextStyle = fixedDecimals, .hostDecimals = 1, .snap = 0.1 },
    { .id = "modCarrierFeedback", .name = "Mod Carrier Feedback", .shortLabel = "Car. FB", .unitSuffix = "%",
      .moduleParameter = mp::modCarrierFeedback, .range = percentRange, .defaultValue = 0.0f,
      .editorRow = 11, .valueFormat = oneDecimal, .hostTextStyle = fixedDecimals, .hostDecimals = 1, .snap = 0.1 },
    { .id = "modModulatorFeedback", .name = "Mod Modulator Feedback", .shortLabel = "Mod. FB", .unitSuffix = "%",
      .moduleParameter = mp::modModulatorFeedback, .range = percentRange, .defaultValue = 0.0f,
      .editorRow = 12, .valueFormat = oneDecimal, .hostTextStyle = fixedDecimals, .hostDecimals = 1, .snap = 0.1 },
};

// The decay default of 0.996 is shown with four decimals and snaps in steps of 0.0001 to match
// that precision. Tension shows whole numbers in the editor but one decimal to the host.
const ControlSpec splitStringControls[] = {
    { .id = "splitDecay", .name = "Split Decay", .shortLabel = "Decay",
      .moduleParameter = mp::splitDecay, .range = decayRange, .defaultValue = 0.996f,
      .editorRow = 5, .valueFormat = parameterText, .hostTextStyle = fixedDecimals, .hostDecimals = 4, .snap = 0.0001 },
    { .id = "splitBrightness", .name = "Split Brightness", .shortLabel = "Brightness",
      .moduleParameter = mp::splitBrightness, .range = unitRange, .defaultValue = 0.5f,
      .editorRow = 6, .valueFormat = parameterText, .hostTextStyle = fixedDecimals, .hostDecimals = 2, .snap = 0.01 },
    { .id = "splitSegment1Tuning", .name = "Split Segment 1 Tuning", .shortLabel = "Seg 1 Tuning", .unitSuffix = " st",
      .moduleParameter = mp::splitSegment1Tuning, .range = tuningRange, .defaultValue = 0.0f,
      .editorRow = 7, .valueFormat = integer, .hostTextStyle = fixedDecimals, .hostDecimals = 0, .snap = 1.0,
      .refreshesPitch = true },
    { .id = "splitSegment2Tuning", .name = "Split Segment 2 Tuning", .shortLabel = "Seg 2 Tuning", .unitSuffix = " st",
      .moduleParameter = mp::splitSegment2Tuning, .range = tuningRange, .defaultValue = 0.0f,
      .editorRow = 8, .valueFormat = integer, .hostTextStyle = fixedDecimals, .hostDecimals = 0, .snap = 1.0,
      .refreshesPitch = true },
    { .id = "splitTension", .name = "Split Tension", .shortLabel = "Tension", .unitSuffix = "%",
      .moduleParameter = mp::splitTension, .range = percentRange, .defaultValue = 0.0f,
      .editorRow = 9, .valueFormat = integer, .hostTextStyle = fixedDecimals, .hostDecimals = 1, .snap = 0.1 },
};

// Speed follows the oscillator's own curve and gives the host the label "x". Loop's default of 0
// selects the first choice, "Loop".
const ControlSpec resynthesisControls[] = {
    { .id = "resynthesisSpeed", .name = "Resynthesis Speed", .shortLabel = "Speed", .unitSuffix = " x",
      .moduleParameter = mp::resynthesisSpeed, .range = resynthesisSpeedRange, .defaultValue = 1.0f,
      .editorRow = 8, .valueFormat = twoDecimals, .hostTextStyle = fixedDecimals, .hostDecimals = 2, .hostLabel = "x",
      .snap = 0.01 },
    { .id = "resynthesisLoop", .name = "Resynthesis Loop", .shortLabel = "Loop", .kind = ControlKind::choice,
      .moduleParameter = mp::resynthesisLoop, .defaultValue = 0.0f, .choices = juce::StringArray { "Loop", "One-shot" },
      .editorRow = 9 },
};
// clang-format on

// Control i carries module parameter 64 + i (stretch + i), the order the overtone effects take.
std::vector<ControlSpec> makeAdditiveFxControls()
{
    // clang-format off
    return {
        { .id = "additiveFxStretch", .name = "Overtone Stretch", .shortLabel = "Stretch", .unitSuffix = " x",
          .moduleParameter = mp::stretch, .range = stretchRange, .defaultValue = 1.0f,
          .editorRow = 2, .valueFormat = threeDecimals, .snap = 0.001 },
        { .id = "stretchEnvAmount", .name = "Overtone Stretch Env Amount", .shortLabel = "Env Amt",
          .moduleParameter = mp::stretchEnvAmount, .range = stretchEnvAmountRange, .defaultValue = 0.0f,
          .editorRow = 7, .valueFormat = twoDecimals, .hostTextStyle = fixedDecimals, .hostDecimals = 2, .snap = 0.01 },
        { .id = "stretchAttack", .name = "Overtone Stretch Attack", .shortLabel = "Attack", .unitSuffix = " s",
          .moduleParameter = mp::stretchAttack, .range = additiveEnvelopeTimeRange, .defaultValue = 0.0f,
          .editorRow = 3, .valueFormat = parameterText, .hostTextStyle = fixedDecimals, .hostDecimals = 3,
          .snap = 0.001, .linearNormalisation = true },
        { .id = "stretchDecay", .name = "Overtone Stretch Decay", .shortLabel = "Decay", .unitSuffix = " s",
          .moduleParameter = mp::stretchDecay, .range = additiveEnvelopeTimeRange, .defaultValue = 1.0f,
          .editorRow = 4, .valueFormat = parameterText, .hostTextStyle = fixedDecimals, .hostDecimals = 3,
          .snap = 0.001, .linearNormalisation = true },
        { .id = "stretchSustain", .name = "Overtone Stretch Sustain", .shortLabel = "Sustain", .unitSuffix = "%",
          .moduleParameter = mp::stretchSustain, .range = percentRange, .defaultValue = 0.0f,
          .editorRow = 5, .valueFormat = integer, .hostTextStyle = wholePercent, .hostDecimals = 0, .snap = 0.1 },
        { .id = "stretchRelease", .name = "Overtone Stretch Release", .shortLabel = "Release", .unitSuffix = " s",
          .moduleParameter = mp::stretchRelease, .range = additiveEnvelopeTimeRange, .defaultValue = 0.25f,
          .editorRow = 6, .valueFormat = parameterText, .hostTextStyle = fixedDecimals, .hostDecimals = 3,
          .snap = 0.001, .linearNormalisation = true },
        { .id = "conformAmount", .name = "Conform Amount", .shortLabel = "Conform", .unitSuffix = "%",
          .moduleParameter = mp::conformAmount, .range = conformAmountRange, .defaultValue = 0.0f,
          .editorRow = 10, .valueFormat = oneDecimal, .hostTextStyle = fixedDecimals, .hostDecimals = 1, .snap = 0.1,
          .linearNormalisation = true },
        { .id = "conformEnvAmount", .name = "Conform Env Amount", .shortLabel = "Env Amt", .unitSuffix = "%",
          .moduleParameter = mp::conformEnvAmount, .range = conformEnvAmountRange, .defaultValue = 0.0f,
          .editorRow = 15, .valueFormat = oneDecimal, .hostTextStyle = fixedDecimals, .hostDecimals = 1, .snap = 0.1 },
        { .id = "conformEnvAttack", .name = "Conform Attack", .shortLabel = "Attack", .unitSuffix = " s",
          .moduleParameter = mp::conformAttack, .range = additiveEnvelopeTimeRange, .defaultValue = 0.0f,
          .editorRow = 11, .valueFormat = parameterText, .hostTextStyle = fixedDecimals, .hostDecimals = 3,
          .snap = 0.001, .linearNormalisation = true },
        { .id = "conformEnvDecay", .name = "Conform Decay", .shortLabel = "Decay", .unitSuffix = " s",
          .moduleParameter = mp::conformDecay, .range = additiveEnvelopeTimeRange, .defaultValue = 1.0f,
          .editorRow = 12, .valueFormat = parameterText, .hostTextStyle = fixedDecimals, .hostDecimals = 3,
          .snap = 0.001, .linearNormalisation = true },
        { .id = "conformEnvSustain", .name = "Conform Sustain", .shortLabel = "Sustain", .unitSuffix = "%",
          .moduleParameter = mp::conformSustain, .range = percentRange, .defaultValue = 0.0f,
          .editorRow = 13, .valueFormat = integer, .hostTextStyle = wholePercent, .hostDecimals = 0, .snap = 0.1 },
        { .id = "conformEnvRelease", .name = "Conform Release", .shortLabel = "Release", .unitSuffix = " s",
          .moduleParameter = mp::conformRelease, .range = additiveEnvelopeTimeRange, .defaultValue = 0.25f,
          .editorRow = 14, .valueFormat = parameterText, .hostTextStyle = fixedDecimals, .hostDecimals = 3,
          .snap = 0.001, .linearNormalisation = true },
        { .id = "conformCeiling", .name = "Conform Ceiling", .shortLabel = "Ceiling",
          .moduleParameter = mp::conformCeiling, .range = conformCeilingRange,
          .defaultValue = float(additiveFxCurve::highestCeiling),
          .editorRow = 16, .valueFormat = integer, .snap = 1.0, .linearNormalisation = true },
        { .id = "additiveFxOffset", .name = "Overtone Offset", .shortLabel = "Offset", .unitSuffix = " Hz",
          .moduleParameter = mp::additiveFxOffset, .range = additiveOffsetRange, .defaultValue = 0.0f,
          .editorRow = 19, .valueFormat = oneDecimal, .hostTextStyle = fixedDecimals, .hostDecimals = 1, .snap = 0.1 },
    };
    // clang-format on
}

// clang-format off
const ModuleSpec moduleSpecs[numOscillatorTypes] = {
    { .type = OscillatorType::classic, .name = "Classic", .usesAdditiveFx = true, .editorPage = 1 },
    { .type = OscillatorType::geometric, .name = "Geometric", .usesAdditiveFx = true,
      .controls = geometricControls, .controlCount = std::size(geometricControls) },
    { .type = OscillatorType::arithmetic, .name = "Arithmetic", .usesAdditiveFx = true,
      .controls = arithmeticControls, .controlCount = std::size(arithmeticControls) },
    { .type = OscillatorType::modulation, .name = "Modulation",
      .controls = modulationControls, .controlCount = std::size(modulationControls) },
    { .type = OscillatorType::splitString, .name = "Split String",
      .controls = splitStringControls, .controlCount = std::size(splitStringControls) },
    { .type = OscillatorType::resynthesis, .name = "Resynthesis", .usesAdditiveFx = true, .editorPage = 1,
      .controls = resynthesisControls, .controlCount = std::size(resynthesisControls) },
};
// clang-format on
} // namespace

// The array is indexed by the enum's value, so the rows of moduleSpecs must stay in OscillatorType
// order.
const ModuleSpec& moduleSpecFor(OscillatorType type) noexcept
{
    // An out-of-range value is clamped: a negative one yields index 0, the classic spec, and
    // anything past the end yields the last, resynthesis.
    const auto index = std::clamp(static_cast<int>(type), 0, numOscillatorTypes - 1);
    return moduleSpecs[index];
}

const ControlSpec* controlSpecFor(juce::StringRef id) noexcept
{
    // Starts at 1 because the classic row, index 0, sets no controls. The overtone effect rows
    // live in a separate list, so their ids give null here.
    for (int type = 1; type < numOscillatorTypes; ++type)
    {
        const auto& module = moduleSpecs[type];
        for (std::size_t i = 0; i < module.controlCount; ++i)
            if (id.text.compare(juce::CharPointer_UTF8(module.controls[i].id)) == 0)
                return &module.controls[i];
    }
    return nullptr;
}

std::span<const ControlSpec> additiveFxControls()
{
    // Built once, on the first call; the static vector is never changed afterwards, so the
    // returned span stays valid for the rest of the program.
    static const std::vector<ControlSpec> list = makeAdditiveFxControls();
    return { list.data(), list.size() };
}

// Example: maxSeconds 20 gives a 0 to 20 s range whose middle, proportion 0.5, is 2 s.
juce::NormalisableRange<float> envelopeTimeRange(float maxSeconds)
{
    return tenthAtMiddleRange(0.0f, maxSeconds);
}

} // namespace tormeldrizzek
