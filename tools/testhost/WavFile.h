#pragma once
#include <juce_audio_formats/juce_audio_formats.h>

namespace tormeldrizzek::testhost
{
// Writes 32-bit float WAV; false with error on failure.
bool writeWav(const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate, juce::String& error);
} // namespace tormeldrizzek::testhost
