/*
 * Tests the preset bar: its layout, the selector's menu built from the preset manager's catalogue,
 * stepping with previous and next, loading with the messages it reports, and saving with folder,
 * extension and overwrite rules. A fixture builds a processor host, takes that host's preset
 * manager and a bar bound to the same processor, and records every onMessage string and
 * onPresetLoaded call so each test can compare them. linesOf flattens a menu into MenuLine copies,
 * and the tests walk those lines recursively through submenus. writeUserPreset writes user preset
 * files into the presets folder from the processor's current state. Tests that open menus or
 * questions pump the message loop until the posted window appears or goes.
 */
#include "editor/GridRow.h"
#include "editor/PluginLookAndFeel.h"
#include "editor/PresetBar.h"

#include "support/MessagePump.h"
#include "StandInScreen.h"
#include "ModuleTestSupport.h"

#include <gtest/gtest.h>

namespace td = tormeldrizzek;
using namespace tormeldrizzek::moduletest;
using Entry = td::PresetManager::Entry;

namespace
{
// Expected ending of the warning that follows a newer-format preset; the tests put the preset's
// name in front of it, as in "Future" plus this text.
const juce::String newerVersionSuffix =
    " was saved by a newer version of this plugin; some settings may not have loaded.";

// Plain copy of one popup menu item's fields, so tests can compare items without keeping a menu
// iterator alive.
struct MenuLine
{
    juce::String text;
    int id = 0;
    bool ticked = false;
    bool separator = false;
    // Points into the menu the line was read from, so it dangles once that menu is destroyed.
    const juce::PopupMenu* subMenu = nullptr;
    // The item's callback; calling it does what choosing the item would.
    std::function<void()> action;
};

// Lists the items of one level only: the iterator is built without recursion, so a submenu shows
// up as a single line with subMenu set and must be walked on its own.
std::vector<MenuLine> linesOf(const juce::PopupMenu& menu)
{
    std::vector<MenuLine> lines;
    juce::PopupMenu::MenuItemIterator it(menu);
    while (it.next())
    {
        const auto& item = it.getItem();
        lines.push_back({ item.text, item.itemID, item.isTicked, item.isSeparator, item.subMenu.get(), item.action });
    }
    return lines;
}

// Returns the first line whose text matches exactly, or nullptr; the pointer is into lines, so it
// stays valid only while that vector is unchanged.
const MenuLine* findLine(const std::vector<MenuLine>& lines, const juce::String& text)
{
    for (const auto& line : lines)
        if (line.text == text)
            return &line;
    return nullptr;
}

class PresetBarTest : public ::testing::Test
{
protected:
    // Declared first because manager and bar are initialised from it, and members are initialised
    // in declaration order.
    ProcessorWithTree host;
    td::PresetManager& manager = host.processor.getPresetManager();
    td::PresetBar bar{ host.processor };
    // Every string the bar reports, in order, empty ones included.
    juce::StringArray messages;
    // How many times the bar announced a completed load.
    int loadedCalls = 0;

    // Hooks the callbacks before any test acts, so no message is lost; 280 pixels is the width the
    // layout test measures, and refreshSelectorText puts the current preset's name in the selector
    // from the start.
    void SetUp() override
    {
        bar.onMessage = [this](const juce::String& m) { messages.add(m); };
        bar.onPresetLoaded = [this] { ++loadedCalls; };
        bar.setBounds(0, 0, 280, 24);
        bar.refreshSelectorText();
    }

    juce::File presetsFolder() const { return td::PresetManager::getPresetsDirectory(); }

    // A user preset file as the product writes it, holding the processor's current state.
    juce::File writeUserPreset(const juce::File& file, int version = td::presetFormatVersion)
    {
        auto document =
            td::PresetManager::wrapPreset(host.processor.capturePresetState(), file.getFileNameWithoutExtension(), {});
        auto xml = document.createXml();
        // The version attribute is overwritten after wrapping, so a test can write a file that
        // claims another format version, such as 2 for the newer-version warning.
        xml->setAttribute("version", version);
        // Creates the parent folder so nested paths such as Pads/Warm.xml can be written.
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE(xml->writeTo(file));
        return file;
    }

    juce::String currentName() const
    {
        auto current = manager.getCurrentPreset();
        return current ? current->name : juce::String("<none>");
    }

    // Builds the user entry a test passes to loadPreset, named after the file without its
    // extension; it comes from the path alone, so it can name a file that is missing or broken.
    static Entry userEntry(const juce::File& file)
    {
        Entry e;
        e.kind = td::PresetManager::Kind::user;
        e.name = file.getFileNameWithoutExtension();
        e.file = file;
        return e;
    }
};

TEST_F(PresetBarTest, LayoutLeavesTheSelectorTwoHundredTwelvePixels)
{
    // At 280 pixels: previous 18, a 4-pixel gap, selector 212, next 18, a 4-pixel gap, save 24,
    // which adds up to 280.
    EXPECT_EQ(bar.previousButton.getBounds(), juce::Rectangle<int>(0, 0, 18, 24));
    EXPECT_EQ(bar.selector.getBounds(), juce::Rectangle<int>(22, 0, 212, 24));
    EXPECT_EQ(bar.nextButton.getBounds(), juce::Rectangle<int>(234, 0, 18, 24));
    EXPECT_EQ(bar.saveButton.getBounds(), juce::Rectangle<int>(256, 0, 24, 24));

    // Narrower than the pieces ask for: each gets what is left, down to zero.
    bar.setBounds(0, 0, 30, 24);
    // Filled from the right: save keeps its 24, 30 minus 24 minus the 4-pixel gap leaves 2 for
    // next, and nothing is left for previous or the selector.
    EXPECT_EQ(bar.saveButton.getWidth(), 24);
    EXPECT_EQ(bar.nextButton.getWidth(), 2);
    EXPECT_EQ(bar.previousButton.getWidth(), 0);
    EXPECT_EQ(bar.selector.getWidth(), 0);
}

TEST_F(PresetBarTest, SelectorShowsTheStartupPresetsName)
{
    // The selector holds only text; its menu is built on demand by buildMenu, so it has no combo
    // items.
    EXPECT_EQ(bar.selector.getText(), "Init");
    EXPECT_EQ(bar.selector.getNumItems(), 0);
}

TEST_F(PresetBarTest, MenuListsTheCatalogueWithTheCurrentPresetTicked)
{
    writeUserPreset(presetsFolder().getChildFile("Mine.xml"));
    const auto menu = bar.selector.buildMenu();
    const auto top = linesOf(menu);

    // Factory, User, separator, "Set current to default".
    ASSERT_EQ(top.size(), 4u);
    EXPECT_EQ(top[0].text, "Factory");
    ASSERT_NE(top[0].subMenu, nullptr);
    EXPECT_EQ(top[1].text, "User");
    ASSERT_NE(top[1].subMenu, nullptr);
    EXPECT_TRUE(top[2].separator);
    EXPECT_EQ(top[3].text, "Set current to default");
    EXPECT_EQ(top[3].id, 3);

    // Every leaf of the catalogue appears once, in list order; only Init is ticked.
    std::vector<juce::String> listed, ticked;
    // expectedId is bumped before each non-separator item, submenus included, so a leaf is
    // expected to carry its 1-based position in its own menu; at the top level that is Factory 1,
    // User 2 and, past the separator, Set current to default 3.
    std::function<void(const juce::PopupMenu&)> walk = [&](const juce::PopupMenu& m) {
        int expectedId = 1;
        for (const auto& line : linesOf(m))
        {
            if (line.separator)
                continue;
            ++expectedId;
            if (line.subMenu != nullptr)
            {
                walk(*line.subMenu);
                continue;
            }
            // Ids restart at 1 in each submenu and count the items above them.
            EXPECT_EQ(line.id, expectedId - 1) << line.text;
            // The command is left out so listed holds only presets, to compare with the manager's
            // order.
            if (line.text != "Set current to default")
            {
                listed.push_back(line.text);
                if (line.ticked)
                    ticked.push_back(line.text);
            }
        }
    };
    walk(menu);

    std::vector<juce::String> expected;
    for (int i = 0; i < manager.getNumPresets(); ++i)
        expected.push_back(manager.getPreset(i)->name);
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(ticked, (std::vector<juce::String>{ "Init" }));
    // The user preset just written comes after every factory preset.
    EXPECT_EQ(listed.back(), "Mine");
}

TEST_F(PresetBarTest, MenuWithoutUserPresetsHasOnlyTheFactorySide)
{
    // No user file is written here, so the top level has no User submenu.
    const auto top = linesOf(bar.selector.buildMenu());
    EXPECT_EQ(top.front().text, "Factory");
    EXPECT_EQ(findLine(top, "User"), nullptr);
}

TEST_F(PresetBarTest, ChoosingAMenuItemLoadsThePreset)
{
    // The menu must outlive the submenu pointers taken from it.
    const auto menu = bar.selector.buildMenu();
    const auto factory = linesOf(menu).front();
    ASSERT_NE(factory.subMenu, nullptr);
    // The first preset item other than Init anywhere in the factory submenu.
    std::function<std::pair<juce::String, std::function<void()>>(const juce::PopupMenu&)> leaf =
        [&](const juce::PopupMenu& m) -> std::pair<juce::String, std::function<void()>> {
        // Descends into the first submenu it meets and returns whatever that submenu yields, so
        // the chosen item is the first leaf other than Init along that path.
        for (const auto& line : linesOf(m))
        {
            if (line.subMenu != nullptr)
                return leaf(*line.subMenu);
            if (line.text != "Init")
                return { line.text, line.action };
        }
        return {};
    };
    const auto [name, action] = leaf(*factory.subMenu);
    // An empty pair means no such item was found, and this assertion stops the test there.
    ASSERT_TRUE((bool) action);

    // The value before the action is kept because applying the preset must raise stateGeneration.
    const auto generation = host.processor.stateGeneration.load();
    action();
    EXPECT_EQ(currentName(), name);
    EXPECT_EQ(bar.selector.getText(), name);
    EXPECT_GT(host.processor.stateGeneration.load(), generation);
    EXPECT_EQ(loadedCalls, 1);
    // A successful load reports exactly one message, and that message is empty.
    EXPECT_EQ(messages, juce::StringArray(juce::String()));
}

TEST_F(PresetBarTest, DefaultMarkAndSetCurrentToDefaultFollowTheStoredIdentity)
{
    juce::ValueTree stored;
    // The bar reads the stored default through this provider and writes it through
    // onStoreDefaultPreset; both use the local tree so the test sees what was written, and
    // createCopy keeps it independent of the tree the bar passed.
    bar.defaultPresetProvider = [&] { return stored; };
    bar.onStoreDefaultPreset = [&](const juce::ValueTree& node) { stored = node.createCopy(); };

    // Nothing stored: no mark.
    auto top = linesOf(bar.selector.buildMenu());
    ASSERT_NE(top.back().action, nullptr);
    top.back().action(); // "Set current to default" with Init current
    // Calling the command stored a node, and that node must match Init's identity.
    ASSERT_TRUE(stored.isValid());

    Entry init;
    for (int i = 0; i < manager.getNumPresets(); ++i)
        if (manager.getPreset(i)->name == "Init")
            init = *manager.getPreset(i);
    EXPECT_TRUE(td::PresetManager::matchesIdentity(init, stored));

    int marked = 0;
    // Counts leaves marked with the " (default)" suffix at any depth; only Init should carry it.
    std::function<void(const juce::PopupMenu&)> walk = [&](const juce::PopupMenu& m) {
        for (const auto& line : linesOf(m))
        {
            if (line.subMenu != nullptr)
                walk(*line.subMenu);
            else if (line.text.endsWith(" (default)"))
            {
                ++marked;
                EXPECT_EQ(line.text, "Init (default)");
            }
        }
    };
    const auto menu = bar.selector.buildMenu();
    walk(menu);
    EXPECT_EQ(marked, 1);
}

TEST_F(PresetBarTest, SteppingWrapsAroundTheCatalogue)
{
    struct Case
    {
        bool withCurrent;
        int delta;
        juce::String expected;
    };
    // With no user presets the catalogue starts at Init, Boom follows it and Yeah ends it, so from
    // Init previous wraps to Yeah and next goes to Boom.
    const Case cases[] = {
        { true, -1, "Yeah" },
        { true, 1, "Boom" },
        // With no current preset previous goes to the last and next to the first.
        { false, -1, "Yeah" },
        { false, 1, "Init" },
    };
    for (const auto& c : cases)
    {
        // Each case starts again from Init, so one case's step does not move the next case's
        // start.
        manager.setCurrentToInit();
        if (!c.withCurrent)
            manager.clearCurrent();
        bar.stepPreset(c.delta);
        EXPECT_EQ(currentName(), c.expected) << c.withCurrent << " " << c.delta;
        EXPECT_EQ(bar.selector.getText(), c.expected);
    }
    // Confirms what the cases rely on: Init is the first entry in the catalogue.
    ASSERT_GT(manager.getNumPresets(), 0);
    EXPECT_EQ(manager.getPreset(0)->name, "Init");
}

TEST_F(PresetBarTest, PreviousFromTheFirstGoesToTheLastUserPreset)
{
    writeUserPreset(presetsFolder().getChildFile("Alpha.xml"));
    writeUserPreset(presetsFolder().getChildFile("Zulu.xml"));
    // From Init, the first entry, previous wraps to Zulu, the last of the user presets that follow
    // the factory ones; next from Zulu wraps back to Init.
    bar.stepPreset(-1);
    EXPECT_EQ(currentName(), "Zulu");
    EXPECT_TRUE(manager.isCurrentUserPresetSelected());
    bar.stepPreset(1);
    EXPECT_EQ(currentName(), "Init");
}

// A preset that fails to load does not stop previous and next: its sentence shows, the current
// preset stays, and the next step goes on from the one that failed, from a step or from the menu.
TEST_F(PresetBarTest, SteppingGoesOnPastAPresetThatDoesNotLoad)
{
    const auto alpha = writeUserPreset(presetsFolder().getChildFile("Alpha.xml"));
    const auto broken = presetsFolder().getChildFile("Broken.xml");
    // An unclosed document, so parsing it fails.
    broken.replaceWithText("<TormelDrizzekPreset><state>");
    writeUserPreset(presetsFolder().getChildFile("Zulu.xml"));
    manager.rescan();

    struct Case
    {
        int delta;
        juce::String current, message;
    };
    const juce::String refusal = "Broken is not valid XML";
    bar.loadPreset(userEntry(alpha));
    // From Alpha, next tries Broken, fails, keeps Alpha and reports; next again goes on to Zulu;
    // previous tries Broken, fails and keeps Zulu; previous again reaches Alpha.
    const Case forth[] = { { 1, "Alpha", refusal }, { 1, "Zulu", {} }, { -1, "Zulu", refusal }, { -1, "Alpha", {} } };
    for (const auto& c : forth)
    {
        messages.clear();
        bar.stepPreset(c.delta);
        EXPECT_EQ(currentName(), c.current) << c.delta;
        EXPECT_EQ(bar.selector.getText(), c.current);
        // The refusal is expected exactly when the case's message is set; the joined text also
        // prints every message when the check fails.
        EXPECT_EQ(messages.joinIntoString("|").contains(refusal), c.message.isNotEmpty())
            << messages.joinIntoString("|");
    }

    // Chosen from the menu and refused, the next step is the one after it.
    bar.loadPreset(userEntry(broken));
    // The refused load left Alpha current, yet the next step starts after Broken and lands on
    // Zulu.
    EXPECT_EQ(currentName(), "Alpha");
    bar.stepPreset(1);
    EXPECT_EQ(currentName(), "Zulu");
}

TEST_F(PresetBarTest, NextAndPreviousTakeNumbersInNamesByValue)
{
    // Numbers compare by value, so the order is User 9, 10, 11, 100; plain text order would be 10,
    // 100, 11, 9.
    for (const auto* name : { "User 100", "User 11", "User 10", "User 9" })
        writeUserPreset(presetsFolder().getChildFile(juce::String(name) + ".xml"));
    bar.loadPreset(userEntry(presetsFolder().getChildFile("User 9.xml")));
    for (const auto* expected : { "User 10", "User 11", "User 100" })
    {
        bar.stepPreset(1);
        EXPECT_EQ(currentName(), expected);
    }
    bar.stepPreset(-1);
    EXPECT_EQ(currentName(), "User 11");
}

TEST_F(PresetBarTest, NewerPresetLoadsAndThenWarns)
{
    // Version 2 is written into the file so it claims a newer format than the build's own.
    const auto file = writeUserPreset(presetsFolder().getChildFile("Future.xml"), 2);
    manager.rescan(); // as the menu does before offering the file
    bar.loadPreset(userEntry(file));
    EXPECT_EQ(currentName(), "Future");
    EXPECT_EQ(bar.selector.getText(), "Future");
    EXPECT_EQ(loadedCalls, 1);
    // The load's empty message comes first, then the warning that names the preset.
    EXPECT_EQ(messages, juce::StringArray(juce::String(), "Future" + newerVersionSuffix));
}

TEST_F(PresetBarTest, PresetOfTheCurrentVersionGivesNoWarning)
{
    const auto file = writeUserPreset(presetsFolder().getChildFile("Today.xml"));
    bar.loadPreset(userEntry(file));
    EXPECT_EQ(messages, juce::StringArray(juce::String()));
}

// A preset whose Scala text does not parse loads everything else and says so, by its name.
TEST_F(PresetBarTest, PresetWithATuningThatDoesNotParseSaysWhatItLeftOut)
{
    const auto file = writeUserPreset(presetsFolder().getChildFile("Broken Scale.xml"));
    auto xml = juce::parseXML(file);
    ASSERT_NE(xml, nullptr);
    // Reaches the Tuning element under the first element inside state, in the layout
    // writeUserPreset produced.
    auto* tuning = xml->getChildByName("state")->getFirstChildElement()->getChildByName("Tuning");
    ASSERT_NE(tuning, nullptr);
    tuning->setAttribute("scl", "! bad\nbad\nthree\n");
    ASSERT_TRUE(xml->writeTo(file));
    manager.rescan(); // as the menu does before offering the file

    bar.loadPreset(userEntry(file));
    EXPECT_EQ(currentName(), "Broken Scale");
    // Two messages: the load's empty one, then the tuning sentence.
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages[1].startsWith("Broken Scale was loaded without its tuning (Line 3: the note count "))
        << messages[1];
    EXPECT_TRUE(messages[1].endsWith("); the previous tuning stays.")) << messages[1];
}

// A preset file nesting far deeper than any preset is refused before it is read, with its
// sentence, and changes nothing.
TEST_F(PresetBarTest, DeeplyNestedPresetIsRefusedAndChangesNothing)
{
    const auto file = writeUserPreset(presetsFolder().getChildFile("Deep.xml"));
    auto text = file.loadFileAsString();
    std::string deep;
    // 200000 unclosed x elements, far past the 32-level limit the message names, inserted just
    // inside state.
    for (int i = 0; i < 200000; ++i)
        deep += "<x>";
    text = text.replace("</state>", juce::String(deep) + "</state>");
    ASSERT_TRUE(file.replaceWithText(text));
    const auto generation = host.processor.stateGeneration.load();

    bar.loadPreset(userEntry(file));
    // Only the refusal is reported, without the empty message a successful load sends.
    EXPECT_EQ(messages, juce::StringArray({ "Deep is not valid XML: its elements nest more than 32 levels deep." }));
    EXPECT_EQ(currentName(), "Init");
    EXPECT_EQ(host.processor.stateGeneration.load(), generation);
    // The file is left exactly as it was written; the failed load does not rewrite it.
    EXPECT_EQ(file.loadFileAsString(), text);
}

TEST_F(PresetBarTest, FailedLoadChangesNothingButTheMessage)
{
    const auto file = writeUserPreset(presetsFolder().getChildFile("Fleeting.xml"));
    const auto entry = userEntry(file);
    // The entry is made while the file exists and the file is then removed, so the load meets a
    // missing path.
    file.deleteFile();
    const auto generation = host.processor.stateGeneration.load();

    bar.loadPreset(entry);
    // The message names the full path, not the preset name.
    EXPECT_EQ(messages, juce::StringArray({ file.getFullPathName() + " could not be found." }));
    EXPECT_EQ(currentName(), "Init");
    EXPECT_EQ(bar.selector.getText(), "Init");
    EXPECT_EQ(loadedCalls, 0);
    EXPECT_EQ(host.processor.stateGeneration.load(), generation);
}

TEST_F(PresetBarTest, SavedPresetGetsItsBankFromItsFolder)
{
    struct Case
    {
        juce::String relativePath; // below the presets folder; "../" leaves it
        juce::String bank;
        bool listed;
    };
    // The bank is the name of the folder directly holding the file, and it is empty both in the
    // presets folder itself and outside it; the menu lists only files at most one folder deep, so
    // Deeper gets bank Deep but is not listed.
    const Case cases[] = {
        { "Flat.xml", "", true },
        { "Pads/Warm.xml", "Pads", true },
        { "Pads/Deep/Deeper.xml", "Deep", false },
        { "../Outside.xml", "", false },
    };
    for (const auto& c : cases)
    {
        messages.clear();
        const auto file = presetsFolder().getChildFile(c.relativePath);
        file.getParentDirectory().createDirectory();
        bar.savePresetTo(file);

        td::PresetInfo info;
        juce::String error;
        ASSERT_TRUE(td::PresetManager::parsePresetFile(file, info, error)) << error;
        EXPECT_EQ(info.name, file.getFileNameWithoutExtension());
        EXPECT_EQ(info.bank, c.bank) << c.relativePath;
        // The saved state carries no CurrentPreset node.
        EXPECT_FALSE(info.state.getChildWithName("CurrentPreset").isValid());

        // Even an unlisted save becomes the current user preset; the selector shows its name only
        // when the menu lists it and is blank otherwise.
        EXPECT_TRUE(manager.isCurrentUserPresetSelected());
        EXPECT_EQ(bar.selector.getText(), c.listed ? file.getFileNameWithoutExtension() : juce::String())
            << c.relativePath;
        // A preset the menu will not list is not saved silently: the message says where it went
        // and why the menu leaves it out.
        const juce::String unlisted = file.getFullPathName()
                                      + " was saved, but the preset menu lists only the presets folder and the"
                                        " folders directly inside it.";
        EXPECT_EQ(messages, juce::StringArray(c.listed ? juce::String() : unlisted)) << c.relativePath;
        // Not in the catalogue: nothing to make the default.
        EXPECT_EQ(findLine(linesOf(bar.selector.buildMenu()), "Set current to default") != nullptr, c.listed);
    }
    // Saving is never counted as a load.
    EXPECT_EQ(loadedCalls, 0);
    // Outside.xml was written beside the presets folder, so it is deleted here by name.
    presetsFolder().getParentDirectory().getChildFile("Outside.xml").deleteFile();
}

TEST_F(PresetBarTest, FailedSaveReportsAndKeepsTheCurrentPreset)
{
    // A file where the folder should be: the save cannot create its folder.
    const auto blocker = presetsFolder().getChildFile("Blocker");
    ASSERT_TRUE(blocker.replaceWithText("not a folder"));
    // The target's parent is a plain file, so no folder can be made there; one non-empty message
    // is expected and Init stays current.
    bar.savePresetTo(blocker.getChildFile("Nope.xml"));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].isNotEmpty());
    EXPECT_EQ(currentName(), "Init");
}

TEST_F(PresetBarTest, SaveDialogProposesAFileFromTheCurrentPreset)
{
    // Factory preset current: its name in the presets folder.
    EXPECT_EQ(bar.proposedSaveFile(), presetsFolder().getChildFile("Init.xml"));

    // With no current preset the proposal falls back to Untitled in the presets folder.
    manager.clearCurrent();
    EXPECT_EQ(bar.proposedSaveFile(), presetsFolder().getChildFile("Untitled.xml"));

    const auto mine = presetsFolder().getChildFile("Pads").getChildFile("Mine.xml");
    mine.getParentDirectory().createDirectory();
    bar.savePresetTo(mine);
    // After a user preset is saved in a subfolder, the proposal is that same file.
    EXPECT_EQ(bar.proposedSaveFile(), mine);

    const auto outside = host.settings.dir.getChildFile("Elsewhere.xml");
    bar.savePresetTo(outside);
    // A file saved outside the presets folder is not proposed again; Untitled is.
    EXPECT_EQ(bar.proposedSaveFile(), presetsFolder().getChildFile("Untitled.xml"));
}

TEST_F(PresetBarTest, ChosenSaveFileAlwaysEndsInXml)
{
    const auto folder = presetsFolder();
    // The last dot starts the extension: Pad.txt and Pad 1.5 have theirs replaced, so the latter
    // becomes Pad 1.xml, while Pad.XML is kept, so the match ignores case.
    const std::pair<juce::String, juce::String> cases[] = {
        { "Pad", "Pad.xml" },       { "Pad.xml", "Pad.xml" }, { "Pad.XML", "Pad.XML" },
        { "Pad 1.5", "Pad 1.xml" }, { "Pad.txt", "Pad.xml" },
    };
    for (const auto& [typed, saved] : cases)
        EXPECT_EQ(td::PresetBar::withPresetExtension(folder.getChildFile(typed)), folder.getChildFile(saved)) << typed;
}

TEST_F(PresetBarTest, RendersWithTheLookAndFeel)
{
    td::PluginLookAndFeel lookAndFeel;
    bar.setLookAndFeel(&lookAndFeel);
    // The three buttons have images once the look is set.
    EXPECT_TRUE(rendersSomething(bar));
    EXPECT_NE(bar.previousButton.getNormalImage(), nullptr);
    EXPECT_NE(bar.nextButton.getNormalImage(), nullptr);
    EXPECT_NE(bar.saveButton.getNormalImage(), nullptr);
    // Reset to nullptr before lookAndFeel is destroyed when the test returns.
    bar.setLookAndFeel(nullptr);
}
} // namespace

namespace
{
TEST_F(PresetBarTest, PresetMenuOpensInTheWindowsLookAndFeel)
{
    // Placing a menu asks for the screen it lies on.
    td::testsupport::addStandInScreenWhenNoneIsConnected();

    td::PluginLookAndFeel lookAndFeel;
    bar.setLookAndFeel(&lookAndFeel);
    // A holder left in the framework's default look: a menu that took its look from where it
    // opens, instead of from the selector, would show that default.
    juce::Component holder;
    holder.setBounds(0, 0, 800, 600);
    auto menu = bar.selector.buildMenu();
    // Given a parent component, the menu window is added as that parent's child, so it can be
    // found and its look checked.
    menu.showMenuAsync(juce::PopupMenu::Options().withParentComponent(&holder));
    // Exactly one child: the menu window.
    ASSERT_EQ(holder.getNumChildComponents(), 1);
    EXPECT_EQ(&holder.getChildComponent(0)->getLookAndFeel(), &lookAndFeel);

    juce::PopupMenu::dismissAllActiveMenus();
    // The dismissed menu window deletes itself through a posted message.
    td::testsupport::pumpMessagesUntil([&holder] { return holder.getNumChildComponents() == 0; });
    EXPECT_EQ(holder.getNumChildComponents(), 0);
    bar.setLookAndFeel(nullptr);
}
} // namespace

namespace
{
TEST_F(PresetBarTest, MenuRowsAreAsTallAsThoseOfTheOtherDropDowns)
{
    td::PluginLookAndFeel lookAndFeel;
    bar.setLookAndFeel(&lookAndFeel);
    // One of the window's other drop-downs: a 20-pixel box, its menu opened as the framework
    // opens a combo box's.
    td::WheelComboBox other;
    other.setLookAndFeel(&lookAndFeel);
    other.setSize(160, 20);
    juce::Label otherText;
    // These are the look's own steps for a combo box, and they give the options the preset
    // selector must match.
    lookAndFeel.positionComboBoxText(other, otherText);
    const auto otherOptions = lookAndFeel.getOptionsForComboBoxPopupMenu(other, otherText);
    const auto presetOptions = bar.selector.popupOptions();
    ASSERT_GT(otherOptions.getStandardItemHeight(), 0);
    EXPECT_EQ(presetOptions.getStandardItemHeight(), otherOptions.getStandardItemHeight());

    // The rows, and so the text the look fits into them, come out the same size.
    int otherWidth = 0, otherHeight = 0, presetWidth = 0, presetHeight = 0;
    lookAndFeel.getIdealPopupMenuItemSize("Init", false, otherOptions.getStandardItemHeight(), otherWidth, otherHeight);
    lookAndFeel.getIdealPopupMenuItemSize("Init", false, presetOptions.getStandardItemHeight(), presetWidth,
                                          presetHeight);
    EXPECT_EQ(presetHeight, otherHeight);
    // The options also anchor the menu to the selector and make it at least as wide.
    EXPECT_EQ(presetOptions.getTargetComponent(), &bar.selector);
    EXPECT_EQ(presetOptions.getMinimumWidth(), bar.selector.getWidth());
    other.setLookAndFeel(nullptr);
    bar.setLookAndFeel(nullptr);
}

TEST_F(PresetBarTest, LongPresetNameStaysOnOneLineEndingInAnEllipsis)
{
    td::PluginLookAndFeel lookAndFeel;
    bar.setLookAndFeel(&lookAndFeel);
    const struct
    {
        juce::String name;
        bool cut;
    } cases[] = {
        { "Init", false },
        { "A very long preset name that could never fit into the selector of the bar", true },
        { "Averylongpresetnamewithoutanyspaceatallthatcouldneverfitintotheselector", true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        bar.selector.setText(c.name, juce::dontSendNotification);
        const auto image = bar.selector.createComponentSnapshot(bar.selector.getLocalBounds());

        // The text's ink: light pixels inside the box, clear of its outline and arrow.
        int top = image.getHeight(), bottom = -1, right = -1;
        // Scans from 2 pixels in on each side to 30 pixels short of the right edge, skipping the
        // outline and the arrow.
        for (int y = 2; y < image.getHeight() - 2; ++y)
            for (int x = 2; x < image.getWidth() - 30; ++x)
                if (image.getPixelAt(x, y).getBrightness() > 0.5f)
                {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                    right = std::max(right, x);
                }
        ASSERT_GE(bottom, top);
        // One line of 10-pixel text, centred: clear of the border above and below.
        EXPECT_LE(bottom - top + 1, 10);
        // In the 24-pixel bar, top at least 5 and bottom at most 18 keep the line off the border.
        EXPECT_GE(top, 5);
        EXPECT_LE(bottom, image.getHeight() - 6);
        // A cut name runs to the end of the text area (where its ellipsis stands); a short one
        // stops well before it.
        EXPECT_EQ(right > image.getWidth() - 30 - 12, c.cut) << right;
    }
    bar.setLookAndFeel(nullptr);
}
} // namespace

namespace
{
TEST_F(PresetBarTest, SaveDialogListsThePresetsAndAsksBeforeReplacingOne)
{
    writeUserPreset(presetsFolder().getChildFile("Mine.xml"));
    writeUserPreset(presetsFolder().getChildFile("Pads/Warm.xml"));
    presetsFolder().getChildFile("notes.txt").replaceWithText("not a preset");

    // The framework's own dialog (where the desktop has no dialog helper) is this browser.
    const juce::WildcardFileFilter presetFilter("*.xml", "*", "Presets");
    // Built with the bar's saveDialogFlags and an xml filter; folders still show, so Pads appears
    // beside Mine.xml while notes.txt does not.
    juce::FileBrowserComponent browser(td::PresetBar::saveDialogFlags, presetsFolder(), &presetFilter, nullptr);
    browser.setSize(500, 400);
    auto* list = dynamic_cast<juce::ListBox*>(browser.getDisplayComponent());
    ASSERT_NE(list, nullptr);
    // The folder is read on a thread of the browser's own.
    td::testsupport::pumpMessagesUntil([list] { return list->getListBoxModel()->getNumRows() >= 2; }, 5000);
    list->updateContent();

    juce::StringArray shown;
    for (int row = 0; row < list->getListBoxModel()->getNumRows(); ++row)
    {
        // Selecting each row is how the browser's display reports that row's file.
        list->selectRow(row);
        shown.add(browser.getDisplayComponent()->getSelectedFile(0).getFileName());
    }
    // Sorted so the check does not depend on the browser's own order.
    shown.sort(true);
    EXPECT_EQ(shown, juce::StringArray({ "Mine.xml", "Pads" }));

    // The dialog asks before it writes over a file the user picked or typed.
    EXPECT_NE(td::PresetBar::saveDialogFlags & juce::FileBrowserComponent::warnAboutOverwriting, 0);
    EXPECT_TRUE(browser.isSaveMode());
}
} // namespace

namespace
{
// Returns the first TextButton child whose label matches exactly, or nullptr.
juce::TextButton* alertButton(juce::AlertWindow& alert, const juce::String& text)
{
    for (auto* child : alert.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*>(child); button != nullptr && button->getButtonText() == text)
            return button;
    return nullptr;
}

TEST_F(PresetBarTest, AnExistingPresetIsReplacedOnlyAfterTheQuestionHoweverItsNameIsTyped)
{
    td::testsupport::addStandInScreenWhenNoneIsConnected();
    const auto existing = presetsFolder().getChildFile("User 10.xml");
    const juce::String before = "<TormelDrizzekPreset name=\"User 10\"/>";
    struct Case
    {
        const char* typed;
        bool dialogAsked; // the framework's own dialog asks about the very name it returns
        bool asks;
    };
    // The question is asked unless the framework's dialog already confirmed the exact file that
    // will be written: User 10 and User 10.txt become User 10.xml and are asked again, and a
    // desktop dialog is always asked after.
    const Case cases[] = {
        { "User 10", true, true },      { "User 10", false, true },     { "User 10.txt", true, true },
        { "User 10.xml", false, true }, { "User 10.xml", true, false },
    };
    for (const auto& c : cases)
        for (const bool overwrite : { false, true })
        {
            SCOPED_TRACE(juce::String(c.typed) + (c.dialogAsked ? ", the framework's dialog" : ", a desktop dialog")
                         + (overwrite ? ", Overwrite" : ", Cancel"));
            // A case with no question has nothing to cancel, so that pairing is skipped.
            if (!c.asks && !overwrite)
                continue;
            ASSERT_TRUE(existing.replaceWithText(before));
            manager.clearCurrent();
            bar.saveChosenFile(presetsFolder().getChildFile(c.typed), c.dialogAsked);
            // The question opens through a posted message; a case without one waits out the limit.
            td::testsupport::pumpMessagesUntil([] { return juce::Component::getCurrentlyModalComponent() != nullptr; },
                                               c.asks ? 5000 : 200);

            auto* question = dynamic_cast<juce::AlertWindow*>(juce::Component::getCurrentlyModalComponent());
            // The alert is present exactly in the cases that expect a question.
            EXPECT_EQ(question != nullptr, c.asks);
            if (question != nullptr)
            {
                EXPECT_EQ(question->getName(), "File already exists");
                // Nothing is written while the question is open.
                EXPECT_EQ(existing.loadFileAsString(), before);
                auto* button = alertButton(*question, overwrite ? "Overwrite" : "Cancel");
                ASSERT_NE(button, nullptr);
                button->triggerClick();
                td::testsupport::pumpMessagesUntil(
                    [] { return juce::Component::getCurrentlyModalComponent() == nullptr; });
            }
            if (overwrite)
            {
                EXPECT_NE(existing.loadFileAsString(), before);
                EXPECT_EQ(currentName(), "User 10");
            }
            else
            {
                EXPECT_EQ(existing.loadFileAsString(), before);
                EXPECT_EQ(currentName(), "<none>");
            }
            juce::Array<juce::File> written;
            presetsFolder().findChildFiles(written, juce::File::findFiles, false);
            // Only the existing file remains: no User 10.txt or other name was written in any
            // case.
            EXPECT_EQ(written, juce::Array<juce::File>({ existing }));
        }
}

TEST_F(PresetBarTest, ANewNameIsSavedWithoutAQuestionAndACancelledDialogWritesNothing)
{
    // A default file, as from a cancelled dialog, writes nothing, not even a bare .xml.
    bar.saveChosenFile({}, true);
    EXPECT_FALSE(presetsFolder().getChildFile(".xml").exists());
    bar.saveChosenFile(presetsFolder().getChildFile("Fresh"), false);
    // A new name raises no question; the file is saved with .xml added and becomes current.
    EXPECT_EQ(juce::Component::getCurrentlyModalComponent(), nullptr);
    EXPECT_TRUE(presetsFolder().getChildFile("Fresh.xml").existsAsFile());
    EXPECT_EQ(currentName(), "Fresh");
}
} // namespace
