#pragma once
// The audio processor the host's VST3 wrapper creates; everything else hangs off it.
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

#include "core/ControlInterfaces.h"
#include "core/DiscreteValueReporter.h"
#include "core/ModuleControlPoller.h"
#include "core/ParameterRefs.h"
#include "core/SpectrumTap.h"
#include "core/StateHandler.h"
#include "core/StructuralChangeFade.h"
#include "engine/filters/SafetyFilter.h"
#include "engine/tuning/TuningManager.h"
#include "engine/voice/VoiceManager.h"
#include "engine/filters/WarmFilter.h"
#include "presets/PresetManager.h"
#include "resynthesis/ResynthesisManager.h"

namespace tormeldrizzek
{
class TormelDrizzekProcessor : public juce::AudioProcessor,
                               public EditorControls,
                               private juce::AudioProcessorValueTreeState::Listener
{
public:
    TormelDrizzekProcessor();
    ~TormelDrizzekProcessor() override;

    void prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    // The host wants no tail (it stops processing, or jumps): every voice falls silent and every
    // filter forgets its past, as just after prepareToPlay, while the built models stay. Never
    // runs during a block; allocates nothing.
    void reset() override;
    bool isBusesLayoutSupported(const BusesLayout& layout) const override;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    const juce::String getName() const override { return "Tormel Drizzek"; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    double getTailLengthSeconds() const override;

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return "Default"; }
    void changeProgramName(int, const juce::String&) override {}

    void getStateInformation(juce::MemoryBlock& destData) override;
    void setStateInformation(const void* data, int sizeInBytes) override;

    // ModuleControls
    OscillatorType getOscillatorType() const override { return (OscillatorType) oscillatorType.load(); }
    void setOscillatorType(OscillatorType type) override;
    int getClassicWaveform() const override { return classicWaveform.load(); }
    void setClassicWaveform(int index) override;
    int getQuality() const override { return quality.load(); }
    void setQuality(int partials) override;

    // FilterControls
    FilterType getFilterType() const override { return filterType.load(); }
    void setFilterType(FilterType type) override;

    // TuningControls
    bool loadTuningFile(bool isKbm, const juce::File& file, juce::String& error) override;
    bool loadTuningFiles(const juce::File* scl, const juce::File* kbm, juce::String& error) override;
    void resetTuning() override;
    void setTuningSource(TuningSource source) override;
    TuningSource getTuningSource() const override { return tuningManager.getSource(); }
    juce::String getTuningStatusText() const override;
    void setTuningLocked(bool locked) override { tuningLocked = locked; }
    bool isTuningLocked() const override { return tuningLocked; }

    // ResynthesisControls
    ResynthesisManager::Status getResynthesisStatus() const override { return resynthesisManager.getStatus(); }
    bool loadResynthesisFile(const juce::File& file, juce::String& error) override;
    void setResynthesisFftSize(int size) override;
    void setResynthesisWindow(ResynthesisWindow window) override;
    void setResynthesisRootHz(double hz) override;

    // PresetControls
    PresetManager& getPresetManager() override { return presetManager; }
    juce::ValueTree capturePresetState() override;
    void applyPresetState(const juce::ValueTree& state) override;
    juce::String describeLeftOut(const juce::String& subject) const override;

    // Tells the host that the non-parameter state changed, unless this thread is applying a state.
    void notifyHostOfInternalStateChange();

    // The whole state tree as the host and presets store it; the caller holds the state lock.
    juce::ValueTree buildStateTree();
    // Applies a state tree tolerantly; false (with a log line) when the root is not ours. The
    // caller holds the state lock.
    bool applyStateTree(juce::ValueTree tree);
    void restoreTuningState(const juce::ValueTree& tuningNode);

    juce::CriticalSection& getStateLock() noexcept { return stateLock; }

    // Message thread: the preset fade's half that waits for silence. Returns false when the
    // processor was never prepared or silence did not come within 100 ms.
    bool fadeOutForPresetChange();
    void fadeInAfterPresetChange();

    // The warm-filter mode the block uses: the index of "warmFilter"; off when missing.
    WarmFilterMode getWarmFilterMode() const;

    // Set by the editor's Panic button, taken by the next block, which fades every voice out.
    std::atomic<bool> allNotesOffRequested{ false };
    // +1 after every state application; the editor polls it.
    std::atomic<std::int64_t> stateGeneration{ 0 };
    SpectrumTap spectrumTap;

    // EditorControls
    juce::AudioProcessor& getAudioProcessor() noexcept override { return *this; }
    juce::AudioProcessorValueTreeState& getParameterTree() noexcept override { return parameterTree; }
    SpectrumTap& getSpectrumTap() noexcept override { return spectrumTap; }
    void requestAllNotesOff() noexcept override { allNotesOffRequested.store(true); }
    std::int64_t getStateGeneration() const noexcept override { return stateGeneration.load(); }

    // The short fade around a preset change: the message thread asks for fadingOut and waits for
    // silent; the audio thread moves fadingOut to silent and fadingIn to idle.
    enum class PresetFadeState : int
    {
        idle = 0,
        fadingOut = 1,
        silent = 2,
        fadingIn = 3,
    };

    // Read-only views for tests.
    float getPresetFadeStep() const noexcept { return presetFadeStep; }
    PresetFadeState getPresetFadeState() const noexcept { return presetFadeState.load(); }
    // The fade around a type, waveform or quality change.
    StructuralChangeFade::State getChangeFadeState() const noexcept { return changeFade.getState(); }
    int getOutputGainRampSteps() const noexcept { return outputGainRampSteps; }
    int getScratchSize() const noexcept { return voiceScratch.getNumSamples(); }
    const juce::String& getSinePathSetting() const noexcept { return sinePathSetting; }
    const VoiceManager& getVoiceManager() const noexcept { return voiceManager; }
    const TuningManager& getTuningManager() const noexcept { return tuningManager; }
    // Tools and tests without a message loop deliver the manager's finished analysis themselves.
    ResynthesisManager& getResynthesisManager() noexcept { return resynthesisManager; }

private:
    void parameterChanged(const juce::String& parameterID, float newValue) override;

    void handleMidiMessage(const juce::MidiMessage& message);
    void renderVoiceSegment(juce::AudioBuffer<float>& buffer, int numSamples, int startSample);
    // The filter settings, which the host sends once per block of blockSamples samples.
    void updateFilter(int blockSamples);
    void applyOutputGain(juce::AudioBuffer<float>& buffer, int numSamples) noexcept;
    void applyPresetFade(juce::AudioBuffer<float>& buffer, int numSamples);
    void readSettings();

    VoiceManager voiceManager;
    TuningManager tuningManager;
    juce::AudioBuffer<float> voiceScratch;
    SafetyFilter safetyFilter;
    WarmFilter warmFilter;

    juce::AudioProcessorValueTreeState parameterTree;
    // Reports the option a discrete parameter plays back to a host that set a value in between.
    DiscreteValueReporter discreteValues{ getParameters() };
    ParameterRefs parameterRefs;
    ModuleControlPoller modulePoller;

    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> outputGainRamp{ 1.0f };
    OutputGainTarget outputGainTarget;
    int outputGainRampSteps = 0;

    std::atomic<PresetFadeState> presetFadeState{ PresetFadeState::idle };
    float presetFadeGain = 1.0f;
    float presetFadeStep = 0.0f; // 0 or less: never prepared

    double lastCutoff = -1.0, lastResonance = -1.0, lastFilterEnvAmount = -1.0;
    std::atomic<FilterType> filterType{ 1 };
    int lastKeytrackSteps = -1, lastKeytrackEnabled = -1;
    std::int64_t lastTuningGeneration = 0;

    std::atomic<int> oscillatorType{ 0 };
    std::atomic<int> classicWaveform{ 3 };
    std::atomic<int> quality{ 512 };

    // Type, waveform, quality and filter changes: the models' hand-over and the fade around it.
    StructuralChangeFade changeFade{ voiceManager, modulePoller, oscillatorType, filterType, classicWaveform, quality };

    juce::CriticalSection stateLock;
    PresetManager presetManager;
    ResynthesisProvider resynthesisProvider;
    ResynthesisManager resynthesisManager{ resynthesisProvider, stateLock };
    bool tuningLocked = false;
    juce::String sinePathSetting{ "auto" };
    // Saving, applying and capturing the state tree.
    StateHandler stateHandler{ parameterTree,      *this,         *this,           tuningManager,
                               resynthesisManager, presetManager, stateGeneration, stateLock };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TormelDrizzekProcessor)
};
} // namespace tormeldrizzek
