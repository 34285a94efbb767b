#pragma once
// A host state block made from XML text as written, for texts no XML writer would produce.
#include <juce_core/juce_core.h>

#include <string>

namespace tormeldrizzek::testsupport
{
// The framework's binary XML block: its magic number, the text's length and the text with its
// terminating zero.
inline juce::MemoryBlock stateBlockOfText(const std::string& text)
{
    juce::MemoryBlock block;
    const juce::uint32 magic = juce::ByteOrder::swapIfBigEndian((juce::uint32) 0x21324356);
    const juce::uint32 length = juce::ByteOrder::swapIfBigEndian((juce::uint32) text.size() + 1);
    block.append(&magic, 4);
    block.append(&length, 4);
    block.append(text.c_str(), text.size() + 1);
    return block;
}

// `piece` written `times` times over.
inline std::string repeatedText(const std::string& piece, int times)
{
    std::string text;
    text.reserve(piece.size() * (std::size_t) times);
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}
} // namespace tormeldrizzek::testsupport
