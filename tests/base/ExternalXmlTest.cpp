// XML text from outside reaches the framework's reader only when it is well-formed UTF-8 with no
// processing instruction after the declaration.
#include "base/ExternalXml.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace tormeldrizzek;

TEST(ExternalXml, TextIsReadableOnlyWithoutLaterInstructionsOrMalformedBytes)
{
    const struct
    {
        const char* text;
        bool readable;
    } cases[] = {
        { "<a b=\"1\"/>", true },
        { "<?xml version=\"1.0\"?>\n<a>text</a>", true },
        { "\xEF\xBB\xBF  <?xml version=\"1.0\"?><a/>", true },
        { "<a>caf\xC3\xA9</a>", true },
        { "<a><?x?>text</a>", false },
        { "<?xml version=\"1.0\"?><a><?x?>text</a>", false },
        { "<a>\xC3</a>", false },     // a lead byte without its continuation
        { "<a>\xC0\xAF</a>", false }, // an overlong form
    };
    for (const auto& c : cases)
        EXPECT_EQ(isReadableXmlText(c.text, std::strlen(c.text)), c.readable) << c.text;
}

TEST(ExternalXml, ParsingRefusesAnInstructionInsideAnElement)
{
    const auto plain = parseExternalXml("<CurrentPreset name=\"Init\"/>");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getStringAttribute("name"), "Init");

    // The framework's reader never returns from this text; the guard must answer at once.
    EXPECT_EQ(parseExternalXml("<CurrentPreset name=\"Init\"><?x?>Init</CurrentPreset>"), nullptr);
    EXPECT_EQ(parseExternalXml("not xml"), nullptr);
    EXPECT_EQ(parseExternalXml({}), nullptr);
}

TEST(ExternalXml, FilesAreCheckedByTheirBytes)
{
    testsupport::TempFolder temp;
    EXPECT_TRUE(isReadableXmlFile(temp.folder.getChildFile("missing.xml")));

    const auto good = temp.folder.getChildFile("good.xml");
    ASSERT_TRUE(good.replaceWithText("<PROPERTIES><VALUE name=\"a\" val=\"1\"/></PROPERTIES>"));
    EXPECT_TRUE(isReadableXmlFile(good));

    const auto instruction = temp.folder.getChildFile("instruction.xml");
    ASSERT_TRUE(instruction.replaceWithText("<PROPERTIES><?x?>text</PROPERTIES>"));
    EXPECT_FALSE(isReadableXmlFile(instruction));

    const auto malformed = temp.folder.getChildFile("malformed.xml");
    const char bytes[] = { '<', 'a', '>', (char) 0xE2, (char) 0x82, '<', '/', 'a', '>' };
    ASSERT_TRUE(malformed.replaceWithData(bytes, sizeof bytes));
    EXPECT_FALSE(isReadableXmlFile(malformed));
}
