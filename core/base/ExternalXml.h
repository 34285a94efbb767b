#pragma once
// XML text from outside this program (the settings file and the values stored in it, preset
// files, state blocks) is checked before it reaches the framework's reader, which reads past the
// end of malformed UTF-8 and never returns from a processing instruction inside an element.
#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

namespace tormeldrizzek
{
// True when the first `size` bytes are well-formed UTF-8 and hold no processing instruction
// after the leading declaration: text the framework's reader is safe to take.
bool isReadableXmlText(const char* bytes, std::size_t size) noexcept;

// True when the file is missing (nothing will be read) or its bytes are readable XML text.
bool isReadableXmlFile(const juce::File& file);

// The document element of the text, or null when the text is not readable or not XML.
std::unique_ptr<juce::XmlElement> parseExternalXml(const juce::String& text);
} // namespace tormeldrizzek
