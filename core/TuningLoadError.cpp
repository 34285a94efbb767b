/*
 * Puts the name of the file a tuning parse fault concerns in front of the parser's message: the
 * scale, the mapping, or both joined by " and ".
 */
#include "core/TuningLoadError.h"

namespace tormeldrizzek
{
juce::String tuningErrorNamingFiles(const juce::String& message, TuningManager::TextFault fault, const juce::File* scl,
                                    const juce::File* kbm)
{
    using Fault = TuningManager::TextFault;
    juce::StringArray names;
    if (scl != nullptr && (fault == Fault::scale || fault == Fault::both))
        names.add(scl->getFileName());
    if (kbm != nullptr && (fault == Fault::mapping || fault == Fault::both))
        names.add(kbm->getFileName());
    if (names.isEmpty())
        return message;
    const auto subject = names.joinIntoString(" and ");
    // The parser starts a message about one line with "Line N: ".
    if (message.startsWith("Line ")
        && message.upToFirstOccurrenceOf(":", false, false).substring(5).containsOnly("0123456789"))
        return subject + ", l" + message.substring(1);
    return subject + ": " + message;
}
} // namespace tormeldrizzek
