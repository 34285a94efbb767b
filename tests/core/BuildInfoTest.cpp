/*
 * Checks the build description: the version gains a plus and the commit only when a commit is
 * given, the CPU line lists the instruction sets present or says baseline, and the clipboard text
 * joins name and version, operating system and CPU on three lines.
 */
#include "core/BuildInfo.h"

#include <gtest/gtest.h>

using namespace tormeldrizzek;

TEST(BuildInfo, VersionCarriesTheCommitOnlyWhenKnown)
{
    // An empty commit leaves the bare version, with no plus sign.
    EXPECT_EQ(buildInfo::versionFor(""), "V2.2.0");
    EXPECT_EQ(buildInfo::versionFor("7be87a4"), "V2.2.0+7be87a4");
    // The running build follows the same rule with its own commit, known or empty.
    EXPECT_EQ(buildInfo::version(), buildInfo::versionFor(buildInfo::commitId()));
}

TEST(BuildInfo, CpuFeatureTable)
{
    struct Case
    {
        bool avx2, fma3;
        const char* text;
    };
    // All four combinations: avx2 comes before fma3, and baseline appears only when neither is
    // present.
    for (auto c : { Case{ true, true, "CPU: avx2, fma3" }, Case{ false, true, "CPU: fma3" },
                    Case{ true, false, "CPU: avx2" }, Case{ false, false, "CPU: baseline" } })
        EXPECT_EQ(buildInfo::cpuFor(c.avx2, c.fma3), c.text);
}

TEST(BuildInfo, AuthorNamesTheMaker)
{
    EXPECT_EQ(buildInfo::author(), "Designed by Halvek");
}

TEST(BuildInfo, ClipboardTextIsThreeLinesWithoutTrailingLineFeed)
{
    const auto text = buildInfo::clipboardText();
    juce::StringArray lines;
    lines.addTokens(text, "\n", {});
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], "Tormel Drizzek " + buildInfo::version());
    EXPECT_EQ(lines[1], buildInfo::os());
    EXPECT_EQ(lines[2], buildInfo::cpu());
    EXPECT_FALSE(text.endsWithChar('\n'));
    // Only bare line feeds may separate the lines.
    EXPECT_FALSE(text.containsChar('\r'));
}
