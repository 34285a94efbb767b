#include "editor/DroppedFiles.h"

#include <algorithm>
#include <array>

namespace tormeldrizzek
{
namespace
{
// Every extension the audio reader (libsndfile) decodes; it tells formats by their bytes, so
// these only decide which files the window and the chooser offer to it.
constexpr std::array readableAudio{ ".wav",  ".aiff", ".aif", ".aifc", ".flac", ".ogg",
                                    ".opus", ".mp3",  ".au",  ".w64",  ".caf" };
// Common audio the reader has no decoder for (AAC and ALAC in MPEG-4, Windows Media).
constexpr std::array unreadableAudio{ ".m4a", ".aac", ".wma" };

template <typename List>
bool listed(const List& list, const juce::String& extension)
{
    return std::any_of(list.begin(), list.end(), [&](const char* e) { return extension == e; });
}
} // namespace

DroppedFileKind droppedFileKindFor(const juce::File& file)
{
    const auto extension = file.getFileExtension().toLowerCase();
    if (extension == ".scl")
        return DroppedFileKind::scale;
    if (extension == ".kbm")
        return DroppedFileKind::mapping;
    if (listed(readableAudio, extension))
        return DroppedFileKind::audio;
    if (listed(unreadableAudio, extension))
        return DroppedFileKind::unreadableAudio;
    return DroppedFileKind::none;
}

juce::String audioFilePatterns()
{
    juce::StringArray patterns;
    for (const char* extension : readableAudio)
        patterns.add(juce::String("*") + extension);
    return patterns.joinIntoString(";");
}

juce::String unreadableAudioMessage(const juce::File& file)
{
    return file.getFileName() + " is an audio file of a kind the instrument cannot read.";
}
} // namespace tormeldrizzek
