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
