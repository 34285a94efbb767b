#include "editor/DroppedFiles.h"

namespace tormeldrizzek
{
DroppedFileKind droppedFileKindFor(const juce::File& file)
{
    const auto extension = file.getFileExtension().toLowerCase();
    if (extension == ".scl")
        return DroppedFileKind::scale;
    if (extension == ".kbm")
        return DroppedFileKind::mapping;
    for (const auto* audio : { ".wav", ".aiff", ".aif", ".flac", ".ogg", ".mp3" })
        if (extension == audio)
            return DroppedFileKind::audio;
    return DroppedFileKind::none;
}
} // namespace tormeldrizzek
