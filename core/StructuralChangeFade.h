#pragma once
// The fade around a structural change and the hand-over of the models it brings. A new model,
// waveform, quality or filter changes the sound of a sounding voice at once, a step of up to its
// full level. So while any voice sounds the change waits: the voices fade out over 5 ms, the
// change is applied at the silent point, on that very sample whatever the host's block size
// (held notes start again on new oscillators), and they fade back in. With no voice sounding it
// is applied at once.
#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>

#include "core/ModelMailbox.h"
#include "core/ModuleControlPoller.h"
#include "engine/voice/VoiceManager.h"

namespace tormeldrizzek
{
class StructuralChangeFade
{
public:
    enum class State
    {
        idle = 0,
        fadingOut = 1,
        silent = 2,
        fadingIn = 3
    };

    // Reads the model choices that the processor's setters publish.
    StructuralChangeFade(VoiceManager& voices, ModuleControlPoller& poller, const std::atomic<int>& oscillatorType,
                         const std::atomic<FilterType>& filterType, const std::atomic<int>& classicWaveform,
                         const std::atomic<int>& quality) noexcept;

    // While no block runs (prepareToPlay): drops anything offered for the old rate, prepares the
    // voices and builds the models of the chosen types directly; the fade starts idle.
    void prepare(double sampleRate, int maximumBlockSize);
    // While no block runs (releaseResources): drops anything offered and not yet installed.
    void release();
    // While no block runs (the host's reset): ends any fade at full level.
    void reset() noexcept;

    // Any thread but the audio thread: builds the 24 models of the chosen type and offers them
    // to the audio thread. The choice is read under the builders' lock, so of two racing setters
    // the later one's models are offered last. Nothing happens before the first prepare.
    void offerOscillators();
    void offerFilters();

    // Audio thread, once per block before rendering: takes offered models and, at a silent
    // moment, installs them and applies a changed waveform or quality; polls the module controls.
    void update() noexcept;
    // Audio thread: renders n samples of the voices' sum with the fade applied. Where the fade
    // out reaches silence inside them, the change is applied there (as update does) and the rest
    // renders with the new models fading in, so the silence lasts one sample, not up to a block.
    void renderVoices(float* samples, int numSamples) noexcept;

    State getState() const noexcept { return state; }

private:
    void applyRamp(float* samples, int numSamples) noexcept;
    // Fading out: how many samples the ramp still takes to reach silence (at least 1).
    int samplesToSilence() const noexcept;
    void clearOfferedModels();

    VoiceManager& voiceManager;
    ModuleControlPoller& modulePoller;
    const std::atomic<int>& oscillatorType;
    const std::atomic<FilterType>& filterType;
    const std::atomic<int>& classicWaveform;
    const std::atomic<int>& quality;

    // New oscillators and filters are built where their type is set and handed to the audio
    // thread through the mailboxes; the audio thread installs them at a silent moment and
    // retires the old ones, which the next builder frees. modelLock serialises the builders
    // with prepare and release; the audio thread never takes it.
    juce::CriticalSection modelLock;
    bool modelsPrepared = false; // under modelLock: the voice manager knows its rate
    ModelMailbox<VoiceManager::OscillatorBank> oscillatorMailbox;
    ModelMailbox<VoiceManager::FilterBank> filterMailbox;
    // Audio thread: banks taken from the mailboxes and waiting for the silent moment.
    std::unique_ptr<VoiceManager::OscillatorBank> takenOscillators;
    std::unique_ptr<VoiceManager::FilterBank> takenFilters;

    // Audio thread: the voices' fade around a change that would otherwise click.
    State state = State::idle;
    float gain = 1.0f;
    float step = 1.0f;
};
} // namespace tormeldrizzek
