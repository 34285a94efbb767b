#pragma once
// Reading text files that come from outside (preset files, Scala scales and keyboard maps)
// without trusting them: only regular files are read, and bytes are checked before they are
// decoded, since the framework's string type runs past the end of malformed UTF-8.
#include <juce_core/juce_core.h>

#include <string>

namespace tormeldrizzek::textFile
{
// The whole content of a regular file (links followed); empty for anything else or on a read
// error. A FIFO or a device named like a preset or a scale would block the message thread or
// never end.
juce::MemoryBlock readRegularFile(const juce::File& file);

// UTF-16 after a byte-order mark, or UTF-8 (a byte-order mark skipped), decoded as the
// framework's loadFileAsString does. False, with `text` untouched, for bytes that are neither.
bool decodeUnicode(const juce::MemoryBlock& data, juce::String& text);

// Every byte one character (ISO 8859-1), in UTF-8: how Scala files from older tools spell their
// descriptions.
std::string latin1AsUtf8(const char* bytes, std::size_t size);

// A Scala scale or keyboard map as UTF-8 text: Unicode where the bytes are, Latin-1 otherwise
// (older tools spell their descriptions that way). False with the file's name and " could not
// be found." or " could not be read." in `error` when it is missing, not regular or empty.
bool readTuningFile(const juce::File& file, std::string& text, juce::String& error);
} // namespace tormeldrizzek::textFile
