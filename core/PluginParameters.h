#pragma once
// Every parameter the host sees, automates and stores. The ids are the keys of saved states and
// preset files, so they never change.
#include <juce_audio_processors/juce_audio_processors.h>

namespace tormeldrizzek
{
// Defaults of the three envelopes' times (seconds) and sustain levels (0..1).
inline constexpr float defaultAttack = 0.001f;
inline constexpr float defaultDecay = 0.1f;
inline constexpr float defaultSustain = 1.0f;
inline constexpr float defaultRelease = 0.25f;
inline constexpr float defaultFilterAttack = 0.0f;
inline constexpr float defaultFilterDecay = 0.5f;
inline constexpr float defaultFilterSustain = 0.0f;
inline constexpr float defaultFilterRelease = 0.25f;
inline constexpr float defaultPitchAttack = 0.0f;
inline constexpr float defaultPitchDecay = 0.25f;
inline constexpr float defaultPitchSustain = 0.0f;
inline constexpr float defaultPitchRelease = 0.25f;

// Message thread: the 61 parameters in host order (26 fixed, the module controls of types 1..5,
// then the overtone-effect controls), each with version hint 1. The first call also builds the
// catalogue's overtone-effect list.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

} // namespace tormeldrizzek
