#pragma once
// Saving, applying and capturing the processor's whole state tree: the parameters and the nodes
// that hold what lives outside them (filter, oscillator with its resynthesis sample, tuning and
// current preset).
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>

#include "core/ControlInterfaces.h"
#include "engine/tuning/TuningManager.h"
#include "presets/PresetManager.h"
#include "resynthesis/ResynthesisManager.h"

namespace tormeldrizzek
{
// How deeply the calling thread is inside a state application; while above 0 the processor's
// setters send the host no notice of a non-parameter change.
extern thread_local int stateApplyDepth;

// Counts this thread into a state application for as long as it lives.
struct ScopedStateApplication
{
    ScopedStateApplication() { ++stateApplyDepth; }
    ~ScopedStateApplication() { --stateApplyDepth; }
    ScopedStateApplication(const ScopedStateApplication&) = delete;
    ScopedStateApplication& operator=(const ScopedStateApplication&) = delete;
};

class StateHandler
{
public:
    // Everything the state reads and writes, owned by the processor. The model choices are set
    // through the processor's own setters, as an edit sets them.
    StateHandler(juce::AudioProcessorValueTreeState& parameters, ModuleControls& modules, FilterControls& filters,
                 TuningManager& tuning, ResynthesisManager& resynthesis, PresetManager& presets,
                 std::atomic<std::int64_t>& stateGeneration, juce::CriticalSection& stateLock) noexcept;

    // Host save: the whole tree as the framework's binary XML. Takes the state lock.
    void save(juce::MemoryBlock& destination);
    // Host restore: data that is not a readable state with our root is ignored. Takes the lock.
    void restore(const void* data, int sizeInBytes);

    // The whole state tree as the host and presets store it; the caller holds the state lock.
    juce::ValueTree buildStateTree();
    // Applies a state tree tolerantly; false (with a log line) when the root is not ours. The
    // caller holds the state lock.
    bool applyStateTree(juce::ValueTree tree);
    void restoreTuningState(const juce::ValueTree& tuningNode);

    // The state for a preset file: no current-preset identity, and the sample's source identity
    // only while the Resynthesis model is chosen. Takes the state lock.
    juce::ValueTree capturePresetState();
    // A copy of a preset's state as it is applied: every Tuning node removed while the tuning is
    // locked, the sample's source identity removed.
    static juce::ValueTree presetStateToApply(const juce::ValueTree& state, bool tuningLocked);

    // One sentence for the message line when the last applied state was applied only in part
    // (its tuning or its resynthesis analysis could not be read): what was left out and why, and
    // what stays. Empty when everything applied. `subject` names the state ("Kalimba").
    juce::String describeLeftOut(const juce::String& subject) const;

private:
    juce::AudioProcessorValueTreeState& parameterTree;
    ModuleControls& modules;
    FilterControls& filters;
    TuningManager& tuningManager;
    ResynthesisManager& resynthesisManager;
    PresetManager& presetManager;
    std::atomic<std::int64_t>& stateGeneration;
    juce::CriticalSection& stateLock;
    // Why the last applied state's tuning and analysis were not applied; empty when they were.
    juce::String tuningLeftOut, analysisLeftOut;
};
} // namespace tormeldrizzek
