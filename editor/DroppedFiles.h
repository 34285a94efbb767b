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
    audio = 3
};

// The kind of a dropped file by its extension, ignoring letter case; none for anything else.
DroppedFileKind droppedFileKindFor(const juce::File& file);
} // namespace tormeldrizzek
