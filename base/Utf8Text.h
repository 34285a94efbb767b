#pragma once
// Texts in the engine (the tuning's scale and mapping texts, names and messages) are UTF-8
// std::strings; these convert them at the edge.
#include <juce_core/juce_core.h>

#include <string>

namespace tormeldrizzek
{
inline std::string toUtf8(const juce::String& s)
{
    return s.toStdString();
}
inline juce::String fromUtf8(const std::string& s)
{
    return juce::String::fromUTF8(s.data(), (int) s.size());
}
} // namespace tormeldrizzek
