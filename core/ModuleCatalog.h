#pragma once
// The one constant description of the six oscillator models and of every control that belongs
// to a model. The host parameter layout, the module-control poller and the editor's module pages
// all read these tables, so a control is described once and only here.
#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "engine/oscillators/OscillatorType.h"

namespace tormeldrizzek
{

enum class ControlKind : std::int32_t
{
    continuous = 0, // a float host parameter, shown as a slider
    choice = 1      // a choice host parameter, shown as a combo box
};

// Host-side text conversion of a continuous control.
enum class HostTextStyle : std::int32_t
{
    frameworkDefault = 0,
    fixedDecimals = 1, // hostDecimals decimals
    wholePercent = 2   // nearest integer and " %", parsed back clamped to 0..100
};

// Text format of an editor slider; any value outside 0..5 behaves as parameterText.
enum class ValueFormat : std::int32_t
{
    parameterText = 0,
    integer = 1,
    oneDecimal = 2,
    twoDecimals = 3,
    threeDecimals = 4,
    fourDecimals = 5
};

using RangeFunction = juce::NormalisableRange<float> (*)();

// One module control. All texts are static literals that live as long as the module. The
// catalogue names each field it sets; what it leaves out takes the default written here.
struct ControlSpec
{
    const char* id;              // host parameter id and preset key; unique across the catalogue
    const char* name;            // host display name
    const char* shortLabel;      // editor row caption
    const char* unitSuffix = ""; // appended to the editor's value text; never null
    ControlKind kind = ControlKind::continuous;
    std::int32_t moduleParameter = 0; // index handed to OscillatorInterface::setParameter
    RangeFunction range = nullptr;    // null for a choice
    float defaultValue = 0.0f;        // own units; the default index for a choice
    juce::StringArray choices{};      // empty for a continuous control
    std::int32_t editorRow = 0;
    ValueFormat valueFormat = ValueFormat::parameterText;
    HostTextStyle hostTextStyle = HostTextStyle::frameworkDefault;
    std::int32_t hostDecimals = 0;
    const char* hostLabel = "";       // empty for all but one control
    double snap = 0.0;                // editor slider interval, 0 for none
    bool refreshesPitch = false;      // the poller refreshes the pitch planes after sending it
    bool linearNormalisation = false; // the poller normalises over start..end, not through the range
};

struct ModuleSpec
{
    OscillatorType type;
    const char* name;                      // the same text as the oscillator's getName
    bool usesAdditiveFx = false;           // the overtone-effect controls apply to this model
    std::int32_t editorPage = 0;           // 0: generic page built from the controls; 1: a page of its own
    const ControlSpec* controls = nullptr; // null when the model has none
    std::size_t controlCount = 0;
};

// Any thread: the record of a type, the type first clamped to 0..5.
const ModuleSpec& moduleSpecFor(OscillatorType type) noexcept;

// Any thread: the control of types 1..5 whose id matches exactly (case-sensitive), or null.
// The overtone-effect list is not searched.
const ControlSpec* controlSpecFor(juce::StringRef id) noexcept;

// The fourteen overtone-effect controls (module parameters 64..77). Built on the first call,
// which the first parameter layout makes on the message thread; every call returns the same
// storage.
std::span<const ControlSpec> additiveFxControls();

// 0..maxSeconds with its middle at a tenth of the span (skew log10 2).
juce::NormalisableRange<float> envelopeTimeRange(float maxSeconds);

} // namespace tormeldrizzek
