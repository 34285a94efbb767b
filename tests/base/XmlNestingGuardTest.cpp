// Text that would nest the framework's recursive XML reader deeper than this program's own
// documents ever do is refused by one pass over the bytes, wherever the nesting hides.
#include "base/ExternalXml.h"
#include "base/XmlNestingGuard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tormeldrizzek;

namespace
{
std::string repeated(const std::string& piece, int times)
{
    std::string text;
    text.reserve(piece.size() * (std::size_t) times);
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

// `depth` elements, each inside the one before, with `open` and `close` as the tags.
std::string nested(int depth, const std::string& open = "<x>", const std::string& close = "</x>")
{
    return repeated(open, depth) + repeated(close, depth);
}

XmlNestingFault faultOf(const std::string& text)
{
    return findXmlNestingFault(text.data(), text.size());
}
} // namespace

TEST(XmlNestingGuard, NestingUpToTheLimitPassesAndOneLevelMoreIsRefused)
{
    EXPECT_EQ(faultOf(nested(maxXmlNestingDepth)), XmlNestingFault::none);
    EXPECT_EQ(faultOf(nested(maxXmlNestingDepth + 1)), XmlNestingFault::tooDeep);
    // Siblings do not add up, and empty elements end where they start.
    EXPECT_EQ(faultOf("<r>" + repeated(nested(maxXmlNestingDepth - 1), 100) + "</r>"), XmlNestingFault::none);
    EXPECT_EQ(faultOf("<r>" + repeated("<e a=\"1\"/>", 10000) + "</r>"), XmlNestingFault::none);
}

// Each text nests the reader 200 000 levels deep, however it is written; the pass must find the
// depth wherever the reader finds it, and never take a closing mark the reader does not take.
TEST(XmlNestingGuard, DeepNestingIsFoundHoweverItIsWritten)
{
    const int deep = 200000;
    const struct
    {
        const char* what;
        std::string text;
        XmlNestingFault fault;
    } cases[] = {
        { "plain", nested(deep), XmlNestingFault::tooDeep },
        { "after a declaration and comments", "<?xml version=\"1.0\"?>\n<!-- a -->" + nested(deep),
          XmlNestingFault::tooDeep },
        { "with attributes", nested(deep, "<x a=\"1\" b='2'>"), XmlNestingFault::tooDeep },
        { "never closed", repeated("<x>", deep), XmlNestingFault::tooDeep },
        { "closing tags inside comments", repeated("<x><!-- </x> -->", deep), XmlNestingFault::tooDeep },
        // The comment's end is looked for after its whole opening mark, not inside it.
        { "a comment that seems to end where it starts", "<r><!--></r>-->" + repeated("<x>", deep),
          XmlNestingFault::tooDeep },
        { "closing tags inside CDATA", repeated("<x><![CDATA[</x>]]>", deep), XmlNestingFault::tooDeep },
        { "closing marks inside quoted values", repeated("<x a=\"/>\" b='</x>'>", deep), XmlNestingFault::tooDeep },
        { "a quote in character data", repeated("<x>\"", deep), XmlNestingFault::tooDeep },
        // The reader takes up to twelve characters after "&#1" as digits and steps over one more:
        // the quote, "/>" and "</x>" after it are part of the value, and every element stays open.
        { "a reference that swallows the closing marks", "<r>" + repeated("<x a=\"&#1\"/></x>12345Q\">", deep),
          XmlNestingFault::tooDeep },
        { "white space inside tags", nested(deep, "< x\n>"), XmlNestingFault::tooDeep },
        // Without a declared document type a reference's name comes back as text, and one that
        // begins with a tag is read as elements.
        { "elements inside a reference name", "<r>&" + repeated("<x>", deep) + ";</r>",
          XmlNestingFault::unfollowableMarkup },
        { "a document type", "<!DOCTYPE r [<!ENTITY e \"&e;\">]><r>&e;</r>", XmlNestingFault::documentType },
        { "a tag name outside ASCII", nested(deep, "<\xC3\xA9>"), XmlNestingFault::unfollowableMarkup },
        { "a name running on outside ASCII", nested(deep, "<x\xC3\xA9>"), XmlNestingFault::unfollowableMarkup },
    };
    for (const auto& c : cases)
        EXPECT_EQ(faultOf(c.text), c.fault) << c.what;
}

// Where the reader itself gives up it nests no further, and says so itself.
TEST(XmlNestingGuard, TextTheReaderRefusesAtOnceIsLeftToIt)
{
    for (const std::string& text : std::vector<std::string>{
             "", "not xml", "<?xml version=\"1.0\" <a/>", "<a><!-- never ends", "<a b=\"never ends",
             "<>" + repeated("<x>", 100), "<a>&unknown", "<a>caf\xC3\xA9 &amp; &#233; &#xE9;</a>" })
        EXPECT_EQ(faultOf(text), XmlNestingFault::none) << text;
}

TEST(XmlNestingGuard, TheCheckedTextStopsAtAZeroByte)
{
    const std::string text = nested(4) + std::string(1, '\0') + repeated("<x>", 100);
    EXPECT_EQ(faultOf(text), XmlNestingFault::none);
    EXPECT_FALSE(isReadableXmlText(nested(100).data(), 100 * 7));
    EXPECT_EQ(describeXmlTextFault(XmlTextFault::tooDeep), "its elements nest more than 32 levels deep.");
}
