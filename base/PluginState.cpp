/*
 * Holds the state tree's identifiers, the tables that turn stored id texts into the engine's
 * integer choices and back, and the checks on state that comes from outside. Writing an index
 * outside a table gives empty text, but reading an unknown text gives a fixed fallback, so reading
 * never fails on an unrecognised id. completeParameterValues edits a tree so that the first PARAM
 * child naming each ranged parameter holds a number inside its range.
 */
#include "base/PluginState.h"

#include "base/Diagnostics.h"
#include "base/ExternalXml.h"

#include <unordered_map>

namespace tormeldrizzek
{
const juce::Identifier stateRootType{ "TormelDrizzek" };
const juce::Identifier stateVersionPropertyId{ "version" };
const juce::Identifier parameterStateId{ "PARAM" };
const juce::Identifier parameterIdPropertyId{ "id" };
const juce::Identifier parameterValuePropertyId{ "value" };
const juce::Identifier filterStateId{ "Filter" };
// Same text as oscillatorTypeIdPropertyId, so the two Identifiers compare equal.
const juce::Identifier filterTypeIdPropertyId{ "typeId" };
const juce::Identifier oscillatorStateId{ "Oscillator" };
const juce::Identifier oscillatorTypeIdPropertyId{ "typeId" };
const juce::Identifier classicWaveformIdPropertyId{ "waveformId" };
const juce::Identifier qualityPropertyId{ "quality" };
const juce::Identifier resynthesisStateId{ "Resynthesis" };
const juce::Identifier tuningStateId{ "Tuning" };
const juce::Identifier tuningSourceIdPropertyId{ "sourceId" };
const juce::Identifier sclTextPropertyId{ "scl" };
const juce::Identifier kbmTextPropertyId{ "kbm" };
const juce::Identifier kbmNamePropertyId{ "kbmName" };
const juce::Identifier currentPresetStateId{ "CurrentPreset" };

namespace stateIds
{
namespace
{
// A text's position is the engine's index for that choice: filter type 2 is written as
// "four-pole-bpf" and read back as 2.
constexpr const char* filterIds[] = { "teebee-lpf",   "bypass",  "four-pole-bpf", "four-pole-ladder-lpf",
                                      "two-pole-hpf", "formant", "notch",         "comb" };
constexpr const char* oscillatorIds[] = { "classic",    "geometric",    "arithmetic",
                                          "modulation", "split-string", "resynthesis" };
constexpr const char* waveformIds[] = { "sine",        "warm",      "triangle",     "semisine",  "sawtooth",
                                        "square",      "pulse-1-3", "pulse-1-4",    "pulse-1-5", "golden",
                                        "majminstack", "major",     "neutralstack", "primes" };

template <size_t N>
juce::String textAt(const char* const (&table)[N], int index)
{
    // Indices below zero or past the table give empty text; filter type 8 lies past the eight
    // entries and gives an empty id.
    return index >= 0 && index < (int) N ? juce::String(table[index]) : juce::String();
}

template <size_t N>
int indexOf(const char* const (&table)[N], const juce::String& id, int fallback)
{
    // Exact, case-sensitive comparison; the first matching position wins, and no match returns the
    // fallback.
    for (size_t i = 0; i < N; ++i)
        if (id == table[i])
            return (int) i;
    return fallback;
}
} // namespace

juce::String filterTypeId(int filterType)
{
    return textAt(filterIds, filterType);
}
juce::String oscillatorTypeId(int oscillatorType)
{
    return textAt(oscillatorIds, oscillatorType);
}
juce::String classicWaveformId(int waveform)
{
    // The clamp makes every index write a real text: waveform 20 becomes "primes" (index 13) and
    // -1 becomes "sine".
    return textAt(waveformIds, juce::jlimit(0, 13, waveform));
}

juce::String tuningSourceId(int source)
{
    if (source == 0)
        return "12ed2";
    if (source == 2)
        return "mts-esp";
    return "scala";
}

int filterTypeFromId(const juce::String& id)
{
    return indexOf(filterIds, id, 0);
}

int oscillatorTypeFromId(const juce::String& id)
{
    // Older states called the plucked-string model by its algorithm's name.
    if (id == "karplus-strong")
        return 4;
    return indexOf(oscillatorIds, id, 0);
}

int classicWaveformFromId(const juce::String& id)
{
    return indexOf(waveformIds, id, 0);
}

int tuningSourceFromId(const juce::String& id)
{
    if (id == "12ed2")
        return 0;
    if (id == "scala")
        return 1;
    if (id == "mts-esp")
        return 2;
    return 1;
}
} // namespace stateIds

namespace
{
bool isDigit(juce::juce_wchar c)
{
    return c >= '0' && c <= '9';
}

// Whether a stored value reads as a number whole: a number, or a text that is a plain decimal
// number (sign, digits, point, exponent) between optional white space. The framework would read
// "abc" as 0 and "12abc" as 12, and the state would then save the text back as it came.
bool readsAsNumber(const juce::var& value)
{
    if (value.isInt() || value.isInt64() || value.isDouble() || value.isBool())
        return true;
    if (!value.isString())
        return false;
    // Trimming first lets white space surround the number, so " 0.5 " passes.
    const auto text = value.toString().trim();
    auto c = text.getCharPointer();
    if (*c == '+' || *c == '-')
        ++c;
    // digits counts the digits on both sides of the point, so "5." and ".5" pass while ".", "+" or
    // "-." fail.
    int digits = 0;
    while (isDigit(*c))
        ++c, ++digits;
    if (*c == '.')
        for (++c; isDigit(*c); ++c)
            ++digits;
    if (digits == 0)
        return false;
    // An exponent needs a digit after its optional sign: "1e5" passes, while "1e" and "1e+" fail.
    if (*c == 'e' || *c == 'E')
    {
        ++c;
        if (*c == '+' || *c == '-')
            ++c;
        if (!isDigit(*c))
            return false;
        while (isDigit(*c))
            ++c;
    }
    // Anything left over rejects the whole text: "12abc" stops at 'a', and "1.2.3" stops at the
    // second point.
    return c.isEmpty();
}
} // namespace

bool hasStateRoot(const juce::ValueTree& tree)
{
    if (tree.hasType(stateRootType))
        return true;
    diagnostics::log("state tree has an unknown root: " + tree.getType().toString());
    return false;
}

bool isReadableStateBlock(const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8)
        return true;
    const auto* bytes = static_cast<const char*>(data);
    // The block's text length sits little-endian at bytes 4 to 7, and its text starts at byte 8.
    // Only the smaller of that length and the bytes present is checked, so a 20-byte block
    // claiming 100 bytes of text has 12 bytes checked.
    const auto textLength = (int) juce::ByteOrder::littleEndianInt(bytes + 4);
    const auto size = (size_t) juce::jmin(sizeInBytes - 8, textLength);
    return textLength <= 0 || isReadableXmlText(bytes + 8, size);
}

void completeParameterValues(juce::ValueTree& state, const juce::Array<juce::AudioProcessorParameter*>& parameters)
{
    // The first child naming each id, found in one pass over the children rather than one pass
    // per parameter. Ids read from a file are texts; should a tree hold an id of another kind
    // (which the framework would compare as a text), each is looked up the framework's way.
    std::unordered_map<juce::String, juce::ValueTree> childById;
    bool idsAreTexts = true;
    for (const auto& child : state)
        if (const auto* id = child.getPropertyPointer(parameterIdPropertyId))
        {
            if (!id->isString())
            {
                idsAreTexts = false;
                break;
            }
            // emplace keeps the first child for a repeated id, the same child that
            // getChildWithProperty returns on the other path.
            childById.emplace(id->toString(), child);
        }

    for (auto* p : parameters)
    {
        // Parameters that are not ranged have no id or range to check, and they get no child.
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(p);
        if (ranged == nullptr)
            continue;
        const auto id = ranged->getParameterID();
        juce::ValueTree child;
        if (!idsAreTexts)
            child = state.getChildWithProperty(parameterIdPropertyId, id);
        else if (const auto found = childById.find(id); found != childById.end())
            child = found->second;
        if (!child.isValid())
        {
            // A parameter missing from the tree gets a new PARAM child carrying its id; the value
            // is filled in just below.
            child = juce::ValueTree(parameterStateId);
            child.setProperty(parameterIdPropertyId, id, nullptr);
            state.appendChild(child, nullptr);
        }
        if (!child.hasProperty(parameterValuePropertyId))
        {
            // The default is stored in the parameter's own units, converted from its normalised
            // default, which are the units the range limit below uses.
            child.setProperty(parameterValuePropertyId, ranged->convertFrom0to1(ranged->getDefaultValue()), nullptr);
            continue;
        }
        const auto range = ranged->getNormalisableRange();
        const auto& storedValue = child[parameterValuePropertyId];
        const bool number = readsAsNumber(storedValue);
        const double stored = storedValue;
        // With a range of 0 to 1, a stored 1.5 becomes 1, while "abc", infinity or NaN take the
        // default.
        const double limited = number && std::isfinite(stored)
                                   ? juce::jlimit((double) range.start, (double) range.end, stored)
                                   : (double) ranged->convertFrom0to1(ranged->getDefaultValue());
        // A value already in range is left as it was stored, even a numeric text such as "0.5";
        // only non-numbers and out-of-range values are rewritten, and they are written as numbers.
        if (!number || limited != stored)
            child.setProperty(parameterValuePropertyId, limited, nullptr);
    }
}
} // namespace tormeldrizzek
