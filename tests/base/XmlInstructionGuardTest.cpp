// The guard that keeps processing instructions inside a document away from the XML reader.
#include "base/XmlInstructionGuard.h"

#include <gtest/gtest.h>

#include <string>

using namespace tormeldrizzek;

TEST(XmlInstructionGuard, OnlyTheLeadingDeclarationIsAllowed)
{
    struct Case
    {
        std::string text;
        bool refused;
    };
    const Case cases[] = {
        { "<TormelDrizzek version=\"1\"/>", false },
        { "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<TormelDrizzek/>", false },
        { "\xEF\xBB\xBF  <?xml version=\"1.0\"?><a b=\"&lt;?\"/>", false }, // escaped in a value
        { "<a><?pi?>text</a>", true },
        { "<?xml version=\"1.0\"?><a>\x01<?xml version=\"1.0\"?>text</a>", true },
        { "<a/><?", true },
        { "<?xml version=\"1.0\"", false },         // an unfinished declaration
        { std::string("<a/>\0<?pi?>", 11), false }, // past the terminating zero
        { "", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(hasInstructionAfterDeclaration(c.text.data(), c.text.size()), c.refused) << c.text;
}
