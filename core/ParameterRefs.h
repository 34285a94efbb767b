#pragma once
// Typed pointers to the 26 fixed host parameters, and the routing of their changes to the sound
// engine: 19 are pushed by the parameter listener on the thread that changed them, 7 are read by
// the audio thread once per block.
#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

namespace tormeldrizzek
{
class VoiceManager;
class TuningManager;

// The output gain crosses threads as one atomic target; only the audio thread owns the ramp.
struct OutputGainTarget
{
    std::atomic<float> gain{ 1.0f };
};

class ParameterRefs
{
public:
    // Message thread, once: finds each parameter with its expected type (else leaves it null).
    void fetchAll(juce::AudioProcessorValueTreeState& tree);

    void addListener(juce::AudioProcessorValueTreeState& tree, juce::AudioProcessorValueTreeState::Listener* listener);
    void removeListener(juce::AudioProcessorValueTreeState& tree,
                        juce::AudioProcessorValueTreeState::Listener* listener);

    // Sends every routed value once; the output gain is set at once, without a ramp.
    void pushInitialValues(VoiceManager& voices, TuningManager& tuning,
                           juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>& gain,
                           OutputGainTarget& target);

    // Any thread: routes one change of a listened parameter. The output gain only becomes the
    // target that the audio thread's ramp takes up at its next block.
    void applyChange(VoiceManager& voices, TuningManager& tuning, OutputGainTarget& target,
                     const juce::String& parameterID, float newValue);

    // 10^(dB / 20) in float, 0 at or below -100 dB.
    static float gainForDecibels(float db) noexcept;

    juce::AudioParameterChoice* mono = nullptr;
    std::array<juce::AudioParameterFloat*, 19> routed{}; // "attack" .. "outputGain", in table order
    juce::AudioParameterFloat* cutoff = nullptr;
    juce::AudioParameterFloat* resonance = nullptr;
    juce::AudioParameterFloat* filterEnvAmount = nullptr;
    juce::AudioParameterBool* filterKeytrack = nullptr;
    juce::AudioParameterFloat* filterKeytrackSteps = nullptr;
    juce::AudioParameterChoice* warmFilter = nullptr;

    // The ids of `routed`, in order.
    static const std::array<const char*, 19> routedIds;

private:
    void route(VoiceManager& voices, TuningManager& tuning, int index, float v);
    void sendBendRange(VoiceManager& voices);
};
} // namespace tormeldrizzek
