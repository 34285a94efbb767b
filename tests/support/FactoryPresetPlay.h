#pragma once
// How the factory presets are played when their levels are judged: the kind of sound each one is,
// the keys that kind is played on, and single keys, chords and a line rendered offline through
// the processor. For the factory-preset tests and td-listen-factory-presets: no test framework
// here, only the processor.
#include "core/PluginProcessor.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace tormeldrizzek::testsupport
{
enum class PresetKind
{
    bass,
    lead,
    pluck,
    pad,
    kick
};

// MIDI keys, both ends included (C1 is 24, middle C 60).
struct KeyRange
{
    int lowest;
    int highest;
};

// Where each kind of sound is played, in the order of PresetKind: basses C1-C4, leads and plucks
// C3-C6, pads C3-C5 (as chords), kicks C1-C3.
struct KindOfSound
{
    const char* name;
    KeyRange range;
};
inline constexpr KindOfSound kindsOfSound[] = {
    { "bass", { 24, 60 } }, { "lead", { 48, 84 } }, { "pluck", { 48, 84 } },
    { "pad", { 48, 72 } },  { "kick", { 24, 48 } },
};

inline KeyRange playingRange(PresetKind kind)
{
    return kindsOfSound[(size_t) kind].range;
}

inline const char* kindName(PresetKind kind)
{
    return kindsOfSound[(size_t) kind].name;
}

// Every key a single note may be played on: C1 to C8.
constexpr KeyRange wholeKeyboard{ 24, 108 };

struct FactoryPresetKind
{
    const char* name;
    PresetKind kind;
};

// Each factory preset's kind, from its name and its sound. Boom is an 808 bass, a tone that is
// played as a line; Gabber is the distorted kick of its genre, struck on low keys; the keys and
// the gong strike and decay as plucks do; Init's plain tone and Yeah's shout are played as leads.
// clang-format off
inline constexpr FactoryPresetKind factoryPresetKinds[] = {
    { "Init",            PresetKind::lead },
    { "Boom",            PresetKind::bass },
    { "Major Sub",       PresetKind::bass },
    { "Pure Sine Sub",   PresetKind::bass },
    { "Round Sub",       PresetKind::bass },
    { "Sine Kick",       PresetKind::kick },
    { "Acid Bass I",     PresetKind::bass },
    { "Acid Bass II",    PresetKind::bass },
    { "Ana Bass I",      PresetKind::bass },
    { "Ana Bass II",     PresetKind::bass },
    { "Gabber",          PresetKind::kick },
    { "Inharmonic Bass", PresetKind::bass },
    { "Square Bassline", PresetKind::bass },
    { "Neutral Stack",   PresetKind::pad },
    { "Resonant Pad",    PresetKind::pad },
    { "Slow Sweep",      PresetKind::pad },
    { "Kalimba",         PresetKind::pluck },
    { "Plucked String",  PresetKind::pluck },
    { "Soft Synth Keys", PresetKind::pluck },
    { "Bright Lead",     PresetKind::lead },
    { "Drizzek Lead",    PresetKind::lead },
    { "Xiaoluo",         PresetKind::pluck },
    { "Yeah",            PresetKind::lead },
};
// clang-format on

inline std::optional<PresetKind> factoryPresetKind(const juce::String& name)
{
    for (const auto& row : factoryPresetKinds)
        if (name == row.name)
            return row.kind;
    return std::nullopt;
}

// The chord every preset is judged on: a major triad with the root's octave on top, whose
// partials all fall on the root's, so their peaks can add up.
constexpr int chordShape[] = { 0, 4, 7, 12 };

inline std::vector<int> chordOn(int root)
{
    std::vector<int> notes;
    for (const int step : chordShape)
        notes.push_back(root + step);
    return notes;
}

// The roots whose whole chord lies within `range`.
inline std::vector<int> chordRoots(KeyRange range)
{
    std::vector<int> roots;
    for (int root = range.lowest; root + chordShape[std::size(chordShape) - 1] <= range.highest; ++root)
        roots.push_back(root);
    return roots;
}

constexpr double playRate = 48000.0;
constexpr int playBlock = 512;

struct NoteEvent
{
    double seconds;
    int note;
    int velocity; // 0 releases the note
};

// Renders `events` through a prepared processor for `seconds` and returns the left channel (the
// voices reach both channels alike).
inline std::vector<float> renderEvents(TormelDrizzekProcessor& processor, const std::vector<NoteEvent>& events,
                                       double seconds)
{
    const int total = (int) (seconds * playRate);
    std::vector<float> out;
    out.reserve((size_t) total);
    juce::AudioBuffer<float> buffer(2, playBlock);
    size_t next = 0;
    for (int start = 0; start < total; start += playBlock)
    {
        juce::MidiBuffer midi;
        for (; next < events.size() && (int) (events[next].seconds * playRate) < start + playBlock; ++next)
        {
            const auto& e = events[next];
            const int at = std::max(0, (int) (e.seconds * playRate) - start);
            midi.addEvent(e.velocity > 0 ? juce::MidiMessage::noteOn(1, e.note, (juce::uint8) e.velocity)
                                         : juce::MidiMessage::noteOff(1, e.note),
                          at);
        }
        buffer.clear();
        processor.processBlock(buffer, midi);
        const int n = std::min(playBlock, total - start);
        out.insert(out.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + n);
    }
    return out;
}

// Notes struck together at full velocity, held two seconds and let ring for one: long enough for
// a filter envelope to sweep through and a release to fall away.
inline std::vector<float> renderHeldAtFullVelocity(TormelDrizzekProcessor& processor, const std::vector<int>& notes)
{
    std::vector<NoteEvent> events;
    for (const int note : notes)
        events.push_back({ 0.0, note, 127 });
    for (const int note : notes)
        events.push_back({ 2.0, note, 0 });
    return renderEvents(processor, events, 3.0);
}

// A line of eighth notes at 120 bpm up and down through `range` at velocity 100, each released
// before the next (so a gliding mono preset strikes every note afresh), then a second to ring out.
inline std::vector<float> renderLine(TormelDrizzekProcessor& processor, KeyRange range)
{
    // A minor pentatonic on the range's lowest key, repeated by the octave.
    std::vector<int> keys;
    for (int key = range.lowest; key <= range.highest; ++key)
        if (const int step = (key - range.lowest) % 12; step == 0 || step == 3 || step == 5 || step == 7 || step == 10)
            keys.push_back(key);
    for (int i = (int) keys.size() - 2; i > 0; --i)
        keys.push_back(keys[(size_t) i]);
    std::vector<NoteEvent> events;
    const double step = 0.25, gate = 0.2;
    for (size_t i = 0; i < keys.size(); ++i)
    {
        events.push_back({ step * (double) i, keys[i], 100 });
        events.push_back({ step * (double) i + gate, keys[i], 0 });
    }
    return renderEvents(processor, events, step * (double) keys.size() + 1.0);
}
} // namespace tormeldrizzek::testsupport
