/*
 * Runs three independent checks over XML bytes from outside, in a fixed order: well-formed UTF-8,
 * then stray processing instructions, then a walk that follows the reader's nesting. The first
 * check that fails is reported as one fault code. parseExternalXml hands text to juce::parseXML
 * only when all three pass.
 */
#include "base/ExternalXml.h"

#include "base/WellFormedUtf8.h"
#include "base/XmlInstructionGuard.h"
#include "base/XmlNestingGuard.h"

#include <cstring>

namespace tormeldrizzek
{
XmlTextFault findXmlTextFault(const char* bytes, std::size_t size) noexcept
{
    // The order decides which fault is reported when several apply: bytes that are both malformed
    // and nested too deep report malformedUtf8.
    if (!isWellFormedUtf8(bytes, size))
        return XmlTextFault::malformedUtf8;
    if (hasInstructionAfterDeclaration(bytes, size))
        return XmlTextFault::instruction;
    switch (findXmlNestingFault(bytes, size))
    {
        case XmlNestingFault::tooDeep:
            return XmlTextFault::tooDeep;
        case XmlNestingFault::documentType:
            return XmlTextFault::documentType;
        case XmlNestingFault::unfollowableMarkup:
            return XmlTextFault::unfollowableMarkup;
        case XmlNestingFault::none:
            break;
    }
    return XmlTextFault::none;
}

juce::String describeXmlTextFault(XmlTextFault fault)
{
    switch (fault)
    {
        case XmlTextFault::malformedUtf8:
            return "its text is not well-formed UTF-8.";
        case XmlTextFault::instruction:
            return "a processing instruction stands inside the document.";
        case XmlTextFault::tooDeep:
            return "its elements nest more than " + juce::String(maxXmlNestingDepth) + " levels deep.";
        case XmlTextFault::documentType:
            return "it declares a document type, which this plugin does not read.";
        case XmlTextFault::unfollowableMarkup:
            return "its markup holds a character or reference this plugin does not read in that place.";
        case XmlTextFault::none:
            break;
    }
    // none falls through to here and gets an empty text.
    return {};
}

bool isReadableXmlText(const char* bytes, std::size_t size) noexcept
{
    return findXmlTextFault(bytes, size) == XmlTextFault::none;
}

bool isReadableXmlFile(const juce::File& file)
{
    if (!file.existsAsFile())
        return true;
    juce::MemoryBlock bytes;
    // A file that exists but cannot be read gives the framework nothing to read either.
    if (!file.loadFileAsData(bytes))
        return true;
    return isReadableXmlText(static_cast<const char*>(bytes.getData()), bytes.getSize());
}

std::unique_ptr<juce::XmlElement> parseExternalXml(const juce::String& text)
{
    // The checks run over the string's UTF-8 form; strlen ends it at the first zero byte, where
    // every check stops as well.
    const auto* utf8 = text.toRawUTF8();
    if (!isReadableXmlText(utf8, std::strlen(utf8)))
        return nullptr;
    return juce::parseXML(text);
}
} // namespace tormeldrizzek
