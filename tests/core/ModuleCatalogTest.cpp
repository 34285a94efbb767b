/*
 * Checks the module catalogue against expectation tables written out by hand: each oscillator
 * type's record, the metadata, range and sent value of every per-type control, and the fixed list
 * of overtone effect controls. The helpers expectControl and normalise compare one ControlSpec
 * with one ExpectedControl row. Module rows are consumed in type order 1..5, so the table order
 * must follow the catalogue order. The remaining tests probe the custom range mappings, lookup by
 * id, clamping of out-of-range types, and factories whose oscillators must render a tone at 440
 * Hz.
 */
#include "core/ModuleCatalog.h"

#include "engine/oscillators/OscillatorFactory.h"

#include "support/Measure.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

using namespace tormeldrizzek;

namespace
{
// Selects how expectControl checks a range: none asserts there is no range at all, linear checks
// skew 1 and the quarter point, tenthMiddle checks the skew and the middle point, and custom
// relies on the valueSent points plus the dedicated range tests further down.
enum class Mapping
{
    none,        // a choice: no range
    linear,      // the framework's plain mapping
    tenthMiddle, // skew log10 2: a tenth of the span at the middle
    custom       // own mapping functions, checked point by point below
};

// Field order follows the brace initialisers in the row tables, so adding or moving a field means
// editing every row. valueSent is null only for choice rows, and expectControl returns before it
// would call it.
struct ExpectedControl
{
    const char* id;
    const char* name;
    const char* shortLabel;
    const char* unitSuffix;
    ControlKind kind;
    int moduleParameter;
    Mapping mapping;
    float start;
    float end;
    float defaultValue;
    std::vector<std::string> choices;
    int editorRow;
    // Compared as an int against actual.valueFormat cast to int, so these numbers must follow that
    // enum's underlying values.
    int valueFormat;
    HostTextStyle hostTextStyle;
    int hostDecimals;
    const char* hostLabel;
    double snap;
    bool refreshesPitch;
    bool linearNormalisation;
    std::function<double(double)> valueSent; // normalised module value of a parameter value v
};

// Short aliases used only to keep the table rows compact.
constexpr auto cont = ControlKind::continuous;
constexpr auto choice = ControlKind::choice;
constexpr auto dflt = HostTextStyle::frameworkDefault;
constexpr auto dec = HostTextStyle::fixedDecimals;
constexpr auto pct = HostTextStyle::wholePercent;

const double ln20 = std::log(20.0);
const double ln4 = std::log(4.0);

// Transcribed row by row from the catalogue's design tables, types 1..5 in type order.
const std::vector<ExpectedControl>& expectedModuleControls()
{
    // clang-format off
    static const std::vector<ExpectedControl> rows {
        { "geometricInterval", "Geometric Interval", "Interval", " c", cont, 0, Mapping::linear, 20, 4800, 702, {},
          7, 1, dec, 0, "", 1, false, false, [](double v) { return (v - 20) / 4780; } },
        { "geometricBrightness", "Geometric Brightness", "Brightness", "", cont, 2, Mapping::linear, -1, 1, 0, {},
          8, 0, dec, 2, "", 0.01, false, false, [](double v) { return (v + 1) / 2; } },
        { "arithmeticStep", "Arithmetic Step", "Step", " Hz", cont, 0, Mapping::linear, 1, 1000, 100, {}, 7, 0,
          dec, 2, "", 0.01, false, false, [](double v) { return (v - 1) / 999; } },
        { "arithmeticBrightness", "Arithmetic Brightness", "Brightness", "", cont, 2, Mapping::linear, -1, 1, 0,
          {}, 8, 0, dec, 2, "", 0.01, false, false, [](double v) { return (v + 1) / 2; } },
        { "modAlgorithm", "Mod Algorithm", "Algorithm", "", choice, 0, Mapping::none, 0, 0, 1,
          { "FM", "PM", "RM", "AM" }, 3, 0, dflt, 0, "", 0, false, false, nullptr },
        { "modCarrierTuning", "Mod Carrier Tuning", "Car. Tuning", " st", cont, 2, Mapping::linear, -128, 128, 0,
          {}, 4, 1, dec, 0, "", 1, true, false, [](double v) { return (v + 128) / 256; } },
        { "modModulatorTuning", "Mod Modulator Tuning", "Mod. Tuning", " st", cont, 3, Mapping::linear, -128, 128,
          0, {}, 5, 1, dec, 0, "", 1, true, false, [](double v) { return (v + 128) / 256; } },
        { "modEnvAttack", "Mod Attack", "Mod. Attack", " s", cont, 4, Mapping::tenthMiddle, 0, 10, 0, {}, 6, 0,
          dec, 3, "", 0.001, false, true, [](double v) { return v / 10; } },
        { "modEnvDecay", "Mod Decay", "Mod. Decay", " s", cont, 5, Mapping::tenthMiddle, 0, 10, 1, {}, 7, 0, dec,
          3, "", 0.001, false, true, [](double v) { return v / 10; } },
        { "modEnvSustain", "Mod Sustain", "Mod. Sustain", "%", cont, 6, Mapping::linear, 0, 100, 0, {}, 8, 1, pct,
          0, "", 0.1, false, false, [](double v) { return v / 100; } },
        { "modEnvRelease", "Mod Release", "Mod. Release", " s", cont, 7, Mapping::tenthMiddle, 0, 10, 0.25f, {}, 9,
          0, dec, 3, "", 0.001, false, true, [](double v) { return v / 10; } },
        { "modIndex", "Mod Index", "Mod Index", "%", cont, 8, Mapping::linear, 0, 100, 25, {}, 10, 2, dec, 1, "",
          0.1, false, false, [](double v) { return v / 100; } },
        { "modCarrierFeedback", "Mod Carrier Feedback", "Car. FB", "%", cont, 9, Mapping::linear, 0, 100, 0, {}, 11,
          2, dec, 1, "", 0.1, false, false, [](double v) { return v / 100; } },
        { "modModulatorFeedback", "Mod Modulator Feedback", "Mod. FB", "%", cont, 10, Mapping::linear, 0, 100, 0,
          {}, 12, 2, dec, 1, "", 0.1, false, false, [](double v) { return v / 100; } },
        { "splitDecay", "Split Decay", "Decay", "", cont, 0, Mapping::linear, 0.9f, 0.9999f, 0.996f, {}, 5, 0, dec,
          4, "", 0.0001, false, false, [](double v) { return (v - 0.9) / (0.9999 - 0.9); } },
        { "splitBrightness", "Split Brightness", "Brightness", "", cont, 2, Mapping::linear, 0, 1, 0.5f, {}, 6, 0,
          dec, 2, "", 0.01, false, false, [](double v) { return v; } },
        { "splitSegment1Tuning", "Split Segment 1 Tuning", "Seg 1 Tuning", " st", cont, 3, Mapping::linear, -128,
          128, 0, {}, 7, 1, dec, 0, "", 1, true, false, [](double v) { return (v + 128) / 256; } },
        { "splitSegment2Tuning", "Split Segment 2 Tuning", "Seg 2 Tuning", " st", cont, 4, Mapping::linear, -128,
          128, 0, {}, 8, 1, dec, 0, "", 1, true, false, [](double v) { return (v + 128) / 256; } },
        { "splitTension", "Split Tension", "Tension", "%", cont, 5, Mapping::linear, 0, 100, 0, {}, 9, 1, dec, 1,
          "", 0.1, false, false, [](double v) { return v / 100; } },
        { "resynthesisSpeed", "Resynthesis Speed", "Speed", " x", cont, 0, Mapping::custom, 0.05f, 4, 1, {}, 8, 3,
          dec, 2, "x", 0.01, false, false,
          [](double v) { return v < 1 ? 0.75 * std::log(v / 0.05) / ln20 : 0.75 + 0.25 * std::log(v) / ln4; } },
        { "resynthesisLoop", "Resynthesis Loop", "Loop", "", choice, 2, Mapping::none, 0, 0, 0,
          { "Loop", "One-shot" }, 9, 0, dflt, 0, "", 0, false, false, nullptr },
    };
    // clang-format on
    return rows;
}

// Rows follow additiveFxControls order, with moduleParameter running 64..77 without gaps.
// conformAmount and conformCeiling use custom display mappings but set linearNormalisation, so
// their valueSent is a plain linear fraction of the span.
const std::vector<ExpectedControl>& expectedFxControls()
{
    // clang-format off
    static const std::vector<ExpectedControl> rows {
        { "additiveFxStretch", "Overtone Stretch", "Stretch", " x", cont, 64, Mapping::custom, 0.1f, 10, 1, {}, 2,
          4, dflt, 0, "", 0.001, false, false, [](double v) { return std::log(v / 0.1) / std::log(100.0); } },
        { "stretchEnvAmount", "Overtone Stretch Env Amount", "Env Amt", "", cont, 65, Mapping::linear, -1, 1, 0, {},
          7, 3, dec, 2, "", 0.01, false, false, [](double v) { return (v + 1) / 2; } },
        { "stretchAttack", "Overtone Stretch Attack", "Attack", " s", cont, 66, Mapping::tenthMiddle, 0, 10, 0, {},
          3, 0, dec, 3, "", 0.001, false, true, [](double v) { return v / 10; } },
        { "stretchDecay", "Overtone Stretch Decay", "Decay", " s", cont, 67, Mapping::tenthMiddle, 0, 10, 1, {}, 4,
          0, dec, 3, "", 0.001, false, true, [](double v) { return v / 10; } },
        { "stretchSustain", "Overtone Stretch Sustain", "Sustain", "%", cont, 68, Mapping::linear, 0, 100, 0, {}, 5,
          1, pct, 0, "", 0.1, false, false, [](double v) { return v / 100; } },
        { "stretchRelease", "Overtone Stretch Release", "Release", " s", cont, 69, Mapping::tenthMiddle, 0, 10,
          0.25f, {}, 6, 0, dec, 3, "", 0.001, false, true, [](double v) { return v / 10; } },
        { "conformAmount", "Conform Amount", "Conform", "%", cont, 70, Mapping::custom, 0, 100, 0, {}, 10, 2, dec, 1,
          "", 0.1, false, true, [](double v) { return v / 100; } },
        { "conformEnvAmount", "Conform Env Amount", "Env Amt", "%", cont, 71, Mapping::linear, -100, 100, 0, {}, 15,
          2, dec, 1, "", 0.1, false, false, [](double v) { return (v + 100) / 200; } },
        { "conformEnvAttack", "Conform Attack", "Attack", " s", cont, 72, Mapping::tenthMiddle, 0, 10, 0, {}, 11, 0,
          dec, 3, "", 0.001, false, true, [](double v) { return v / 10; } },
        { "conformEnvDecay", "Conform Decay", "Decay", " s", cont, 73, Mapping::tenthMiddle, 0, 10, 1, {}, 12, 0,
          dec, 3, "", 0.001, false, true, [](double v) { return v / 10; } },
        { "conformEnvSustain", "Conform Sustain", "Sustain", "%", cont, 74, Mapping::linear, 0, 100, 0, {}, 13, 1,
          pct, 0, "", 0.1, false, false, [](double v) { return v / 100; } },
        { "conformEnvRelease", "Conform Release", "Release", " s", cont, 75, Mapping::tenthMiddle, 0, 10, 0.25f, {},
          14, 0, dec, 3, "", 0.001, false, true, [](double v) { return v / 10; } },
        { "conformCeiling", "Conform Ceiling", "Ceiling", "", cont, 76, Mapping::custom, 1, 511, 511, {}, 16, 1,
          dflt, 0, "", 1, false, true, [](double v) { return (v - 1) / 510; } },
        { "additiveFxOffset", "Overtone Offset", "Offset", " Hz", cont, 77, Mapping::linear, -100, 100, 0, {}, 19, 2,
          dec, 1, "", 0.1, false, false, [](double v) { return (v + 100) / 200; } },
    };
    // clang-format on
    return rows;
}

// The poller's normalisation contract for a continuous control.
double normalise(const ControlSpec& spec, float v)
{
    // range is a callable member that builds the range on each call. Clamping first means values
    // beyond either end send exactly 0 or 1.
    const auto range = spec.range();
    v = juce::jlimit(range.start, range.end, v);
    // Linear normalisation ignores skew and custom mappings. For conformCeiling, 256 sends (256 -
    // 1) / 510 = 0.5.
    if (spec.linearNormalisation)
        return (double(v) - range.start) / (double(range.end) - range.start);
    return range.convertTo0to1(v);
}

void expectControl(const ControlSpec& actual, const ExpectedControl& expected)
{
    // Tags every failure below with the control id, because the same helper runs for all 35
    // controls.
    SCOPED_TRACE(expected.id);
    EXPECT_STREQ(actual.id, expected.id);
    EXPECT_STREQ(actual.name, expected.name);
    EXPECT_STREQ(actual.shortLabel, expected.shortLabel);
    // An empty suffix must be "" rather than null; the assert stops this control's checks before
    // comparing strings.
    ASSERT_NE(actual.unitSuffix, nullptr);
    EXPECT_STREQ(actual.unitSuffix, expected.unitSuffix);
    EXPECT_EQ(actual.kind, expected.kind);
    EXPECT_EQ(actual.moduleParameter, expected.moduleParameter);
    EXPECT_FLOAT_EQ(actual.defaultValue, expected.defaultValue);
    EXPECT_EQ(actual.editorRow, expected.editorRow);
    EXPECT_EQ(static_cast<int>(actual.valueFormat), expected.valueFormat);
    EXPECT_EQ(actual.hostTextStyle, expected.hostTextStyle);
    EXPECT_EQ(actual.hostDecimals, expected.hostDecimals);
    ASSERT_NE(actual.hostLabel, nullptr);
    EXPECT_STREQ(actual.hostLabel, expected.hostLabel);
    EXPECT_DOUBLE_EQ(actual.snap, expected.snap);
    EXPECT_EQ(actual.refreshesPitch, expected.refreshesPitch);
    EXPECT_EQ(actual.linearNormalisation, expected.linearNormalisation);

    // choices has an int size and elements converted with toStdString, hence the casts both ways.
    ASSERT_EQ(actual.choices.size(), static_cast<int>(expected.choices.size()));
    for (size_t i = 0; i < expected.choices.size(); ++i)
        EXPECT_EQ(actual.choices[static_cast<int>(i)].toStdString(), expected.choices[i]);

    // Choice controls carry no range function, so the check ends here and valueSent is never
    // called.
    if (expected.mapping == Mapping::none)
    {
        EXPECT_EQ(actual.range, nullptr);
        return;
    }

    ASSERT_NE(actual.range, nullptr);
    const auto range = actual.range();
    EXPECT_FLOAT_EQ(range.start, expected.start);
    EXPECT_FLOAT_EQ(range.end, expected.end);
    // No ranged control quantises through its range; step sizes live only in the separate snap
    // field.
    EXPECT_EQ(range.interval, 0.0f);
    EXPECT_FALSE(range.symmetricSkew);
    const double span = double(expected.end) - expected.start;
    if (expected.mapping == Mapping::linear)
    {
        EXPECT_EQ(range.skew, 1.0f);
        // For linear rows the quarter proportion must land a quarter of the way along the span.
        // The tolerance scales with the span so that both 0..1 and 20..4800 pass.
        EXPECT_NEAR(range.convertFrom0to1(0.25f), expected.start + 0.25 * span, 1e-5 * span);
    }
    else if (expected.mapping == Mapping::tenthMiddle)
    {
        // The skew is log10 2. The proportion is raised to 1/skew, so 0.5 becomes 0.5^3.3219 =
        // 0.1, and the middle therefore sits at a tenth of the span.
        EXPECT_EQ(range.skew, 0.30103f);
        EXPECT_NEAR(range.convertFrom0to1(0.5f), expected.start + 0.1 * span, 1e-5 * span);
    }

    // The value the poller sends, at the default, a point inside and both ends.
    for (double fraction : { -1.0, 0.0, 0.3, 1.0 })
    {
        // A fraction of -1 stands for the control's default value, and the others pick points
        // along the span. For geometricInterval, 0.3 gives 20 + 0.3 * 4780 = 1454, which should
        // send 0.3.
        const float v = fraction < 0 ? expected.defaultValue : float(expected.start + fraction * span);
        // Absolute tolerance on the 0..1 value, loose enough for float rounding in the conversion.
        EXPECT_NEAR(normalise(actual, v), expected.valueSent(v), 2e-6) << "v = " << v;
    }
}
} // namespace

TEST(ModuleCatalog, ModuleRecordsMatchTheTable)
{
    // Expected record for each type. A controlCount of 0 also requires a null controls pointer,
    // checked below.
    struct Row
    {
        OscillatorType type;
        const char* name;
        bool usesAdditiveFx;
        int editorPage;
        size_t controlCount;
    };
    const Row rows[] = {
        { OscillatorType::classic, "Classic", true, 1, 0 },
        { OscillatorType::geometric, "Geometric", true, 0, 2 },
        { OscillatorType::arithmetic, "Arithmetic", true, 0, 2 },
        { OscillatorType::modulation, "Modulation", false, 0, 10 },
        { OscillatorType::splitString, "Split String", false, 0, 5 },
        { OscillatorType::resynthesis, "Resynthesis", true, 1, 2 },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Returns a reference; later tests compare these addresses directly.
        const auto& spec = moduleSpecFor(row.type);
        EXPECT_EQ(spec.type, row.type);
        EXPECT_STREQ(spec.name, row.name);
        EXPECT_EQ(spec.usesAdditiveFx, row.usesAdditiveFx);
        EXPECT_EQ(spec.editorPage, row.editorPage);
        EXPECT_EQ(spec.controlCount, row.controlCount);
        EXPECT_EQ(spec.controls == nullptr, row.controlCount == 0);
        // The factory table is indexed by the type's numeric value, and each of the six types
        // listed here must have an entry.
        EXPECT_NE(builtInOscillatorFactories[static_cast<std::size_t>(row.type)], nullptr);
    }
}

TEST(ModuleCatalog, EveryModuleControlMatchesItsTableRow)
{
    const auto& expected = expectedModuleControls();
    // A single cursor across all types, so the table must list types 1..5 in order, 21 rows in all
    // (2 + 2 + 10 + 5 + 2). Classic is skipped because its record has no controls.
    size_t next = 0;
    for (int type = 1; type < numOscillatorTypes; ++type)
    {
        const auto& spec = moduleSpecFor(static_cast<OscillatorType>(type));
        for (size_t i = 0; i < spec.controlCount; ++i)
        {
            // Stops before indexing past the table if the catalogue has more controls than rows.
            ASSERT_LT(next, expected.size());
            expectControl(spec.controls[i], expected[next++]);
        }
    }
    // Catches leftover rows when the catalogue has fewer controls than the table.
    EXPECT_EQ(next, expected.size());
}

TEST(ModuleCatalog, OvertoneEffectControlsMatchTheListInOrder)
{
    const auto list = additiveFxControls();
    const auto& expected = expectedFxControls();
    ASSERT_EQ(list.size(), expected.size());
    for (size_t i = 0; i < list.size(); ++i)
    {
        // Overtone effect parameters are numbered from 64 in list order.
        EXPECT_EQ(list[i].moduleParameter, 64 + static_cast<int>(i));
        expectControl(list[i], expected[i]);
    }
}

TEST(ModuleCatalog, OvertoneEffectListIsBuiltOnceAndIdsAreUnique)
{
    // The returned list exposes data() and size(); equal data pointers show that both calls see
    // the same storage rather than separate builds.
    const auto first = additiveFxControls();
    const auto second = additiveFxControls();
    EXPECT_EQ(first.data(), second.data());
    EXPECT_EQ(first.size(), 14u);

    std::set<std::string> ids;
    size_t total = 0;
    for (int type = 0; type < numOscillatorTypes; ++type)
    {
        const auto& spec = moduleSpecFor(static_cast<OscillatorType>(type));
        for (size_t i = 0; i < spec.controlCount; ++i, ++total)
            ids.insert(spec.controls[i].id);
    }
    for (const auto& control : first)
    {
        ids.insert(control.id);
        ++total;
    }
    // 21 per-type controls plus 14 overtone effect controls. The set matching the total means no
    // id appears twice across either group.
    EXPECT_EQ(total, 35u);
    EXPECT_EQ(ids.size(), total);
}

TEST(ModuleCatalog, OutOfRangeTypesAreClamped)
{
    // Negative values clamp to classic and values of 6 or more clamp to resynthesis. Comparing
    // addresses shows that clamping yields the very same record.
    const std::pair<int, OscillatorType> cases[] = {
        { -1, OscillatorType::classic },          { INT_MIN, OscillatorType::classic },
        { 6, OscillatorType::resynthesis },       { 7, OscillatorType::resynthesis },
        { INT_MAX, OscillatorType::resynthesis },
    };
    for (const auto& [raw, type] : cases)
        EXPECT_EQ(&moduleSpecFor(static_cast<OscillatorType>(raw)), &moduleSpecFor(type)) << raw;
}

TEST(ModuleCatalog, ControlLookupIsExactAndSkipsTheOvertoneEffects)
{
    // Lookup is case-sensitive with no trimming, finds nothing for an empty id, and does not
    // search the overtone effect list.
    const auto* modIndex = controlSpecFor("modIndex");
    ASSERT_NE(modIndex, nullptr);
    EXPECT_STREQ(modIndex->id, "modIndex");
    EXPECT_EQ(modIndex->moduleParameter, 8);

    for (const char* missing : { "ModIndex", "modindex", "modIndex ", "", "additiveFxStretch", "conformCeiling" })
        EXPECT_EQ(controlSpecFor(missing), nullptr) << '"' << missing << '"';

    // Every control of types 1..5 is found as itself.
    for (int type = 1; type < numOscillatorTypes; ++type)
    {
        const auto& spec = moduleSpecFor(static_cast<OscillatorType>(type));
        for (size_t i = 0; i < spec.controlCount; ++i)
            EXPECT_EQ(controlSpecFor(spec.controls[i].id), &spec.controls[i]) << spec.controls[i].id;
    }
}

TEST(ModuleCatalog, ResynthesisSpeedRangeIsTwoPieceExponential)
{
    const auto range = controlSpecFor("resynthesisSpeed")->range();
    // Exponential in two pieces meeting at 0.75 = 1. The 0.375 point is the geometric mean of 0.05
    // and 1, which is 0.05 * sqrt 20 = 0.2236. The 0.875 point sits halfway through the 1..4
    // piece, giving 2.
    const std::pair<float, double> fromProportion[] = {
        { 0.0f, 0.05 }, { 0.375f, 0.05 * std::sqrt(20.0) }, { 0.75f, 1.0 }, { 0.875f, 2.0 }, { 1.0f, 4.0 },
    };
    for (const auto& [p, value] : fromProportion)
        EXPECT_NEAR(range.convertFrom0to1(p), value, 1e-5 * value) << p;

    // Values outside 0.05..4 clamp: 0.01 maps to 0 and 10 maps to 1.
    const std::pair<float, double> toProportion[] = {
        { 1.0f, 0.75 }, { 0.01f, 0.0 }, { 10.0f, 1.0 }, { 0.05f, 0.0 }, { 2.0f, 0.875 }, { 4.0f, 1.0 },
    };
    for (const auto& [value, p] : toProportion)
        EXPECT_NEAR(range.convertTo0to1(value), p, 1e-6) << value;
}

TEST(ModuleCatalog, StretchRangeIsExponentialOverTwoDecades)
{
    ASSERT_STREQ(additiveFxControls()[0].id, "additiveFxStretch");
    // The value is 0.1 * 100^p, so p = 0.5 gives 1 and 3 maps back to ln 30 / ln 100. Values
    // beyond 0.1..10 clamp exactly to 0 and 1.
    const auto range = additiveFxControls()[0].range();
    EXPECT_NEAR(range.convertFrom0to1(0.5f), 1.0, 1e-6);
    EXPECT_NEAR(range.convertFrom0to1(0.0f), 0.1, 1e-7);
    EXPECT_NEAR(range.convertFrom0to1(1.0f), 10.0, 1e-5);
    EXPECT_NEAR(range.convertFrom0to1(0.25f), 0.1 * std::pow(100.0, 0.25), 1e-6);
    EXPECT_EQ(range.convertTo0to1(0.05f), 0.0f);
    EXPECT_EQ(range.convertTo0to1(20.0f), 1.0f);
    EXPECT_NEAR(range.convertTo0to1(1.0f), 0.5, 1e-6);
    EXPECT_NEAR(range.convertTo0to1(3.0f), std::log(30.0) / std::log(100.0), 1e-6);
}

TEST(ModuleCatalog, ConformAmountRangeIsLogisticThroughBothEnds)
{
    const auto range = additiveFxControls()[6].range();
    ASSERT_STREQ(additiveFxControls()[6].id, "conformAmount");
    // A logistic curve of steepness 8 centred at 0.5, rescaled so that the ends land exactly on 0
    // and 100. At p = 0.25: (0.1192 - 0.0180) / (0.9820 - 0.0180) * 100 = 10.5.
    const auto logistic = [](double p) { return 1.0 / (1.0 + std::exp(-8.0 * (p - 0.5))); };
    const auto expectedAt = [&](double p) {
        return 100.0 * (logistic(p) - logistic(0.0)) / (logistic(1.0) - logistic(0.0));
    };

    EXPECT_EQ(range.convertFrom0to1(0.0f), 0.0f);
    EXPECT_EQ(range.convertFrom0to1(1.0f), 100.0f);
    EXPECT_NEAR(range.convertFrom0to1(0.5f), 50.0, 1e-4);
    EXPECT_NEAR(range.convertFrom0to1(0.25f), 10.5, 0.05);
    EXPECT_NEAR(range.convertFrom0to1(0.75f), 89.5, 0.05);
    for (float p : { 0.1f, 0.25f, 0.4f, 0.6f, 0.9f })
    {
        EXPECT_NEAR(range.convertFrom0to1(p), expectedAt(p), 1e-3) << p;
        // The round trip checks that convertTo0to1 inverts the curve to within 1e-5.
        EXPECT_NEAR(range.convertTo0to1(range.convertFrom0to1(p)), p, 1e-5) << p;
    }
    EXPECT_NEAR(range.convertTo0to1(50.0f), 0.5, 1e-6);
    EXPECT_EQ(range.convertTo0to1(0.0f), 0.0f);
    EXPECT_EQ(range.convertTo0to1(100.0f), 1.0f);
}

TEST(ModuleCatalog, ConformCeilingRangeIsLogarithmicButSentLinearly)
{
    // The display range is exponential from 1 to 511, so the middle is sqrt 511. Because
    // linearNormalisation is set, normalise sends 256 as 0.5 instead of the log-mapped ln 256 / ln
    // 511, about 0.889.
    const auto& spec = additiveFxControls()[12];
    ASSERT_STREQ(spec.id, "conformCeiling");
    const auto range = spec.range();
    EXPECT_NEAR(range.convertFrom0to1(0.5f), std::sqrt(511.0), 1e-4);
    EXPECT_NEAR(range.convertFrom0to1(0.0f), 1.0, 1e-6);
    EXPECT_NEAR(range.convertFrom0to1(1.0f), 511.0, 1e-3);
    EXPECT_NEAR(range.convertTo0to1(float(std::sqrt(511.0))), 0.5, 1e-6);
    EXPECT_NEAR(normalise(spec, 511.0f), 1.0, 1e-7);
    EXPECT_NEAR(normalise(spec, 256.0f), 0.5, 1e-7);
}

TEST(ModuleCatalog, EnvelopeTimeRangePutsOneSecondAtTheMiddle)
{
    // The middle always sits at a tenth of the maximum: 1 s for 10 and 0.3 s for 3. At p = 0.25
    // the value is 0.25^3.32 * 10 = 0.1.
    const auto range = envelopeTimeRange(10.0f);
    EXPECT_EQ(range.start, 0.0f);
    EXPECT_EQ(range.end, 10.0f);
    EXPECT_NEAR(range.convertFrom0to1(0.5f), 1.0, 1e-5);
    EXPECT_NEAR(range.convertFrom0to1(0.25f), 0.1, 1e-5);
    EXPECT_NEAR(range.convertTo0to1(1.0f), 0.5, 1e-6);
    EXPECT_NEAR(range.convertTo0to1(10.0f), 1.0, 1e-7);

    const auto shorter = envelopeTimeRange(3.0f);
    EXPECT_EQ(shorter.end, 3.0f);
    EXPECT_NEAR(shorter.convertFrom0to1(0.5f), 0.3, 1e-5);
}

TEST(ModuleCatalog, ChoiceControlsSendIndexOverLastIndex)
{
    // A choice sends its index divided by the last index. For four algorithms, AM (index 3) sends
    // 1 and PM sends 1/3; for two choices the value is either 0 or 1.
    const auto sent = [](const ControlSpec& spec, int index) {
        return double(index) / double(spec.choices.size() - 1);
    };
    const auto* algorithm = controlSpecFor("modAlgorithm");
    ASSERT_NE(algorithm, nullptr);
    EXPECT_EQ(sent(*algorithm, algorithm->choices.indexOf("AM")), 1.0);
    EXPECT_DOUBLE_EQ(sent(*algorithm, algorithm->choices.indexOf("PM")), 1.0 / 3.0);

    const auto* loop = controlSpecFor("resynthesisLoop");
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(sent(*loop, loop->choices.indexOf("One-shot")), 1.0);
    EXPECT_EQ(sent(*loop, loop->choices.indexOf("Loop")), 0.0);
}

TEST(ModuleCatalog, FactoriesBuildPreparedOscillatorsOfTheirModel)
{
    struct Row
    {
        OscillatorType type;
        int numParameters;
        double toleranceHz; // a decaying waveguide's spectral peak is less sharp than a sine's
    };
    const Row rows[] = {
        { OscillatorType::classic, 2, 0.5 },     { OscillatorType::geometric, 3, 0.5 },
        { OscillatorType::arithmetic, 3, 0.5 },  { OscillatorType::modulation, 11, 0.5 },
        { OscillatorType::splitString, 6, 5.0 },
    };
    // 48 kHz rather than the models' own 44100 default: a factory that dropped the rate would
    // put the fundamental at 440 x 44100 / 48000 = 404 Hz instead.
    constexpr double rate = 48000.0;
    constexpr int block = 512;
    for (const auto& row : rows)
    {
        const auto& spec = moduleSpecFor(row.type);
        SCOPED_TRACE(spec.name);
        // The arguments are the sample rate, the block size and a third argument, which is passed
        // as null here.
        auto oscillator = builtInOscillatorFactories[static_cast<std::size_t>(row.type)](rate, block, nullptr);
        ASSERT_NE(oscillator, nullptr);
        EXPECT_STREQ(oscillator->getName(), spec.name);
        EXPECT_EQ(oscillator->getNumParameters(), row.numParameters);

        int offsets[256]{};
        // Offsets are in semitones, and each plane is 440 Hz scaled by 2^(offset / 12); an offset
        // of 12 gives 880 Hz.
        const int planeCount = oscillator->getPitchPlaneOffsets(offsets, 256);
        std::vector<double> planes;
        for (int i = 0; i < planeCount; ++i)
            planes.push_back(440.0 * std::pow(2.0, offsets[i] / 12.0));
        oscillator->setPitchPlanes(planes.data(), planeCount);
        oscillator->setFrequencyHz(440.0);
        oscillator->start(1.0f, true);

        // One second of samples. 48000 is not a multiple of 512, so after 93 full blocks the last
        // block is 384 samples.
        std::vector<float> out(size_t(rate), 0.0f);
        for (size_t at = 0; at < out.size(); at += block)
            oscillator->renderNextBlock(out.data() + at, int(std::min<size_t>(block, out.size() - at)));

        ASSERT_TRUE(measure::allFinite(out.data(), out.size()));
        EXPECT_GT(measure::rms(out.data(), out.size()), 1e-3);
        // The peak is searched only between 300 and 500 Hz, so a fundamental shifted by a dropped
        // rate (404 Hz) still falls inside the band and fails the tolerance.
        EXPECT_NEAR(measure::peakFrequency(out.data(), out.size(), rate, 300.0, 500.0), 440.0, row.toleranceHz);
    }
}

TEST(ModuleCatalog, FactoriesTakeTheDefaultRateForARateThatIsNotPositive)
{
    for (auto type : { OscillatorType::classic, OscillatorType::modulation, OscillatorType::splitString })
    {
        // A rate of 0 must fall back to 44100, the rate at which the output is analysed. The two
        // fixed planes of 440 Hz replace the offset query used in the previous test.
        auto oscillator = builtInOscillatorFactories[static_cast<std::size_t>(type)](0.0, 512, nullptr);
        ASSERT_NE(oscillator, nullptr);
        const double planes[2] = { 440.0, 440.0 };
        oscillator->setPitchPlanes(planes, 2);
        oscillator->setFrequencyHz(440.0);
        oscillator->start(1.0f, true);
        std::vector<float> out(44100, 0.0f);
        for (size_t at = 0; at < out.size(); at += 512)
            oscillator->renderNextBlock(out.data() + at, int(std::min<size_t>(512, out.size() - at)));
        EXPECT_NEAR(measure::peakFrequency(out.data(), out.size(), 44100.0, 300.0, 500.0), 440.0, 5.0)
            << moduleSpecFor(type).name;
    }
}
