#pragma once

#include <juce_core/juce_core.h>

namespace tormeldrizzek
{

// The pitch a sample's file name announces ('Cello C3.wav', 'pad_F#2_long.flac',
// 'drone 110Hz.wav').
struct PitchHint
{
    int midiNote = -1; // of the first note or Hz token (C4 = 60); -1 without a hint
    bool found = false;
    double hz = 0.0; // 0 without a hint
};

// Message thread. `name` may be a bare file name or a path; the folder and the extension are
// ignored. Tokens that disagree on the pitch class give no hint at all; the first pitched token
// decides, and only when it lies within 20..2000 Hz.
PitchHint pitchHintFromName(const juce::String& name);

} // namespace tormeldrizzek
