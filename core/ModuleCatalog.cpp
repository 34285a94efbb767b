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

// One range a line, as a table.
// clang-format off
Range linearRange(float start, float end) { return Range(start, end); }
Range tenthAtMiddleRange(float start, float end) { return Range(start, end, 0.0f, tenthAtMiddleSkew); }

Range geometricIntervalRange() { return linearRange(20.0f, 4800.0f); }
Range geometricBrightnessRange() { return linearRange(-1.0f, 1.0f); }
Range arithmeticStepRange() { return linearRange(1.0f, 1000.0f); }
Range arithmeticBrightnessRange() { return linearRange(-1.0f, 1.0f); }
Range splitDecayRange() { return linearRange(0.9f, 0.9999f); }
Range splitBrightnessRange() { return linearRange(0.0f, 1.0f); }
Range splitTuningRange() { return linearRange(-128.0f, 128.0f); }
Range splitTensionRange() { return linearRange(0.0f, 100.0f); }
Range modulationTuningRange() { return linearRange(-128.0f, 128.0f); }
Range modulationEnvelopeTimeRange() { return tenthAtMiddleRange(0.0f, 10.0f); }
Range modulationPercentRange() { return linearRange(0.0f, 100.0f); }
Range stretchEnvAmountRange() { return linearRange(-1.0f, 1.0f); }
Range additiveEnvelopeTimeRange()
{
    return tenthAtMiddleRange(0.0f, static_cast<float>(additiveFxCurve::longestEnvelopeSeconds));
}
Range additivePercentRange() { return linearRange(0.0f, 100.0f); }
Range conformEnvAmountRange() { return linearRange(-100.0f, 100.0f); }
Range additiveOffsetRange()
{
    constexpr auto widest = static_cast<float>(additiveFxCurve::widestOffsetHz);
    return linearRange(-widest, widest);
}
// clang-format on

// The custom mappings below follow how the oscillators decode the normalised value, so a
// slider position and the sound agree. Their constants are fixed; start and end are ignored.

// Normal speed 1 sits at three quarters: the lower part spans 0.05..1, the top quarter 1..4.
Range resynthesisSpeedRange()
{
    static const Remap fromNormalised = [](float, float, float proportion) {
        const double p = proportion;
        if (p < 0.0)
            return 0.05f;
        if (p > 1.0)
            return 4.0f;
        if (p < 0.75)
            return static_cast<float>(0.05 * std::pow(20.0, p / 0.75));
        return static_cast<float>(std::pow(4.0, (p - 0.75) * 4.0));
    };
    static const Remap toNormalised = [](float, float, float value) {
        double v = value;
        if (v < 0.05)
            return 0.0f;
        v = std::min(v, 4.0);
        if (v < 1.0)
            return static_cast<float>(0.75 * std::log(v / 0.05) / std::log(20.0));
        return static_cast<float>(0.75 + 0.25 * std::log(v) / std::log(4.0));
    };
    return Range(0.05f, 4.0f, fromNormalised, toNormalised);
}

// The overtone effects' own curve: exponential over two decades, so 1 (no stretch) is the middle.
Range stretchRange()
{
    using namespace additiveFxCurve;
    static const Remap fromNormalised = [](float, float, float proportion) {
        const double p = std::clamp(static_cast<double>(proportion), 0.0, 1.0);
        return static_cast<float>(stretchFromUnit(p));
    };
    static const Remap toNormalised = [](float, float, float value) {
        const double v = value;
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
        if (p <= 0.0f)
            return start;
        if (p >= 1.0f)
            return end;
        const float sigma = 1.0f / (1.0f + std::exp(-8.0f * (p - 0.5f)));
        return start + (sigma - curveAtZero) * (end - start) / curveRise;
    };
    static const Remap toNormalised = [](float start, float end, float v) {
        const float a = (v - start) / (end - start);
        if (a <= 0.0f)
            return 0.0f;
        if (a >= 1.0f)
            return 1.0f;
        const float y = a * curveRise + curveAtZero;
        return std::log(y / (1.0f - y)) / 8.0f + 0.5f;
    };
    return Range(0.0f, 100.0f, fromNormalised, toNormalised);
}

// Logarithmic so the low partial counts, where the ceiling is audible, get most of the travel.
Range conformCeilingRange()
{
    static const Remap fromNormalised = [](float start, float end, float p) {
        return start * std::pow(end / start, p);
    };
    static const Remap toNormalised = [](float start, float end, float v) {
        return std::log(v / start) / std::log(end / start);
    };
    return Range(1.0f, static_cast<float>(additiveFxCurve::highestCeiling), fromNormalised, toNormalised);
}

namespace mp = moduleParameter;
constexpr auto cont = ControlKind::continuous;
constexpr auto fwText = HostTextStyle::frameworkDefault;
constexpr auto fixed = HostTextStyle::fixedDecimals;
constexpr auto wholePct = HostTextStyle::wholePercent;

ValueFormat format(int index)
{
    return static_cast<ValueFormat>(index);
}

// Field order: id, name, shortLabel, unitSuffix, kind, moduleParameter, range, defaultValue,
// choices, editorRow, valueFormat, hostTextStyle, hostDecimals, hostLabel, snap,
// refreshesPitch, linearNormalisation.

// clang-format off
const ControlSpec geometricControls[] = {
    { "geometricInterval", "Geometric Interval", "Interval", " c", cont, mp::seriesSpacing,
      geometricIntervalRange, 702.0f, {}, 7, format(1), fixed, 0, "", 1.0, false, false },
    { "geometricBrightness", "Geometric Brightness", "Brightness", "", cont, mp::seriesBrightness,
      geometricBrightnessRange, 0.0f, {}, 8, format(0), fixed, 2, "", 0.01, false, false },
};
// clang-format on

// clang-format off
const ControlSpec arithmeticControls[] = {
    { "arithmeticStep", "Arithmetic Step", "Step", " Hz", cont, mp::seriesSpacing, arithmeticStepRange, 100.0f,
      {}, 7, format(0), fixed, 2, "", 0.01, false, false },
    { "arithmeticBrightness", "Arithmetic Brightness", "Brightness", "", cont, mp::seriesBrightness,
      arithmeticBrightnessRange, 0.0f, {}, 8, format(0), fixed, 2, "", 0.01, false, false },
};
// clang-format on

// clang-format off
const ControlSpec modulationControls[] = {
    { "modAlgorithm", "Mod Algorithm", "Algorithm", "", ControlKind::choice, mp::modAlgorithm, nullptr, 1.0f,
      juce::StringArray { "FM", "PM", "RM", "AM" }, 3, format(0), fwText, 0, "", 0.0, false, false },
    { "modCarrierTuning", "Mod Carrier Tuning", "Car. Tuning", " st", cont, mp::modCarrierTuning,
      modulationTuningRange, 0.0f, {}, 4, format(1), fixed, 0, "", 1.0, true, false },
    { "modModulatorTuning", "Mod Modulator Tuning", "Mod. Tuning", " st", cont, mp::modModulatorTuning,
      modulationTuningRange, 0.0f, {}, 5, format(1), fixed, 0, "", 1.0, true, false },
    { "modEnvAttack", "Mod Attack", "Mod. Attack", " s", cont, mp::modEnvAttack, modulationEnvelopeTimeRange, 0.0f,
      {}, 6, format(0), fixed, 3, "", 0.001, false, true },
    { "modEnvDecay", "Mod Decay", "Mod. Decay", " s", cont, mp::modEnvDecay, modulationEnvelopeTimeRange, 1.0f,
      {}, 7, format(0), fixed, 3, "", 0.001, false, true },
    { "modEnvSustain", "Mod Sustain", "Mod. Sustain", "%", cont, mp::modEnvSustain, modulationPercentRange, 0.0f,
      {}, 8, format(1), wholePct, 0, "", 0.1, false, false },
    { "modEnvRelease", "Mod Release", "Mod. Release", " s", cont, mp::modEnvRelease, modulationEnvelopeTimeRange, 0.25f,
      {}, 9, format(0), fixed, 3, "", 0.001, false, true },
    { "modIndex", "Mod Index", "Mod Index", "%", cont, mp::modIndex, modulationPercentRange, 25.0f,
      {}, 10, format(2), fixed, 1, "", 0.1, false, false },
    { "modCarrierFeedback", "Mod Carrier Feedback", "Car. FB", "%", cont, mp::modCarrierFeedback,
      modulationPercentRange, 0.0f, {}, 11, format(2), fixed, 1, "", 0.1, false, false },
    { "modModulatorFeedback", "Mod Modulator Feedback", "Mod. FB", "%", cont, mp::modModulatorFeedback,
      modulationPercentRange, 0.0f, {}, 12, format(2), fixed, 1, "", 0.1, false, false },
};
// clang-format on

// clang-format off
const ControlSpec splitStringControls[] = {
    { "splitDecay", "Split Decay", "Decay", "", cont, mp::splitDecay, splitDecayRange, 0.996f,
      {}, 5, format(0), fixed, 4, "", 0.0001, false, false },
    { "splitBrightness", "Split Brightness", "Brightness", "", cont, mp::splitBrightness, splitBrightnessRange, 0.5f,
      {}, 6, format(0), fixed, 2, "", 0.01, false, false },
    { "splitSegment1Tuning", "Split Segment 1 Tuning", "Seg 1 Tuning", " st", cont, mp::splitSegment1Tuning,
      splitTuningRange, 0.0f, {}, 7, format(1), fixed, 0, "", 1.0, true, false },
    { "splitSegment2Tuning", "Split Segment 2 Tuning", "Seg 2 Tuning", " st", cont, mp::splitSegment2Tuning,
      splitTuningRange, 0.0f, {}, 8, format(1), fixed, 0, "", 1.0, true, false },
    { "splitTension", "Split Tension", "Tension", "%", cont, mp::splitTension, splitTensionRange, 0.0f,
      {}, 9, format(1), fixed, 1, "", 0.1, false, false },
};
// clang-format on

// clang-format off
const ControlSpec resynthesisControls[] = {
    { "resynthesisSpeed", "Resynthesis Speed", "Speed", " x", cont, mp::resynthesisSpeed, resynthesisSpeedRange, 1.0f,
      {}, 8, format(3), fixed, 2, "x", 0.01, false, false },
    { "resynthesisLoop", "Resynthesis Loop", "Loop", "", ControlKind::choice, mp::resynthesisLoop, nullptr, 0.0f,
      juce::StringArray { "Loop", "One-shot" }, 9, format(0), fwText, 0, "", 0.0, false, false },
};
// clang-format on

// Control i carries module parameter 64 + i (stretch + i), the order the overtone effects take.
std::vector<ControlSpec> makeAdditiveFxControls()
{
    std::vector<ControlSpec> list{
        { "additiveFxStretch",
          "Overtone Stretch",
          "Stretch",
          " x",
          cont,
          mp::stretch,
          stretchRange,
          1.0f,
          {},
          2,
          format(4),
          fwText,
          0,
          "",
          0.001,
          false,
          false },
        { "stretchEnvAmount",
          "Overtone Stretch Env Amount",
          "Env Amt",
          "",
          cont,
          mp::stretchEnvAmount,
          stretchEnvAmountRange,
          0.0f,
          {},
          7,
          format(3),
          fixed,
          2,
          "",
          0.01,
          false,
          false },
        { "stretchAttack",
          "Overtone Stretch Attack",
          "Attack",
          " s",
          cont,
          mp::stretchAttack,
          additiveEnvelopeTimeRange,
          0.0f,
          {},
          3,
          format(0),
          fixed,
          3,
          "",
          0.001,
          false,
          true },
        { "stretchDecay",
          "Overtone Stretch Decay",
          "Decay",
          " s",
          cont,
          mp::stretchDecay,
          additiveEnvelopeTimeRange,
          1.0f,
          {},
          4,
          format(0),
          fixed,
          3,
          "",
          0.001,
          false,
          true },
        { "stretchSustain",
          "Overtone Stretch Sustain",
          "Sustain",
          "%",
          cont,
          mp::stretchSustain,
          additivePercentRange,
          0.0f,
          {},
          5,
          format(1),
          wholePct,
          0,
          "",
          0.1,
          false,
          false },
        { "stretchRelease",
          "Overtone Stretch Release",
          "Release",
          " s",
          cont,
          mp::stretchRelease,
          additiveEnvelopeTimeRange,
          0.25f,
          {},
          6,
          format(0),
          fixed,
          3,
          "",
          0.001,
          false,
          true },
        { "conformAmount",
          "Conform Amount",
          "Conform",
          "%",
          cont,
          mp::conformAmount,
          conformAmountRange,
          0.0f,
          {},
          10,
          format(2),
          fixed,
          1,
          "",
          0.1,
          false,
          true },
        { "conformEnvAmount",
          "Conform Env Amount",
          "Env Amt",
          "%",
          cont,
          mp::conformEnvAmount,
          conformEnvAmountRange,
          0.0f,
          {},
          15,
          format(2),
          fixed,
          1,
          "",
          0.1,
          false,
          false },
        { "conformEnvAttack",
          "Conform Attack",
          "Attack",
          " s",
          cont,
          mp::conformAttack,
          additiveEnvelopeTimeRange,
          0.0f,
          {},
          11,
          format(0),
          fixed,
          3,
          "",
          0.001,
          false,
          true },
        { "conformEnvDecay",
          "Conform Decay",
          "Decay",
          " s",
          cont,
          mp::conformDecay,
          additiveEnvelopeTimeRange,
          1.0f,
          {},
          12,
          format(0),
          fixed,
          3,
          "",
          0.001,
          false,
          true },
        { "conformEnvSustain",
          "Conform Sustain",
          "Sustain",
          "%",
          cont,
          mp::conformSustain,
          additivePercentRange,
          0.0f,
          {},
          13,
          format(1),
          wholePct,
          0,
          "",
          0.1,
          false,
          false },
        { "conformEnvRelease",
          "Conform Release",
          "Release",
          " s",
          cont,
          mp::conformRelease,
          additiveEnvelopeTimeRange,
          0.25f,
          {},
          14,
          format(0),
          fixed,
          3,
          "",
          0.001,
          false,
          true },
        { "conformCeiling",
          "Conform Ceiling",
          "Ceiling",
          "",
          cont,
          mp::conformCeiling,
          conformCeilingRange,
          511.0f,
          {},
          16,
          format(1),
          fwText,
          0,
          "",
          1.0,
          false,
          true },
        { "additiveFxOffset",
          "Overtone Offset",
          "Offset",
          " Hz",
          cont,
          mp::additiveFxOffset,
          additiveOffsetRange,
          0.0f,
          {},
          19,
          format(2),
          fixed,
          1,
          "",
          0.1,
          false,
          false },
    };
    return list;
}

// clang-format off
const ModuleSpec moduleSpecs[numOscillatorTypes] = {
    { OscillatorType::classic, "Classic", true, 1, nullptr, 0 },
    { OscillatorType::geometric, "Geometric", true, 0, geometricControls, std::size(geometricControls) },
    { OscillatorType::arithmetic, "Arithmetic", true, 0, arithmeticControls, std::size(arithmeticControls) },
    { OscillatorType::modulation, "Modulation", false, 0, modulationControls, std::size(modulationControls) },
    { OscillatorType::splitString, "Split String", false, 0, splitStringControls, std::size(splitStringControls) },
    { OscillatorType::resynthesis, "Resynthesis", true, 1, resynthesisControls, std::size(resynthesisControls) },
};
// clang-format on
} // namespace

const ModuleSpec& moduleSpecFor(OscillatorType type) noexcept
{
    const auto index = std::clamp(static_cast<int>(type), 0, numOscillatorTypes - 1);
    return moduleSpecs[index];
}

const ControlSpec* controlSpecFor(juce::StringRef id) noexcept
{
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
    static const std::vector<ControlSpec> list = makeAdditiveFxControls();
    return { list.data(), list.size() };
}

juce::NormalisableRange<float> envelopeTimeRange(float maxSeconds)
{
    return tenthAtMiddleRange(0.0f, maxSeconds);
}

} // namespace tormeldrizzek
