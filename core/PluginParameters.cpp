/*
 * Builds the parameter layout that the host sees, in a fixed order: the fixed synth parameters
 * first, then the catalogue's module controls for five oscillator types, then the overtone-effect
 * controls. Small helpers wrap the JUCE parameter constructors with version hint 1 and attach text
 * converters. makeModuleParameter turns each catalogue ControlSpec into a choice or float
 * parameter. The order of the layout.add calls decides the host order, so inserting a call
 * anywhere except the end shifts every parameter after it.
 */
#include "core/PluginParameters.h"

#include "core/ModuleCatalog.h"

#include <cmath>
#include <functional>

namespace tormeldrizzek
{
namespace
{
using Range = juce::NormalisableRange<float>;
using Attributes = juce::AudioParameterFloatAttributes;
using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;

// The text makers ignore the host's maximum length: a cut "100 %" would read as "10".
Attributes decimals(int n)
{
    // Example: with n = 3 a decay of 0.1 shows as "0.100". No value-from-string function is set,
    // so typed text is parsed by JUCE's default.
    return Attributes().withStringFromValueFunction([n](float value, int) { return juce::String(value, n); });
}

Attributes percentFromUnit()
{
    // For 0..1 values shown as whole percent: 0.456 rounds to 46 and shows "46 %". Typed "46 %"
    // parses to 46 and becomes 0.46; typed "150" is clamped to 1.
    return Attributes()
        .withStringFromValueFunction(
            [](float value, int) { return juce::String(juce::roundToInt(value * 100.0f)) + " %"; })
        .withValueFromStringFunction(
            [](const juce::String& text) { return juce::jlimit(0.0f, 1.0f, text.getFloatValue() / 100.0f); });
}

Attributes percent()
{
    // For 0..100 values that are shown as they are: 45.6 shows "46 %", and typed text is clamped
    // to 0..100.
    return Attributes()
        .withStringFromValueFunction([](float value, int) { return juce::String(juce::roundToInt(value)) + " %"; })
        .withValueFromStringFunction(
            [](const juce::String& text) { return juce::jlimit(0.0f, 100.0f, text.getFloatValue()); });
}

// Logarithmic, so every octave of cutoff gets the same slider travel.
Range cutoffRange()
{
    // Maps slider position p to Hz: 200 * 90^p, so p = 0.5 gives 200 * sqrt(90), about 1897 Hz.
    static const Range::ValueRemapFunction fromNormalised = [](float start, float end, float p) {
        return start * std::pow(end / start, p);
    };
    static const Range::ValueRemapFunction toNormalised = [](float start, float end, float v) {
        // The inverse of the map above: the default 2000 Hz gives ln(10) / ln(90), about 0.51 of
        // the travel.
        return std::log(v / start) / std::log(end / start);
    };
    // No interval is given, so the cutoff is continuous between 200 and 18000 Hz.
    return Range(200.0f, 18000.0f, fromNormalised, toNormalised);
}

std::unique_ptr<juce::AudioParameterFloat> makeFloat(const char* id, const char* name, Range range, float defaultValue,
                                                     const Attributes& attributes = {})
{
    // Every parameter uses version hint 1; the id string is what the host and saved states key on.
    return std::make_unique<juce::AudioParameterFloat>(juce::ParameterID{ id, 1 }, name, range, defaultValue,
                                                       attributes);
}

std::unique_ptr<juce::AudioParameterChoice> makeChoice(const char* id, const char* name,
                                                       const juce::StringArray& choices, int defaultIndex)
{
    return std::make_unique<juce::AudioParameterChoice>(juce::ParameterID{ id, 1 }, name, choices, defaultIndex);
}

std::unique_ptr<juce::RangedAudioParameter> makeModuleParameter(const ControlSpec& control)
{
    // Module controls get the same version hint as the fixed parameters.
    const juce::ParameterID id{ control.id, 1 };

    if (control.kind == ControlKind::choice)
    {
        // A choice's default is stored as a float, so it is rounded to an index: 2.0 becomes
        // option 2.
        const auto defaultIndex = juce::roundToInt(control.defaultValue);
        return std::make_unique<juce::AudioParameterChoice>(id, control.name, control.choices, defaultIndex);
    }

    // With no text style, JUCE's default value text is used.
    auto attributes = Attributes();
    if (control.hostTextStyle == HostTextStyle::fixedDecimals)
        attributes = decimals(control.hostDecimals);
    else if (control.hostTextStyle == HostTextStyle::wholePercent)
        attributes = percent();

    // A null or empty label leaves the parameter without a unit label.
    if (control.hostLabel != nullptr && control.hostLabel[0] != '\0')
        attributes = attributes.withLabel(control.hostLabel);

    return std::make_unique<juce::AudioParameterFloat>(id, control.name, control.range(), control.defaultValue,
                                                       attributes);
}

void appendModuleControls(Layout& layout, OscillatorType type)
{
    const auto& module = moduleSpecFor(type);
    // controlCount bounds the read of the module's controls array.
    for (std::size_t i = 0; i < module.controlCount; ++i)
        layout.add(makeModuleParameter(module.controls[i]));
}

void appendFixedParameters(Layout& layout)
{
    // Shared by all eight envelope times; portamento uses envelopeTimeRange(3.0f) instead.
    const auto time = envelopeTimeRange(10.0f);
    const Range unit(0.0f, 1.0f);
    // Plus or minus 4800 cents is four octaves either way, used for both envelope amounts.
    const Range cents(-4800.0f, 4800.0f);

    // Host order starts here. "mono" defaults to index 0 (Poly), and "warmFilter" defaults to
    // index 6, "Off".
    layout.add(
        makeChoice("mono", "Mono", { "Poly", "Mono", "Mono Legato" }, 0),
        makeFloat("attack", "Attack", time, defaultAttack, decimals(3)),
        makeFloat("decay", "Decay", time, defaultDecay, decimals(3)),
        makeFloat("sustain", "Sustain", unit, defaultSustain, percentFromUnit()),
        makeFloat("release", "Release", time, defaultRelease, decimals(3)),
        makeFloat("cutoff", "Cutoff", cutoffRange(), 2000.0f),
        makeFloat("resonance", "Resonance", Range(0.0f, 100.0f), 0.0f),
        makeChoice("warmFilter", "Warm Filter", { "3 kHz", "6 kHz", "9 kHz", "12 kHz", "15 kHz", "18 kHz", "Off" }, 6),
        makeFloat("filterEnvAttack", "Filter Attack", time, defaultFilterAttack, decimals(3)),
        makeFloat("filterEnvDecay", "Filter Decay", time, defaultFilterDecay, decimals(3)),
        makeFloat("filterEnvSustain", "Filter Sustain", unit, defaultFilterSustain, percentFromUnit()),
        makeFloat("filterEnvRelease", "Filter Release", time, defaultFilterRelease, decimals(3)),
        makeFloat("filterEnvAmount", "Filter Env Amount", cents, 0.0f, decimals(1)));

    // Off by default; the host shows "On" or "Off" instead of a number.
    layout.add(std::make_unique<juce::AudioParameterBool>(
        juce::ParameterID{ "filterKeytrack", 1 }, "Filter Keytrack", false,
        juce::AudioParameterBoolAttributes().withStringFromValueFunction(
            [](bool value, int) { return juce::String(value ? "On" : "Off"); })));

    // Keytrack steps run from 0 to 128 in whole numbers with the label "st". The output gain runs
    // from -20 to 60 with the label "dB". The bend ranges run from 1 to 64 and default to 2.
    layout.add(makeFloat("filterKeytrackSteps", "Filter Keytrack Steps", Range(0.0f, 128.0f), 0.0f,
                         decimals(0).withLabel("st")),
               makeFloat("pitchEnvAttack", "Pitch Attack", time, defaultPitchAttack, decimals(3)),
               makeFloat("pitchEnvDecay", "Pitch Decay", time, defaultPitchDecay, decimals(3)),
               makeFloat("pitchEnvSustain", "Pitch Sustain", unit, defaultPitchSustain, percentFromUnit()),
               makeFloat("pitchEnvRelease", "Pitch Release", time, defaultPitchRelease, decimals(3)),
               makeFloat("pitchEnvAmount", "Pitch Env Amount", cents, 0.0f, decimals(1)),
               makeFloat("drift", "Drift", Range(0.0f, 20.0f), 0.0f, decimals(1)),
               makeFloat("portamento", "Portamento", envelopeTimeRange(3.0f), 0.0f, decimals(3)),
               makeFloat("transpose", "Transpose", Range(-3600.0f, 3600.0f), 0.0f, decimals(0)),
               makeFloat("outputGain", "Output Gain", Range(-20.0f, 60.0f), 0.0f, decimals(1).withLabel("dB")),
               makeFloat("bendUp", "Bend Up", Range(1.0f, 64.0f), 2.0f, decimals(0)),
               makeFloat("bendDown", "Bend Down", Range(1.0f, 64.0f), 2.0f, decimals(0)));
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    Layout layout;
    appendFixedParameters(layout);

    // This list fixes the order of the module blocks in the layout; reordering it moves parameters
    // in the host's list.
    for (auto type : { OscillatorType::geometric, OscillatorType::arithmetic, OscillatorType::modulation,
                       OscillatorType::splitString, OscillatorType::resynthesis })
        appendModuleControls(layout, type);

    // The overtone-effect controls come last, after every module's controls.
    for (const auto& control : additiveFxControls())
        layout.add(makeModuleParameter(control));

    return layout;
}

} // namespace tormeldrizzek
