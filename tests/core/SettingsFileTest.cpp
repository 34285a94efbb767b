// A settings file whose text the framework's XML reader would hang on (a processing instruction
// inside an element, in the file itself or in a stored value) must neither stall the plug-in's
// construction nor the window's reads. This executable runs under a short ctest time limit, so a
// hang fails it instead of stalling the run.
#include "support/FuzzReplaySupport.h"
#include "support/ProcessorTestSupport.h"
#include "core/SettingsFile.h"
#include "editor/PluginEditor.h"
#include "editor/PluginLookAndFeel.h"
#include "editor/StatusBar.h"
#include "editor/ComponentSearch.h"

#include <gtest/gtest.h>

using namespace tormeldrizzek;
using namespace tormeldrizzek::testsupport;

namespace
{
juce::StringArray labelTexts(juce::Component& root)
{
    juce::StringArray texts;
    for (auto* label : descendantsOf<juce::Label>(root))
        texts.add(label->getText());
    return texts;
}
} // namespace

class SettingsFileTest : public ::testing::Test
{
protected:
    void TearDown() override { setAccentColourIndex(0); }
    juce::ScopedJuceInitialiser_GUI framework;
};

TEST_F(SettingsFileTest, KeptHangInputsOpenThePluginAndItsWindow)
{
    const auto inputs = keptFuzzInputs("settings");
    ASSERT_GE(inputs.size(), 2);
    for (const auto& input : inputs)
    {
        SCOPED_TRACE(input.getFileName().toStdString());
        IsolatedSettings settings(input.loadFileAsString());
        auto processor = std::make_unique<TormelDrizzekProcessor>();
        auto editor = std::make_unique<PluginEditor>(*processor);
        const auto bars = descendantsOf<StatusBar>(*editor);
        ASSERT_EQ(bars.size(), 1u);
        auto* bar = bars.front();
        // The stored default preset cannot be read, so there is none.
        EXPECT_FALSE(bar->presetBar.defaultPresetProvider().isValid());
        editor.reset();
        processor.reset();
    }
}

TEST_F(SettingsFileTest, AnUnreadableFileIsNeitherReadNorOverwritten)
{
    const juce::String text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                              "  <VALUE name=\"accentIndex\" val=\"3\"/><?x?>text\n</PROPERTIES>\n";
    IsolatedSettings settings(text);
    const auto stored = settings.dir.getChildFile("settings.xml").loadFileAsString();
    EXPECT_FALSE(settingsFile::isReadable());
    EXPECT_EQ(settingsFile::openForReading(), nullptr);

    auto processor = std::make_unique<TormelDrizzekProcessor>();
    auto editor = std::make_unique<PluginEditor>(*processor);
    // The accent of the file is not taken, and the window says why its settings are not kept.
    EXPECT_EQ(accentColourIndex(), 0);
    EXPECT_TRUE(
        labelTexts(*editor).contains("The settings file cannot be read; settings are not kept until it is replaced."));
    editor->setSize(2000, 869);
    editor.reset();
    processor.reset();
    EXPECT_EQ(settings.dir.getChildFile("settings.xml").loadFileAsString(), stored);
}

TEST_F(SettingsFileTest, AnUnreadableDefaultPresetIsRemovedBeforeTheWindowSaves)
{
    const juce::String unreadable = "<CurrentPreset name=\"Init\"><?x?>Init</CurrentPreset>";
    juce::XmlElement root("PROPERTIES");
    for (const auto& [key, value] :
         { std::pair<juce::String, juce::String>{ "defaultPreset", unreadable }, { "accentIndex", "3" } })
    {
        auto* v = root.createNewChildElement("VALUE");
        v->setAttribute("name", key);
        v->setAttribute("val", value);
    }
    IsolatedSettings settings(root.toString());
    ASSERT_TRUE(settingsFile::isReadable());

    auto processor = std::make_unique<TormelDrizzekProcessor>();
    auto editor = std::make_unique<PluginEditor>(*processor);
    EXPECT_EQ(accentColourIndex(), 3);
    EXPECT_TRUE(labelTexts(*editor).contains("Settings that could not be read were removed: defaultPreset."));
    editor.reset();
    processor.reset();

    const auto file = settingsFile::openForReading();
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(file->containsKey("defaultPreset"));
    EXPECT_EQ(file->getIntValue("accentIndex"), 3);
    EXPECT_EQ(file->getIntValue("editorWidth"), 1160);
}

TEST_F(SettingsFileTest, AReadableFileIsOpenedAsBefore)
{
    IsolatedSettings settings(settingsWith("sinePath", "table"));
    EXPECT_TRUE(settingsFile::isReadable());
    const auto file = settingsFile::openForReading();
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->getValue("sinePath"), "table");
}
