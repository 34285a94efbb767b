#pragma once
// The audio processor the host's VST3 wrapper creates; everything else hangs off it.
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

#include "core/SpectrumTap.h"

namespace tormeldrizzek
{
class TormelDrizzekProcessor : public juce::AudioProcessor
{
public:
    TormelDrizzekProcessor();
    ~TormelDrizzekProcessor() override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    bool isBusesLayoutSupported (const BusesLayout& layout) const override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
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
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return "Default"; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    // Message thread: the preset fade's half that waits for silence. Returns false when the
    // processor was never prepared or silence did not come within 100 ms.
    bool fadeOutForPresetChange();
    void fadeInAfterPresetChange();

    // The warm-filter mode the block uses: "warmFilter" rounded half to even; 6 when missing.
    int getWarmFilterMode() const;

    // Set by the editor's Panic button, taken by the next block.
    std::atomic<bool> allNotesOffRequested { false };
    // +1 after every state application; the editor polls it.
    std::atomic<std::int64_t> stateGeneration { 0 };
    SpectrumTap spectrumTap;

    // Read-only views for tests and the editor.
    float getPresetFadeStep() const noexcept { return presetFadeStep; }
    int getPresetFadeState() const noexcept { return presetFadeState.load(); }
    int getOutputGainRampSteps() const noexcept { return outputGainRampSteps; }
    int getScratchSize() const noexcept { return voiceScratch.getNumSamples(); }
    const juce::String& getSinePathSetting() const noexcept { return sinePathSetting; }

private:
    void handleMidiMessage (const juce::MidiMessage& message);
    void renderVoiceSegment (juce::AudioBuffer<float>& buffer, int numSamples, int startSample);
    void applyOutputGain (juce::AudioBuffer<float>& buffer, int numSamples) noexcept;
    void applyPresetFade (juce::AudioBuffer<float>& buffer, int numSamples);
    void readSettings();

    juce::AudioBuffer<float> voiceScratch;

    juce::AudioProcessorValueTreeState parameterTree;

    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> outputGainRamp { 1.0f };
    int outputGainRampSteps = 0;

    std::atomic<int> presetFadeState { 0 };
    float presetFadeGain = 1.0f;
    float presetFadeStep = 0.0f; // 0 or less: never prepared

    std::atomic<int> filterType { 1 };
    std::atomic<int> oscillatorType { 0 };
    std::atomic<int> classicWaveform { 3 };
    std::atomic<int> quality { 512 };

    juce::CriticalSection stateLock;
    bool tuningLocked = false;
    juce::String sinePathSetting { "auto" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TormelDrizzekProcessor)
};
} // namespace tormeldrizzek
