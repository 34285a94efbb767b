#pragma once
// One line to the framework's debug output (standard error on Linux), prefixed with the
// product name and ended with CR LF. There is no log file and no level.
#include <juce_core/juce_core.h>

namespace tormeldrizzek::diagnostics
{
void log(const juce::String& message);
}
