#pragma once
// Once per block on the audio thread: after the voices received new oscillators, sends them
// everything; otherwise, for the voices' type only, the classic waveform and the quality when the
// processor lets them through (they change the sound at once, so it applies them while the
// voices are silent) and every module control whose normalised value changed since it was last
// sent. Host automation, editor edits and state restores all reach the oscillators this way.
#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <vector>

#include "core/ModuleCatalog.h"

namespace tormeldrizzek
{
class VoiceManager;

class ModuleControlPoller
{
public:
    struct AppliedControl
    {
        const ControlSpec* spec = nullptr;
        juce::RangedAudioParameter* parameter = nullptr;
        float lastValue = 0.0f;
        bool applied = false;
    };

    // Message thread, once: one entry per control of every type and per overtone-effect control.
    void fetchAll(juce::AudioProcessorValueTreeState& tree);

    // Audio thread. type is the type the voices' oscillators have; a waveform or quality change
    // waits while applyWaveformAndQuality is false.
    void poll(VoiceManager& voices, OscillatorType type, int classicWaveform, int quality,
              bool applyWaveformAndQuality) noexcept;

    // Audio thread: whether poll would send the voices new oscillators' first values, another
    // waveform or another quality.
    bool hasStructuralChange(OscillatorType type, int classicWaveform, int quality) const noexcept;

    void resetOscillatorTypeCache() noexcept { lastType = -1; }
    void resetAppliedModuleControls() noexcept;

    // The normalised value a control sends for its parameter's present value; false when the
    // control is skipped (wrong parameter type, fewer than two choices).
    static bool normalisedValue(const AppliedControl& control, float& value) noexcept;

    // 0..3 from a raw partial count: 64 and below 0, 128 1, 256 2, anything else 3.
    static int qualityIndexFor(int quality) noexcept;

private:
    void sendChanged(VoiceManager& voices, std::vector<AppliedControl>& list) noexcept;

    std::array<std::vector<AppliedControl>, numOscillatorTypes> controls;
    std::vector<AppliedControl> additiveFx;
    int lastType = -1;
    int lastWaveform = -1;
    int lastQualityIndex = -1;
};
} // namespace tormeldrizzek
