/*
 * Builds the version, operating system and processor lines for the information card, and
 * clipboardText joins the product name with version(), os() and cpu() on three lines. The commit
 * id comes from a definition given at build time.
 */
#include "core/BuildInfo.h"

#ifndef TD_COMMIT_ID
// Without the definition the id is empty, so versionFor adds no "+" suffix and version() is just
// "V" and the number.
#define TD_COMMIT_ID ""
#endif

namespace tormeldrizzek::buildInfo
{
const char* commitId()
{
    return TD_COMMIT_ID;
}

juce::String versionFor(const juce::String& commit)
{
    juce::String text = juce::String("V") + versionNumber;
    if (commit.isNotEmpty())
        text << "+" << commit;
    return text;
}

juce::String version()
{
    return versionFor(commitId());
}

juce::String author()
{
    return "Designed by Halvek";
}

juce::String os()
{
    return juce::SystemStats::getOperatingSystemName();
}

juce::String cpuFor(bool hasAvx2, bool hasFma3)
{
    juce::StringArray features;
    if (hasAvx2)
        features.add("avx2");
    if (hasFma3)
        features.add("fma3");
    // For example, cpuFor(true, false) gives "CPU: avx2" and cpuFor(false, false) gives "CPU:
    // baseline".
    return "CPU: " + (features.isEmpty() ? juce::String("baseline") : features.joinIntoString(", "));
}

juce::String cpu()
{
    return cpuFor(juce::SystemStats::hasAVX2(), juce::SystemStats::hasFMA3());
}

juce::String clipboardText()
{
    return juce::String("Tormel Drizzek ") + version() + "\n" + os() + "\n" + cpu();
}
} // namespace tormeldrizzek::buildInfo
