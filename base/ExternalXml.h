#pragma once
// XML text from outside this program (the settings file and the values stored in it, preset
// files, state blocks) is checked before it reaches the framework's reader, which reads past the
// end of malformed UTF-8, never returns from a processing instruction inside an element, and
// overflows the stack on deep nesting (see XmlNestingGuard.h).
#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

namespace tormeldrizzek
{
enum class XmlTextFault
{
    none,
    malformedUtf8,
    instruction,
    tooDeep,
    documentType,
    unfollowableMarkup,
};

// The first reason the first `size` bytes (up to a zero byte) must not reach the framework's
// reader, or `none`. One pass over the bytes per check.
XmlTextFault findXmlTextFault(const char* bytes, std::size_t size) noexcept;

// The reason as the end of a sentence ("... is not valid XML: " + this), ending in a full stop;
// empty for `none`.
juce::String describeXmlTextFault(XmlTextFault fault);

// True when the first `size` bytes are text the framework's reader is safe to take.
bool isReadableXmlText(const char* bytes, std::size_t size) noexcept;

// True when the file is missing (nothing will be read) or its bytes are readable XML text.
bool isReadableXmlFile(const juce::File& file);

// The document element of the text, or null when the text is not readable or not XML.
std::unique_ptr<juce::XmlElement> parseExternalXml(const juce::String& text);
} // namespace tormeldrizzek
