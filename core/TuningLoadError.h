#pragma once
// The sentence shown when a dropped or chosen .scl or .kbm cannot be parsed: the parser's words,
// with the file they are about as the subject, so that with a scale and a mapping loaded together
// the user can tell which one failed.
#include "engine/tuning/TuningManager.h"

#include <juce_core/juce_core.h>

namespace tormeldrizzek
{
// "seven.scl, line 3: the note count ..." for a message about a line, "a.kbm: The reference note
// ..." otherwise; both files are named for a fault of the two together. A fault in a text that
// no given file supplied (the stored one) leaves the message as it is.
juce::String tuningErrorNamingFiles(const juce::String& message, TuningManager::TextFault fault, const juce::File* scl,
                                    const juce::File* kbm);
} // namespace tormeldrizzek
