#pragma once

#include <juce_core/juce_core.h>

namespace tormeldrizzek
{
// What the window does with a dropped file, decided by its extension alone.
enum class DroppedFileKind : int
{
    none = 0,
    scale = 1,
    mapping = 2,
    audio = 3,
    unreadableAudio = 4 // audio of a kind the reader cannot decode: refused with a message
};

// The kind of a dropped file by its extension, ignoring letter case; none for anything else.
DroppedFileKind droppedFileKindFor(const juce::File& file);

// The audio chooser's wildcard patterns ("*.wav;*.aiff;..."): the same extensions a drop takes.
juce::String audioFilePatterns();

// The message line's sentence for a dropped file of kind unreadableAudio.
juce::String unreadableAudioMessage(const juce::File& file);
} // namespace tormeldrizzek
