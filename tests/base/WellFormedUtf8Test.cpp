// The check that keeps malformed text away from the framework's string type.
#include "base/WellFormedUtf8.h"

#include <gtest/gtest.h>

#include <string>

using namespace tormeldrizzek;

TEST(WellFormedUtf8, TableOfForms)
{
    struct Case
    {
        std::string bytes;
        bool wellFormed;
    };
    const Case cases[] = {
        { "", true },
        { "plain ASCII", true },
        { "\xC3\x9C", true },                    // U+00DC
        { "\xE6\xB3\xA2", true },                // U+6CE2
        { "\xF0\x9F\x8E\xB5", true },            // U+1F3B5
        { "\xF4\x8F\xBF\xBF", true },            // U+10FFFF, the last code point
        { std::string("ok\0\xFF", 4), true },    // a zero byte ends the text
        { "\x80", false },                       // a continuation without a lead
        { "\xC1\xBF", false },                   // an overlong two-byte form
        { "\xC3", false },                       // a lead at the end
        { "\xE6\xB3", false },                   // one continuation short
        { "\xE6\x41\x42", false },               // plain letters where continuations belong
        { std::string("\xE6\0\x80", 3), false }, // the zero byte cut the character
        { "\xF5\x80\x80\x80", false },           // beyond U+10FFFF
        { "\xE0\x9E\x91", false },               // an overlong three-byte form (U+0791)
        { "\xE0\xA0\x80", true },                // U+0800, the first three-byte code point
        { "\xED\xA0\x80", false },               // a surrogate (U+D800)
        { "\xED\x9F\xBF", true },                // U+D7FF, just below the surrogates
        { "\xF0\x8F\xBF\xBF", false },           // an overlong four-byte form (U+FFFF)
        { "\xF4\x90\x80\x80", false },           // U+110000
        { "\xFF", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(isWellFormedUtf8(c.bytes.data(), c.bytes.size()), c.wellFormed) << "case " << (&c - cases);
}

TEST(WellFormedUtf8, ReadsNothingPastTheGivenSize)
{
    // The lead byte's continuations lie beyond the size given, so they must not count.
    const char bytes[] = "ab\xE6\xB3\xA2";
    EXPECT_FALSE(isWellFormedUtf8(bytes, 3));
    EXPECT_TRUE(isWellFormedUtf8(bytes, 5));
}
