#include "base/Diagnostics.h"

namespace tormeldrizzek::diagnostics
{
void log(const juce::String& message)
{
    // outputDebugString adds its own line feed on Linux; the carriage return before it makes the
    // line end CR LF as on Windows.
    juce::Logger::outputDebugString("Tormel Drizzek: " + message + "\r");
}
} // namespace tormeldrizzek::diagnostics
