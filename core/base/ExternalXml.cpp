#include "core/base/ExternalXml.h"

#include "core/base/WellFormedUtf8.h"
#include "core/base/XmlInstructionGuard.h"

#include <cstring>

namespace tormeldrizzek
{
bool isReadableXmlText(const char* bytes, std::size_t size) noexcept
{
    return isWellFormedUtf8(bytes, size) && !hasInstructionAfterDeclaration(bytes, size);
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
    const auto* utf8 = text.toRawUTF8();
    if (!isReadableXmlText(utf8, std::strlen(utf8)))
        return nullptr;
    return juce::parseXML(text);
}
} // namespace tormeldrizzek
