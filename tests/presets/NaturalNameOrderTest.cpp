// The order of preset names: numbers by value, everything else as plain text.
#include "presets/NaturalNameOrder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

using tormeldrizzek::compareNatural;

namespace
{
int sign(int v)
{
    return (v > 0) - (v < 0);
}
} // namespace

TEST(NaturalNameOrder, PairsCompareAsAReaderExpects)
{
    const struct
    {
        const char* a;
        const char* b;
        bool ignoreCase;
        int expected;
    } cases[] = {
        { "User 9", "User 10", true, -1 },
        { "User 11", "User 100", true, -1 },
        { "User 100", "User 101", true, -1 },
        { "user 2", "User 10", true, -1 },
        // Numbers far beyond any machine integer still compare by value.
        { "Take 99999999999999999999", "Take 100000000000000000000", true, -1 },
        // Leading zeros do not change a value; only the plain text then tells the names apart.
        { "Take 007", "Take 7", true, -1 },
        { "Take 007", "Take 8", true, -1 },
        // The plain text rules stay: a space before a dot, a name before its longer form,
        // a digit where its character sorts among punctuation and letters.
        { "Bass Two.xml", "Bass.xml", true, -1 },
        { "Bass", "Bass 2", true, -1 },
        { "a!", "a1", true, -1 },
        { "a1", "aB", true, -1 },
        { "Lead.1.xml", "Lead.XML", true, -1 },
        // Case: ignored first, then used so that different names never compare equal.
        { "b lower", "B upper", true, -1 },
        { "B upper", "b lower", false, -1 },
        { "ABC", "abc", true, -1 },
        { "Same 12", "Same 12", true, 0 },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(sign(compareNatural(c.a, c.b, c.ignoreCase)), c.expected) << c.a << " | " << c.b;
        EXPECT_EQ(sign(compareNatural(c.b, c.a, c.ignoreCase)), -c.expected) << c.b << " | " << c.a;
    }
}

TEST(NaturalNameOrder, SortingAnyShuffleGivesOneOrder)
{
    // A sort on an inconsistent order may read past its range; every shuffle must come out the
    // same, in the order a reader expects.
    const std::vector<juce::String> expected = { "",     " 1",   "!x",   "0",   "00",  "01",   "1",    "2",  "10",
                                                 "a",    "A 01", "A 1",  "a 1", "a 2", "a 10", "a.1",  "a1", "a2",
                                                 "a010", "a10",  "a10b", "a11", "aa",  "ab9",  "ab10", "B" };
    std::mt19937 random(38);
    for (int round = 0; round < 50; ++round)
    {
        auto names = expected;
        std::shuffle(names.begin(), names.end(), random);
        std::sort(names.begin(), names.end(),
                  [](const juce::String& a, const juce::String& b) { return compareNatural(a, b, true) < 0; });
        ASSERT_EQ(names, expected) << "round " << round;
    }
}
