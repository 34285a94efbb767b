// XML from outside becomes a value tree whose nodes hold each property once, with the value
// that the tree's readers saw, so what is applied is also what is saved back.
#include "base/XmlValueTree.h"

#include <gtest/gtest.h>

using namespace tormeldrizzek;

namespace
{
juce::ValueTree treeOf(const char* text)
{
    const auto xml = juce::parseXML(juce::String(text));
    return xml != nullptr ? valueTreeFromXml(*xml) : juce::ValueTree();
}
} // namespace

TEST(XmlValueTree, ARepeatedAttributeKeepsItsFirstValueAtEveryDepth)
{
    const auto tree =
        treeOf("<TormelDrizzek version=\"1\">"
               "<PARAM id=\"filterEnvAmount\" value=\"0.5\" id=\"sustain\" value=\"1.0\"/>"
               "<Oscillator typeId=\"classic\"><Resynthesis a=\"1\" a=\"2\" a=\"3\" b=\"4\"/></Oscillator>"
               "</TormelDrizzek>");
    ASSERT_TRUE(tree.isValid());

    const auto param = tree.getChild(0);
    ASSERT_EQ(param.getNumProperties(), 2);
    EXPECT_EQ(param.getPropertyName(0).toString(), "id");
    EXPECT_EQ(param["id"].toString(), "filterEnvAmount");
    EXPECT_EQ(param["value"].toString(), "0.5");

    const auto nested = tree.getChild(1).getChild(0);
    ASSERT_EQ(nested.getNumProperties(), 2);
    EXPECT_EQ(nested["a"].toString(), "1");
    EXPECT_EQ(nested["b"].toString(), "4");

    // Written out and read again, the tree is the same.
    const auto again = valueTreeFromXml(*tree.createXml());
    EXPECT_TRUE(again.isEquivalentTo(tree));
}

TEST(XmlValueTree, ADocumentWithoutRepeatsComesThroughUnchanged)
{
    const char* text =
        "<TormelDrizzek version=\"1\"><PARAM id=\"cutoff\" value=\"2000.0\"/><Filter typeId=\"comb\"/></TormelDrizzek>";
    const auto xml = juce::parseXML(juce::String(text));
    ASSERT_NE(xml, nullptr);
    EXPECT_TRUE(valueTreeFromXml(*xml).isEquivalentTo(juce::ValueTree::fromXml(*xml)));
}

// A binary attribute states its size before its text; the framework reserves that size before
// it reads a character, so a size beyond the text (or below zero) took gigabytes or threw
// through the host. Such a block holds the text's bytes and one zero, the first of the zeros the
// size claimed, and so does text without a size (which the framework kept as text, so that the
// analysis went missing without a word); a size the text fills is read as stated.
TEST(XmlValueTree, ABinaryAttributeHoldsNoMoreThanItsTextCarries)
{
    juce::MemoryBlock payload;
    for (int i = 0; i < 300; ++i)
        payload.append(&i, 1);
    const auto encoded = payload.toBase64Encoding();
    const auto body = encoded.fromFirstOccurrenceOf(".", false, false);
    ASSERT_EQ((size_t) body.length() * 6 / 8, 300u);

    struct Case
    {
        const char* stated;
        size_t expected;
    };
    for (const auto c : { Case{ "-5", 301 }, Case{ "999999999", 301 }, Case{ "", 301 }, Case{ "301", 301 },
                          Case{ "300", 300 }, Case{ "120", 120 } })
    {
        SCOPED_TRACE(c.stated);
        juce::XmlElement xml("Resynthesis");
        xml.setAttribute("base64:analysisData", juce::String(c.stated) + "." + body);
        const auto tree = valueTreeFromXml(xml);
        const auto* block = tree["analysisData"].getBinaryData();
        ASSERT_NE(block, nullptr);
        ASSERT_EQ(block->getSize(), c.expected);
        EXPECT_EQ(std::memcmp(block->getData(), payload.getData(), std::min<size_t>(c.expected, 300)), 0);
        if (c.expected > 300)
            EXPECT_EQ((*block)[300], 0);
    }

    // Text without the dot that ends a size: eight characters carry six bytes.
    juce::XmlElement xml("Resynthesis");
    xml.setAttribute("base64:analysisData", "ABCDEFGH");
    const auto tree = valueTreeFromXml(xml);
    const auto* block = tree["analysisData"].getBinaryData();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->getSize(), 7u);
}
