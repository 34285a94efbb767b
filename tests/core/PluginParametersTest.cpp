/*
 * Tests the host-facing parameter layout built by testsupport::TreeHost against a hand-written
 * table of 61 rows, each giving id, name, class, range mapping, default, default text and label.
 * The fixture keeps a JUCE GUI initialiser alive for each test and offers helpers that look a
 * parameter up by id and convert between text and values in the parameter's own units. One test
 * walks the table in host order, and another checks the module and overtone-effect parameters
 * against the module catalogue, starting at index 26. The rest check text parsing with clamping,
 * half-to-even rounding of value texts, the cutoff's logarithmic middle, and that a second layout
 * matches the first.
 */
#include "core/PluginParameters.h"

#include "core/ModuleCatalog.h"
#include "support/ParameterTreeHost.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace tormeldrizzek;

namespace
{
// Which JUCE class a row must be (AudioParameterFloat, AudioParameterChoice or
// AudioParameterBool), checked by dynamic_cast in the order test.
enum class Kind
{
    floating,
    choice,
    toggle
};

// Selects how expectRange checks the curve from normalised to real values; none and custom skip
// the curve check.
enum class Mapping
{
    none,
    linear,
    // With skew 0.30103, 0.5 normalised gives 0.5^(1/0.30103) = 0.1 of the span, so attack (0..10)
    // has 1.0 at the slider middle.
    tenthMiddle, // skew log10 2
    // For cutoff (200..18000), p = 0.5 gives 200 * 90^0.5 ≈ 1897.4, the geometric mean of the
    // ends.
    logarithmic, // value = start (end / start)^p
    custom       // the catalogue's own mapping, tested with the catalogue
};

// One row per host parameter, in host order; row i is compared with host parameter i.
struct ExpectedParameter
{
    const char* id;
    const char* name; // null: the catalogue's name, checked there
    Kind kind;
    Mapping mapping;
    // For a choice, start and end are the first and last index, so the choice count is end + 1.
    float start;
    float end;
    // In parameter units, compared after convertFrom0to1 of the normalised default.
    float defaultValue;
    std::optional<std::string> defaultText; // empty: the framework's own number text
    // Compared with getLabel(); most rows expect an empty label.
    const char* label;
};

// Short aliases that keep each table row on one line.
constexpr auto F = Kind::floating;
constexpr auto C = Kind::choice;
constexpr auto B = Kind::toggle;
constexpr auto lin = Mapping::linear;
constexpr auto tenth = Mapping::tenthMiddle;
constexpr auto none = Mapping::none;
constexpr auto own = Mapping::custom;
// An empty optional, so the order test parses the default text as a number instead of comparing
// strings.
const std::optional<std::string> numberText{};

// Host order: the 26 fixed parameters, the module controls of Geometric, Arithmetic,
// Modulation, Split String and Resynthesis, then the overtone effects in list order.
const std::vector<ExpectedParameter>& expectedParameters()
{
    // Built once on the first call and returned by reference; 26 fixed rows, 21 module rows and 14
    // overtone rows make the 61 the tests assert.
    static const std::vector<ExpectedParameter> rows{
        { "mono", "Mono", C, none, 0, 2, 0, "Poly", "" },
        { "attack", "Attack", F, tenth, 0, 10, 0.001f, "0.001", "" },
        { "decay", "Decay", F, tenth, 0, 10, 0.1f, "0.100", "" },
        { "sustain", "Sustain", F, lin, 0, 1, 1, "100 %", "" },
        { "release", "Release", F, tenth, 0, 10, 0.25f, "0.250", "" },
        { "cutoff", "Cutoff", F, Mapping::logarithmic, 200, 18000, 2000, numberText, "" },
        { "resonance", "Resonance", F, lin, 0, 100, 0, numberText, "" },
        { "warmFilter", "Warm Filter", C, none, 0, 6, 6, "Off", "" },
        { "filterEnvAttack", "Filter Attack", F, tenth, 0, 10, 0, "0.000", "" },
        { "filterEnvDecay", "Filter Decay", F, tenth, 0, 10, 0.5f, "0.500", "" },
        { "filterEnvSustain", "Filter Sustain", F, lin, 0, 1, 0, "0 %", "" },
        { "filterEnvRelease", "Filter Release", F, tenth, 0, 10, 0.25f, "0.250", "" },
        { "filterEnvAmount", "Filter Env Amount", F, lin, -4800, 4800, 0, "0.0", "" },
        { "filterKeytrack", "Filter Keytrack", B, none, 0, 1, 0, "Off", "" },
        { "filterKeytrackSteps", "Filter Keytrack Steps", F, lin, 0, 128, 0, "0", "st" },
        { "pitchEnvAttack", "Pitch Attack", F, tenth, 0, 10, 0, "0.000", "" },
        { "pitchEnvDecay", "Pitch Decay", F, tenth, 0, 10, 0.25f, "0.250", "" },
        { "pitchEnvSustain", "Pitch Sustain", F, lin, 0, 1, 0, "0 %", "" },
        { "pitchEnvRelease", "Pitch Release", F, tenth, 0, 10, 0.25f, "0.250", "" },
        { "pitchEnvAmount", "Pitch Env Amount", F, lin, -4800, 4800, 0, "0.0", "" },
        { "drift", "Drift", F, lin, 0, 20, 0, "0.0", "" },
        { "portamento", "Portamento", F, tenth, 0, 3, 0, "0.000", "" },
        { "transpose", "Transpose", F, lin, -3600, 3600, 0, "0", "" },
        { "outputGain", "Output Gain", F, lin, -20, 60, 0, "0.0", "dB" },
        { "bendUp", "Bend Up", F, lin, 1, 64, 2, "2", "" },
        { "bendDown", "Bend Down", F, lin, 1, 64, 2, "2", "" },

        { "geometricInterval", "Geometric Interval", F, lin, 20, 4800, 702, "702", "" },
        { "geometricBrightness", "Geometric Brightness", F, lin, -1, 1, 0, "0.00", "" },
        { "arithmeticStep", "Arithmetic Step", F, lin, 1, 1000, 100, "100.00", "" },
        { "arithmeticBrightness", "Arithmetic Brightness", F, lin, -1, 1, 0, "0.00", "" },
        { "modAlgorithm", "Mod Algorithm", C, none, 0, 3, 1, "PM", "" },
        { "modCarrierTuning", "Mod Carrier Tuning", F, lin, -128, 128, 0, "0", "" },
        { "modModulatorTuning", "Mod Modulator Tuning", F, lin, -128, 128, 0, "0", "" },
        { "modEnvAttack", "Mod Attack", F, tenth, 0, 10, 0, "0.000", "" },
        { "modEnvDecay", "Mod Decay", F, tenth, 0, 10, 1, "1.000", "" },
        { "modEnvSustain", "Mod Sustain", F, lin, 0, 100, 0, "0 %", "" },
        { "modEnvRelease", "Mod Release", F, tenth, 0, 10, 0.25f, "0.250", "" },
        { "modIndex", "Mod Index", F, lin, 0, 100, 25, "25.0", "" },
        { "modCarrierFeedback", "Mod Carrier Feedback", F, lin, 0, 100, 0, "0.0", "" },
        { "modModulatorFeedback", "Mod Modulator Feedback", F, lin, 0, 100, 0, "0.0", "" },
        { "splitDecay", "Split Decay", F, lin, 0.9f, 0.9999f, 0.996f, "0.9960", "" },
        { "splitBrightness", "Split Brightness", F, lin, 0, 1, 0.5f, "0.50", "" },
        { "splitSegment1Tuning", "Split Segment 1 Tuning", F, lin, -128, 128, 0, "0", "" },
        { "splitSegment2Tuning", "Split Segment 2 Tuning", F, lin, -128, 128, 0, "0", "" },
        { "splitTension", "Split Tension", F, lin, 0, 100, 0, "0.0", "" },
        { "resynthesisSpeed", "Resynthesis Speed", F, own, 0.05f, 4, 1, "1.00", "x" },
        { "resynthesisLoop", "Resynthesis Loop", C, none, 0, 1, 0, "Loop", "" },

        { "additiveFxStretch", "Overtone Stretch", F, own, 0.1f, 10, 1, numberText, "" },
        { "stretchEnvAmount", "Overtone Stretch Env Amount", F, lin, -1, 1, 0, "0.00", "" },
        { "stretchAttack", "Overtone Stretch Attack", F, tenth, 0, 10, 0, "0.000", "" },
        { "stretchDecay", "Overtone Stretch Decay", F, tenth, 0, 10, 1, "1.000", "" },
        { "stretchSustain", "Overtone Stretch Sustain", F, lin, 0, 100, 0, "0 %", "" },
        { "stretchRelease", "Overtone Stretch Release", F, tenth, 0, 10, 0.25f, "0.250", "" },
        { "conformAmount", "Conform Amount", F, own, 0, 100, 0, "0.0", "" },
        { "conformEnvAmount", "Conform Env Amount", F, lin, -100, 100, 0, "0.0", "" },
        { "conformEnvAttack", "Conform Attack", F, tenth, 0, 10, 0, "0.000", "" },
        { "conformEnvDecay", "Conform Decay", F, tenth, 0, 10, 1, "1.000", "" },
        { "conformEnvSustain", "Conform Sustain", F, lin, 0, 100, 0, "0 %", "" },
        { "conformEnvRelease", "Conform Release", F, tenth, 0, 10, 0.25f, "0.250", "" },
        { "conformCeiling", "Conform Ceiling", F, own, 1, 511, 511, numberText, "" },
        { "additiveFxOffset", "Overtone Offset", F, lin, -100, 100, 0, "0.0", "" },
    };
    return rows;
}

class PluginParameters : public ::testing::Test
{
protected:
    // Declared before host, so it is constructed before the tree and destroyed after it.
    juce::ScopedJuceInitialiser_GUI juce;
    testsupport::TreeHost host;

    juce::RangedAudioParameter& parameter(const char* id)
    {
        // Throws instead of returning null, so a mistyped id fails the test with the id in the
        // message rather than dereferencing null.
        auto* p = host.tree.getParameter(id);
        if (p == nullptr)
            throw std::runtime_error(std::string("no parameter ") + id);
        return *p;
    }

    // The value a host gets back after typing text into the parameter, in the parameter's units.
    float valueForText(const char* id, const char* text)
    {
        auto& p = parameter(id);
        // getValueForText yields a normalised value; converting back gives units, so "40" on
        // sustain reads as 0.4.
        return p.convertFrom0to1(p.getValueForText(text));
    }

    juce::String textForValue(const char* id, float value)
    {
        auto& p = parameter(id);
        // The opposite direction: units are normalised first, then formatted with a maximum length
        // of 0.
        return p.getText(p.convertTo0to1(value), 0);
    }
};

void expectRange(const juce::NormalisableRange<float>& range, const ExpectedParameter& expected)
{
    EXPECT_FLOAT_EQ(range.start, expected.start);
    EXPECT_FLOAT_EQ(range.end, expected.end);
    // Every float row must be continuous (interval 0) and skewed from the start, not about the
    // middle.
    EXPECT_EQ(range.interval, 0.0f);
    EXPECT_FALSE(range.symmetricSkew);
    // Span is taken in double, and tolerances scale with it; transpose (-3600..3600) gives a span
    // of 7200, so the quarter point -1800 may be off by 0.072.
    const double span = double(expected.end) - expected.start;
    switch (expected.mapping)
    {
        case Mapping::linear:
            EXPECT_EQ(range.skew, 1.0f);
            EXPECT_NEAR(range.convertFrom0to1(0.25f), expected.start + 0.25 * span, 1e-5 * span);
            break;
        case Mapping::tenthMiddle:
            EXPECT_EQ(range.skew, 0.30103f);
            EXPECT_NEAR(range.convertFrom0to1(0.5f), expected.start + 0.1 * span, 1e-5 * span);
            break;
        case Mapping::logarithmic:
        {
            // Both directions are checked at four points, the ends included, with a tolerance
            // relative to the expected value; for cutoff the ratio is 90.
            const double ratio = double(expected.end) / expected.start;
            for (float p : { 0.0f, 0.3f, 0.5f, 1.0f })
            {
                const double value = expected.start * std::pow(ratio, double(p));
                EXPECT_NEAR(range.convertFrom0to1(p), value, 1e-5 * value) << p;
                EXPECT_NEAR(range.convertTo0to1(float(value)), p, 1e-5) << p;
            }
            break;
        }
        // Custom curves are compared with the catalogue's own range in
        // ModuleParametersFollowTheCatalogue.
        case Mapping::custom:
        case Mapping::none:
            break;
    }
}
} // namespace

TEST_F(PluginParameters, HostSeesTheParametersInOrderWithTheirDefaults)
{
    const auto& expected = expectedParameters();
    const auto& parameters = host.getParameters();
    // Both counts are asserted first so that expected[i] stays in bounds for every host index.
    ASSERT_EQ(parameters.size(), 61);
    ASSERT_EQ(expected.size(), 61u);

    for (int i = 0; i < parameters.size(); ++i)
    {
        const auto& row = expected[size_t(i)];
        SCOPED_TRACE(row.id);
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameters[i]);
        // ASSERT ends the whole test, so a parameter that is not ranged stops the loop at its row.
        ASSERT_NE(ranged, nullptr);
        EXPECT_EQ(ranged->getParameterID(), row.id);
        EXPECT_EQ(ranged->getVersionHint(), 1);
        // Asking for up to 100 characters keeps the full name from being truncated.
        EXPECT_EQ(ranged->getName(100), row.name);
        EXPECT_EQ(ranged->getLabel(), row.label);

        switch (row.kind)
        {
            case Kind::floating:
                ASSERT_NE(dynamic_cast<juce::AudioParameterFloat*>(ranged), nullptr);
                expectRange(ranged->getNormalisableRange(), row);
                break;
            case Kind::choice:
            {
                auto* choice = dynamic_cast<juce::AudioParameterChoice*>(ranged);
                ASSERT_NE(choice, nullptr);
                // mono (0..2) must offer 3 choices and warmFilter (0..6) must offer 7.
                EXPECT_EQ(choice->choices.size(), int(row.end) + 1);
                break;
            }
            case Kind::toggle:
                ASSERT_NE(dynamic_cast<juce::AudioParameterBool*>(ranged), nullptr);
                break;
        }

        // A fresh layout holds its defaults.
        const float normalisedDefault = ranged->getDefaultValue();
        EXPECT_FLOAT_EQ(ranged->getValue(), normalisedDefault);
        const float defaultValue = ranged->convertFrom0to1(normalisedDefault);
        // The tolerance is relative above 1 and absolute below it: cutoff 2000 allows 0.2, and
        // attack 0.001 allows 1e-4.
        EXPECT_NEAR(defaultValue, row.defaultValue, 1e-4 * std::max(1.0f, std::abs(row.defaultValue)));

        const auto text = ranged->getText(normalisedDefault, 0);
        if (row.defaultText)
            EXPECT_EQ(text.toStdString(), *row.defaultText);
        else
            EXPECT_NEAR(text.getFloatValue(), row.defaultValue, 1e-3 * std::abs(row.defaultValue) + 1e-6) << text;
    }
}

TEST_F(PluginParameters, ModuleParametersFollowTheCatalogue)
{
    const auto& parameters = host.getParameters();
    // The first module control follows the 26 fixed parameters; the lambda advances this shared
    // index once per control.
    int index = 26;
    const auto check = [&](const ControlSpec& control) {
        SCOPED_TRACE(control.id);
        ASSERT_LT(index, parameters.size());
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameters[index++]);
        ASSERT_NE(ranged, nullptr);
        EXPECT_EQ(ranged->getParameterID(), control.id);
        EXPECT_EQ(ranged->getName(100), control.name);
        // Choice controls are checked by their choice list and default index, then return before
        // the range check.
        if (control.kind == ControlKind::choice)
        {
            auto* choice = dynamic_cast<juce::AudioParameterChoice*>(ranged);
            ASSERT_NE(choice, nullptr);
            EXPECT_EQ(choice->choices, control.choices);
            EXPECT_EQ(choice->getIndex(), juce::roundToInt(control.defaultValue));
            return;
        }
        // Sampling five points against the catalogue's own range covers the custom-mapped rows
        // too.
        const auto range = control.range();
        for (float p : { 0.0f, 0.2f, 0.5f, 0.8f, 1.0f })
            EXPECT_FLOAT_EQ(ranged->convertFrom0to1(p), range.convertFrom0to1(p)) << p;
    };

    // The walk starts at type 1, so type 0 contributes no parameters here.
    for (int type = 1; type < numOscillatorTypes; ++type)
    {
        const auto& module = moduleSpecFor(static_cast<OscillatorType>(type));
        for (size_t i = 0; i < module.controlCount; ++i)
            check(module.controls[i]);
    }
    for (const auto& control : additiveFxControls())
        check(control);
    // Reaching exactly 61 shows the catalogue controls and the 26 fixed parameters fill the layout
    // with nothing left over.
    EXPECT_EQ(index, 61);
}

TEST_F(PluginParameters, TextEntryParsesBack)
{
    struct Case
    {
        const char* id;
        const char* text;
        float value;
    };
    // Text past a range clamps to its end: sustain "150" gives 1.0, modEnvSustain "250" gives 100
    // and resynthesisSpeed "0.01" gives 0.05. Sustain text is a percentage of 0..1, so "40" gives
    // 0.4, while modEnvSustain, already 0..100, takes "33 %" as 33.
    const Case cases[] = {
        { "sustain", "150", 1.0f },
        { "sustain", "-5", 0.0f },
        { "sustain", "40", 0.4f },
        { "sustain", "40 %", 0.4f },
        { "filterEnvSustain", "25", 0.25f },
        { "pitchEnvSustain", "100", 1.0f },
        { "modEnvSustain", "250", 100.0f },
        { "modEnvSustain", "-3", 0.0f },
        { "modEnvSustain", "33 %", 33.0f },
        { "stretchSustain", "12", 12.0f },
        { "conformEnvSustain", "101", 100.0f },
        { "attack", "0.5", 0.5f },
        { "attack", "20", 10.0f },
        { "outputGain", "-6.5", -6.5f },
        { "transpose", "-1200", -1200.0f },
        { "geometricInterval", "1200", 1200.0f },
        { "resynthesisSpeed", "2", 2.0f },
        { "resynthesisSpeed", "0.01", 0.05f },
        { "additiveFxStretch", "3", 3.0f },
        { "conformAmount", "50", 50.0f },
        { "conformCeiling", "64", 64.0f },
        { "cutoff", "440", 440.0f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR(valueForText(c.id, c.text), c.value, 1e-4 * std::max(1.0f, std::abs(c.value)))
            << c.id << " <- \"" << c.text << '"';

    // Toggle and choice texts parse to normalised values: "Mono Legato" is 1.0, the last of mono's
    // three choices, and "9 kHz" is warmFilter's index 2.
    EXPECT_EQ(parameter("filterKeytrack").getValueForText("On"), 1.0f);
    EXPECT_EQ(parameter("filterKeytrack").getValueForText("Off"), 0.0f);
    EXPECT_EQ(parameter("mono").getValueForText("Mono Legato"), 1.0f);
    EXPECT_EQ(parameter("warmFilter").getValueForText("9 kHz"), parameter("warmFilter").convertTo0to1(2.0f));
}

TEST_F(PluginParameters, ValueTextsRoundHalvesToEven)
{
    struct Case
    {
        const char* id;
        float value;
        const char* text;
    };
    // Halves round to even: 2.5 gives "2 %" and 3.5 gives "4 %"; sustain 0.125 is 12.5 %, giving
    // "12 %", and 0.375 gives "38 %".
    const Case cases[] = {
        { "modEnvSustain", 33.6f, "34 %" },
        { "modEnvSustain", 2.5f, "2 %" },
        { "modEnvSustain", 3.5f, "4 %" },
        { "sustain", 0.25f, "25 %" },
        { "sustain", 0.125f, "12 %" },
        { "sustain", 0.375f, "38 %" },
        { "attack", 1.0f, "1.000" },
        { "outputGain", -6.5f, "-6.5" },
        { "transpose", 1200.0f, "1200" },
        { "filterKeytrackSteps", 12.0f, "12" },
        { "bendUp", 64.0f, "64" },
        { "splitDecay", 0.9999f, "0.9999" },
        { "resynthesisSpeed", 0.5f, "0.50" },
        { "additiveFxOffset", -12.5f, "-12.5" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(textForValue(c.id, c.value).toStdString(), c.text) << c.id << " = " << c.value;

    // The toggle's text comes straight from the normalised 1 or 0.
    auto& keytrack = parameter("filterKeytrack");
    EXPECT_EQ(keytrack.getText(1.0f, 0), "On");
    EXPECT_EQ(keytrack.getText(0.0f, 0), "Off");
}

TEST_F(PluginParameters, CutoffSliderMiddleIsTheGeometricMean)
{
    auto& cutoff = parameter("cutoff");
    EXPECT_NEAR(cutoff.convertFrom0to1(0.0f), 200.0, 1e-3);
    EXPECT_NEAR(cutoff.convertFrom0to1(1.0f), 18000.0, 0.05);
    // The middle must be sqrt(200 * 18000) ≈ 1897.37; the top end is allowed 0.05, where the value
    // is largest.
    EXPECT_NEAR(cutoff.convertFrom0to1(0.5f), std::sqrt(200.0 * 18000.0), 0.01);
    EXPECT_NEAR(cutoff.convertTo0to1(std::sqrt(200.0f * 18000.0f)), 0.5, 1e-6);
}

TEST_F(PluginParameters, SecondLayoutIsIdentical)
{
    // An independent second layout must match exactly, defaults, text and mapping at normalised
    // 0.37 included, so building the layout must not depend on earlier instances.
    testsupport::TreeHost second;
    const auto& a = host.getParameters();
    const auto& b = second.getParameters();
    ASSERT_EQ(a.size(), b.size());
    for (int i = 0; i < a.size(); ++i)
    {
        auto* pa = dynamic_cast<juce::RangedAudioParameter*>(a[i]);
        auto* pb = dynamic_cast<juce::RangedAudioParameter*>(b[i]);
        ASSERT_TRUE(pa != nullptr && pb != nullptr);
        SCOPED_TRACE(pa->getParameterID().toStdString());
        EXPECT_EQ(pa->getParameterID(), pb->getParameterID());
        EXPECT_EQ(pa->getDefaultValue(), pb->getDefaultValue());
        EXPECT_EQ(pa->getText(0.37f, 0), pb->getText(0.37f, 0));
        EXPECT_EQ(pa->convertFrom0to1(0.37f), pb->convertFrom0to1(0.37f));
    }
}
