#pragma once
// The state tree's identifiers and the id tables that turn the stored texts into the engine's
// choices. The tree is built and applied by the processor; presets carry it.
#include <juce_audio_processors/juce_audio_processors.h>

namespace tormeldrizzek
{
// The state format version this build writes.
inline constexpr int stateFormatVersion = 1;

extern const juce::Identifier stateRootType;               // "TormelDrizzek"
extern const juce::Identifier stateVersionPropertyId;      // "version"
extern const juce::Identifier parameterStateId;            // "PARAM"
extern const juce::Identifier parameterIdPropertyId;       // "id"
extern const juce::Identifier parameterValuePropertyId;    // "value"
extern const juce::Identifier filterStateId;               // "Filter"
extern const juce::Identifier filterTypeIdPropertyId;      // "typeId"
extern const juce::Identifier oscillatorStateId;           // "Oscillator"
extern const juce::Identifier oscillatorTypeIdPropertyId;  // "typeId"
extern const juce::Identifier classicWaveformIdPropertyId; // "waveformId"
extern const juce::Identifier qualityPropertyId;           // "quality"
extern const juce::Identifier resynthesisStateId;          // "Resynthesis"
extern const juce::Identifier tuningStateId;               // "Tuning"
extern const juce::Identifier tuningSourceIdPropertyId;    // "sourceId"
extern const juce::Identifier sclTextPropertyId;           // "scl"
extern const juce::Identifier kbmTextPropertyId;           // "kbm"
extern const juce::Identifier kbmNamePropertyId;           // "kbmName"
extern const juce::Identifier currentPresetStateId;        // "CurrentPreset"

namespace stateIds
{
// Index to text: an index outside the table gives an empty text (the waveform is limited to
// 0..13 first; any tuning source other than 0 and 2 writes "scala").
juce::String filterTypeId(int filterType);
juce::String oscillatorTypeId(int oscillatorType);
juce::String classicWaveformId(int waveform);
juce::String tuningSourceId(int source);

// Text to index, case-sensitive: unknown texts fall back to 0 (filter, oscillator, waveform) or
// 1 (tuning source, scala); "karplus-strong" reads as Split String.
int filterTypeFromId(const juce::String& id);
int oscillatorTypeFromId(const juce::String& id);
int classicWaveformFromId(const juce::String& id);
int tuningSourceFromId(const juce::String& id);
} // namespace stateIds

// Whether the tree's type is the state root; logs "state tree has an unknown root: <type>"
// otherwise.
bool hasStateRoot(const juce::ValueTree& tree);

// Whether a host state block may be handed to the framework's XML reader: a block whose text is
// not well-formed UTF-8 would make it run past the block's end, one with a processing
// instruction inside would make it loop forever, and one nesting deeper than this program's
// states ever do would overflow the stack (isReadableXmlText). Blocks too short to hold text pass
// (the reader refuses them itself).
bool isReadableStateBlock(const void* data, int sizeInBytes);

// Gives every ranged parameter a child in the state copy: one missing, or without a value,
// returns to its default; a stored value outside the parameter's range is limited to the range
// as the parameter will hold it, and one that is not a number (a text such as "abc" or "12abc",
// or infinite) takes the default, so the tree saves back what applied.
void completeParameterValues(juce::ValueTree& state, const juce::Array<juce::AudioProcessorParameter*>& parameters);
} // namespace tormeldrizzek
