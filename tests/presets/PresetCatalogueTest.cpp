/*
 * Tests how PresetManager builds its catalogue: a root whose children are a "Factory" node, built
 * from a factory preset table, and a "User" node, built from the presets folder, plus a flat
 * depth-first list of its leaves. Each test points the presets folder at a temporary folder
 * through PresetsDirOverride, builds a table (the embedded one or a fake from FakeFactoryTable),
 * then calls buildScan or a manager's rescan and compares names, kinds, files and order.
 * factoryRows and factoryShape describe the shipped presets and their expected tree.
 * expectShippedFactoryTree derives the expected tree from whichever of those presets a table
 * actually holds.
 */
#include "PresetTestSupport.h"
#include "presets/FactoryPresetTable.h"
#include "presets/PresetManager.h"

#include <gtest/gtest.h>

#include <FactoryPresetsData.h>

#include <sys/stat.h>

using namespace tormeldrizzek;
using tormeldrizzek::test::FakeFactoryResource;
using tormeldrizzek::test::FakeFactoryTable;
using tormeldrizzek::test::PresetsDirOverride;
using tormeldrizzek::test::TempFolder;
using Entry = PresetManager::Entry;
using Kind = PresetManager::Kind;

namespace
{
// The factory presets as the plug-in ships them, in the order of the generated table.
struct FactoryRow
{
    // name and bank are written into each fake document and compared with the scanned leaf;
    // resource is the key shared with factoryShape and the table, and fileName is the name the
    // resource is stored under.
    const char* name;
    const char* bank;
    const char* resource;
    const char* fileName;
};
// Init comes last here but first in the tree: its empty bank makes it a loose preset, and loose
// presets go before the banks, so tree order does not follow table order.
const FactoryRow factoryRows[] = {
    { "Boom", "1 Sub Bass", "Boom_xml", "Boom.xml" },
    { "Major Sub", "1 Sub Bass", "Major_Sub_xml", "Major Sub.xml" },
    { "Pure Sine Sub", "1 Sub Bass", "Pure_Sine_Sub_xml", "Pure Sine Sub.xml" },
    { "Round Sub", "1 Sub Bass", "Round_Sub_xml", "Round Sub.xml" },
    { "Sine Kick", "1 Sub Bass", "Sine_Kick_xml", "Sine Kick.xml" },
    { "Acid Bass I", "2 Bass", "Acid_Bass_I_xml", "Acid Bass I.xml" },
    { "Acid Bass II", "2 Bass", "Acid_Bass_II_xml", "Acid Bass II.xml" },
    { "Ana Bass I", "2 Bass", "Ana_Bass_I_xml", "Ana Bass I.xml" },
    { "Ana Bass II", "2 Bass", "Ana_Bass_II_xml", "Ana Bass II.xml" },
    { "Gabber", "2 Bass", "Gabber_xml", "Gabber.xml" },
    { "Inharmonic Bass", "2 Bass", "Inharmonic_Bass_xml", "Inharmonic Bass.xml" },
    { "Square Bassline", "2 Bass", "Square_Bassline_xml", "Square Bassline.xml" },
    { "Neutral Stack", "3 Pad", "Neutral_Stack_xml", "Neutral Stack.xml" },
    { "Resonant Pad", "3 Pad", "Resonant_Pad_xml", "Resonant Pad.xml" },
    { "Slow Sweep", "3 Pad", "Slow_Sweep_xml", "Slow Sweep.xml" },
    { "Kalimba", "4 Keys", "Kalimba_xml", "Kalimba.xml" },
    { "Plucked String", "4 Keys", "Plucked_String_xml", "Plucked String.xml" },
    { "Soft Synth Keys", "4 Keys", "Soft_Synth_Keys_xml", "Soft Synth Keys.xml" },
    { "Bright Lead", "5 Lead", "Bright_Lead_xml", "Bright Lead.xml" },
    { "Drizzek Lead", "5 Lead", "Drizzek_Lead_xml", "Drizzek Lead.xml" },
    { "Xiaoluo", "6 SFX", "Xiaoluo_xml", "Xiaoluo.xml" },
    { "Yeah", "6 SFX", "Yeah_xml", "Yeah.xml" },
    { "Init", "", "Init_xml", "Init.xml" },
};

// The factory tree's expected shape: "Init", then the banks in their order, as resource names.
const std::vector<std::pair<std::string, std::vector<std::string>>> factoryShape = {
    { "", { "Init_xml" } },
    { "1 Sub Bass", { "Boom_xml", "Major_Sub_xml", "Pure_Sine_Sub_xml", "Round_Sub_xml", "Sine_Kick_xml" } },
    { "2 Bass",
      { "Acid_Bass_I_xml", "Acid_Bass_II_xml", "Ana_Bass_I_xml", "Ana_Bass_II_xml", "Gabber_xml", "Inharmonic_Bass_xml",
        "Square_Bassline_xml" } },
    { "3 Pad", { "Neutral_Stack_xml", "Resonant_Pad_xml", "Slow_Sweep_xml" } },
    { "4 Keys", { "Kalimba_xml", "Plucked_String_xml", "Soft_Synth_Keys_xml" } },
    { "5 Lead", { "Bright_Lead_xml", "Drizzek_Lead_xml" } },
    { "6 SFX", { "Xiaoluo_xml", "Yeah_xml" } },
};

// Linear search by resource name; a null result makes expectShippedFactoryTree fail its assertion
// instead of dereferencing it.
const FactoryRow* rowOf(const std::string& resource)
{
    for (const auto& r : factoryRows)
        if (resource == r.resource)
            return &r;
    return nullptr;
}

// Parent folders are created first so nested paths such as "pads/deeper/deep.xml" can be written.
// With no text it writes a minimal preset whose own name "Inner" and bank differ from any file
// name, so the expected names show that user entries are named after their files.
juce::File write(const juce::File& f, const juce::String& text = {})
{
    f.getParentDirectory().createDirectory();
    f.replaceWithText(text.isNotEmpty()
                          ? text
                          : juce::String("<TormelDrizzekPreset version=\"1\" name=\"Inner\" bank=\"Bank "
                                         "Inside\"><state><TormelDrizzek/></state></TormelDrizzekPreset>"));
    return f;
}

std::vector<juce::String> namesOf(const std::vector<Entry>& entries)
{
    std::vector<juce::String> names;
    for (const auto& e : entries)
        names.push_back(e.name);
    return names;
}

// Compares by file name only, because user leaves from different folders are told apart by where
// they sit in the list.
std::vector<juce::String> fileNamesOf(const std::vector<Entry>& entries)
{
    std::vector<juce::String> names;
    for (const auto& e : entries)
        names.push_back(e.file.getFileName());
    return names;
}

// Returns the first direct child with exactly this name, or null; tests that dereference the
// result rely on the child existing.
const Entry* childNamed(const Entry& node, const juce::String& name)
{
    for (const auto& c : node.children)
        if (c.name == name)
            return &c;
    return nullptr;
}

// All 23 rows in table order, each document carrying the row's name and bank.
FactoryPresetTable fullFakeTable()
{
    std::vector<FakeFactoryResource> resources;
    for (const auto& r : factoryRows)
        resources.push_back({ r.resource, r.fileName, FakeFactoryTable::document(r.name, r.bank) });
    return FakeFactoryTable::make(std::move(resources));
}

// Checks the factory side of a scan against the shipped presets that `table` holds.
void expectShippedFactoryTree(const PresetManager::Scan& scan, const FactoryPresetTable& table)
{
    // Linear scan of the first table.size names.
    auto inTable = [&table](const std::string& resource) {
        for (int i = 0; i < table.size; ++i)
            if (resource == table.names[i])
                return true;
        return false;
    };

    // Leaves follow factoryShape order, with rows missing from the table dropped. Presets under
    // the empty bank become loose child nodes, and a bank becomes a node only if at least one of
    // its presets is present. Example: a table holding only Init_xml and Gabber_xml expects nodes
    // {Init_xml} and {"2 Bass", {Gabber_xml}} and leaves Init_xml, Gabber_xml.
    std::vector<std::string> expectedLeaves;
    std::vector<std::pair<std::string, std::vector<std::string>>> expectedNodes;
    for (const auto& [bank, resources] : factoryShape)
    {
        std::vector<std::string> present;
        for (const auto& r : resources)
            if (inTable(r))
                present.push_back(r);
        expectedLeaves.insert(expectedLeaves.end(), present.begin(), present.end());
        if (bank.empty())
            for (const auto& r : present)
                expectedNodes.push_back({ r, {} });
        else if (!present.empty())
            expectedNodes.push_back({ bank, present });
    }

    // When no shipped preset is present, no Factory node may exist at all.
    if (expectedLeaves.empty())
    {
        EXPECT_EQ(childNamed(scan.root, "Factory"), nullptr);
        return;
    }

    // Factory is expected as the root's first child, ahead of any User node.
    ASSERT_FALSE(scan.root.children.empty());
    const auto& factory = scan.root.children.front();
    EXPECT_EQ(factory.name, "Factory");
    EXPECT_EQ(factory.kind, Kind::factory);
    ASSERT_EQ(factory.children.size(), expectedNodes.size());
    for (size_t i = 0; i < expectedNodes.size(); ++i)
    {
        const auto& node = factory.children[i];
        EXPECT_EQ(node.kind, Kind::factory);
        // Loose presets are matched by resource and have no children; bank nodes are matched by
        // name and carry no resource or bank, being groups rather than presets.
        if (expectedNodes[i].second.empty())
        {
            EXPECT_EQ(node.resource.toStdString(), expectedNodes[i].first);
            EXPECT_TRUE(node.children.empty());
            continue;
        }
        EXPECT_EQ(node.name.toStdString(), expectedNodes[i].first);
        EXPECT_TRUE(node.resource.isEmpty() && node.bank.isEmpty());
        ASSERT_EQ(node.children.size(), expectedNodes[i].second.size()) << node.name;
        for (size_t j = 0; j < node.children.size(); ++j)
            EXPECT_EQ(node.children[j].resource.toStdString(), expectedNodes[i].second[j]);
    }

    // At least, not equal, because user leaves may follow; only the leading factory leaves are
    // checked, in tree order. Factory leaves have no file, since they come from the table and not
    // from disk.
    ASSERT_GE(scan.leaves.size(), expectedLeaves.size());
    for (size_t i = 0; i < expectedLeaves.size(); ++i)
    {
        const auto& leaf = scan.leaves[i];
        const auto* row = rowOf(expectedLeaves[i]);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(leaf.kind, Kind::factory);
        EXPECT_EQ(leaf.resource, row->resource);
        EXPECT_EQ(leaf.name, row->name);
        EXPECT_EQ(leaf.bank, row->bank);
        EXPECT_EQ(leaf.file, juce::File());
        EXPECT_TRUE(leaf.children.empty());
    }
}
} // namespace

TEST(PresetCatalogue, ShippedFactoryPresetsFormTheFactoryTree)
{
    // Whatever the embedded table holds of the shipped presets lists as the shipped tree; with
    // no user folder there is nothing else.
    TempFolder tmp;
    // The "absent" folder is never created, so the user side is empty.
    const PresetsDirOverride dir(tmp.folder.getChildFile("absent").getFullPathName());
    const auto table = FactoryPresetTable::embedded();
    const auto scan = PresetManager::buildScan();
    expectShippedFactoryTree(scan, table);
    // The leaf count equals the table size, so every embedded entry became a listed preset.
    EXPECT_EQ((int) scan.leaves.size(), table.size);
    EXPECT_EQ(childNamed(scan.root, "User"), nullptr);
}

TEST(PresetCatalogue, AllTwentyThreeFactoryPresetsSortIntoBanksWithInitFirst)
{
    TempFolder tmp;
    const PresetsDirOverride dir(tmp.folder.getFullPathName()); // exists, but empty
    const auto table = fullFakeTable();
    const auto scan = PresetManager::buildScan(table);
    EXPECT_EQ(scan.root.kind, Kind::factory);
    EXPECT_TRUE(scan.root.name.isEmpty());
    // Only the Factory child, because the user folder holds nothing.
    ASSERT_EQ(scan.root.children.size(), 1u);
    ASSERT_EQ(scan.leaves.size(), 23u);
    // Init leads the leaves although it is the last row of factoryRows.
    EXPECT_EQ(scan.leaves.front().name, "Init");
    expectShippedFactoryTree(scan, table);
}

TEST(PresetCatalogue, FactorySortingRules)
{
    TempFolder tmp;
    const PresetsDirOverride dir(tmp.folder.getFullPathName());
    const auto nameless =
        std::string("<TormelDrizzekPreset version=\"1\"><state><TormelDrizzek/></state></TormelDrizzekPreset>");
    // broken_xml (a state holding the wrong element) and empty_xml are not presets, leaving 8 of
    // the 10 entries. t_xml has neither a name nor a file name, so it is listed under its resource
    // name.
    const auto table = FakeFactoryTable::make({
        { "z_xml", "z.xml", FakeFactoryTable::document("zeta", "b lower") },
        { "y_xml", "y.xml", FakeFactoryTable::document("Yank", "") },
        { "x_xml", "x.xml", FakeFactoryTable::document("alpha", "B upper") },
        { "broken_xml", "broken.xml", "<TormelDrizzekPreset><state><Other/></state></TormelDrizzekPreset>" },
        { "empty_xml", "empty.xml", "" },
        { "w_xml", "w.xml", FakeFactoryTable::document("Beta", "b lower") },
        { "v_xml", "v.xml", FakeFactoryTable::document("apple", "") },
        { "u_xml", "Unnamed File.xml", nameless },
        { "t_xml", "", nameless },
        { "s_xml", "s.xml", FakeFactoryTable::document("Omega", "B upper") },
    });
    const auto scan = PresetManager::buildScan(table);
    ASSERT_EQ(scan.root.children.size(), 1u);
    const auto& factory = scan.root.children.front();

    // Loose presets by name ignoring case (a missing name falls back to the file name, else the
    // resource name), then banks in exact character order, so "B upper" before "b lower".
    const std::vector<juce::String> top = { "apple", "t_xml", "Unnamed File.xml", "Yank", "B upper", "b lower" };
    EXPECT_EQ(namesOf(factory.children), top);
    EXPECT_EQ(namesOf(childNamed(factory, "B upper")->children), (std::vector<juce::String>{ "alpha", "Omega" }));
    EXPECT_EQ(namesOf(childNamed(factory, "b lower")->children), (std::vector<juce::String>{ "Beta", "zeta" }));
    EXPECT_EQ(scan.leaves.size(), 8u);
    // A preset inside a bank keeps its bank text and resource.
    EXPECT_EQ(childNamed(factory, "B upper")->children[1].bank, "B upper");
    EXPECT_EQ(childNamed(factory, "B upper")->children[1].resource, "s_xml");
}

TEST(PresetCatalogue, UserFolderListsPresetsAndOneLevelOfFolders)
{
    TempFolder tmp;
    const auto presets = tmp.folder.getChildFile("Presets");
    const auto outside = tmp.folder.getChildFile("Elsewhere");
    // Names starting with a dot are listed like any others; "pads/deeper" lies one folder too deep
    // to be listed.
    for (const auto* name : { "b.xml", "A.xml", "Lead.XML", ".hidden.xml", "Bass Two.xml", "Bass.xml", "Lead.1.xml",
                              "pads/x.xml", "pads/deeper/deep.xml", "my.folder/y.xml", ".hiddenFolder/h.xml" })
        write(presets.getChildFile(name));
    // Files without the .xml extension, and a folder named like a preset, are not presets.
    write(presets.getChildFile("notes.txt"), "text");
    write(presets.getChildFile("xml"), "no extension");
    write(presets.getChildFile("Empty/readme.txt"), "nothing here");
    presets.getChildFile("Folder.xml").createDirectory(); // a folder named like a preset
    write(outside.getChildFile("z.xml"));
    write(outside.getChildFile("target.xml"));
    // A symbolic link to a folder and one to a preset file are both followed.
    ASSERT_TRUE(outside.createSymbolicLink(presets.getChildFile("linked"), false));
    ASSERT_TRUE(outside.getChildFile("target.xml").createSymbolicLink(presets.getChildFile("alias.xml"), false));
    // Listed, never opened: a FIFO would block a read.
    ASSERT_EQ(::mkfifo(presets.getChildFile("pipe.xml").getFullPathName().toRawUTF8(), 0600), 0);

    // The fake factory table is empty, so the User node is the root's only child.
    const PresetsDirOverride dir(presets.getFullPathName());
    const auto scan = PresetManager::buildScan(FakeFactoryTable::make({}));
    ASSERT_EQ(scan.root.children.size(), 1u);
    const auto& user = scan.root.children.front();
    EXPECT_EQ(user.name, "User");
    EXPECT_EQ(user.kind, Kind::user);

    // Presets by file name with extension, ignoring case ("Bass Two.xml" before "Bass.xml": a
    // space sorts before a dot), then folders by name; "Empty" and "deeper" do not show.
    const std::vector<juce::String> expectedTop = { ".hidden", "A",         "alias", "b",    "Bass Two",
                                                    "Bass",    "Lead.1",    "Lead",  "pipe", ".hiddenFolder",
                                                    "linked",  "my.folder", "pads" };
    EXPECT_EQ(namesOf(user.children), expectedTop);
    EXPECT_EQ(namesOf(childNamed(user, "pads")->children), (std::vector<juce::String>{ "x" }));
    EXPECT_EQ(namesOf(childNamed(user, "linked")->children), (std::vector<juce::String>{ "target", "z" }));
    // The extension is matched ignoring case, and the entry keeps the file's real spelling.
    EXPECT_EQ(childNamed(user, "Lead")->file, presets.getChildFile("Lead.XML"));
    // A file reached through a link keeps the path through the link, not the target's path.
    EXPECT_EQ(childNamed(user, "linked")->children[1].file, presets.getChildFile("linked/z.xml"));

    // Top-level presets come first in their displayed order, then each folder's presets in folder
    // order: h.xml from ".hiddenFolder", then the linked folder's two files, y.xml from
    // "my.folder", x.xml from "pads".
    const std::vector<juce::String> expectedLeafFiles = { ".hidden.xml",  "A.xml",    "alias.xml",  "b.xml",
                                                          "Bass Two.xml", "Bass.xml", "Lead.1.xml", "Lead.XML",
                                                          "pipe.xml",     "h.xml",    "target.xml", "z.xml",
                                                          "y.xml",        "x.xml" };
    EXPECT_EQ(fileNamesOf(scan.leaves), expectedLeafFiles);
    for (const auto& leaf : scan.leaves)
    {
        // The bank inside a user file is not looked at.
        EXPECT_EQ(leaf.kind, Kind::user);
        EXPECT_TRUE(leaf.bank.isEmpty() && leaf.resource.isEmpty()) << leaf.name;
        // Every leaf path lies under the presets folder, including those reached through links.
        EXPECT_TRUE(leaf.file.getFullPathName().startsWith(presets.getFullPathName())) << leaf.name;
    }
    for (const auto& node : user.children)
    {
        if (!node.children.empty())
        {
            // A folder node has no file of its own.
            EXPECT_EQ(node.file, juce::File()) << node.name;
        }
    }
}

TEST(PresetCatalogue, UserPresetsFollowTheFactoryPresets)
{
    // The example folder: b.xml, A.xml, pads/x.xml and an Empty folder.
    TempFolder tmp;
    for (const auto* name : { "b.xml", "A.xml", "pads/x.xml" })
        write(tmp.folder.getChildFile(name));
    tmp.folder.getChildFile("Empty").createDirectory();
    const PresetsDirOverride dir(tmp.folder.getFullPathName());

    const auto table = fullFakeTable();
    const auto scan = PresetManager::buildScan(table);
    // Factory is listed before User.
    ASSERT_EQ(scan.root.children.size(), 2u);
    EXPECT_EQ(scan.root.children[0].name, "Factory");
    EXPECT_EQ(scan.root.children[1].name, "User");
    EXPECT_EQ(namesOf(scan.root.children[1].children), (std::vector<juce::String>{ "A", "b", "pads" }));
    // 23 factory presets plus the 3 user files; "Empty" adds nothing.
    ASSERT_EQ(scan.leaves.size(), 26u);
    // The user leaves come last, after every factory leaf.
    EXPECT_EQ(namesOf({ scan.leaves.end() - 3, scan.leaves.end() }), (std::vector<juce::String>{ "A", "b", "x" }));
    expectShippedFactoryTree(scan, table);
}

TEST(PresetCatalogue, PresetsFolderComesFromAnAbsoluteOverrideOnly)
{
    // The location used whenever the override does not apply.
    const auto fallback = juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory)
                              .getChildFile("Halvek/TormelDrizzek/Presets");
    TempFolder tmp;
    const auto absolute = tmp.folder.getChildFile(juce::String::fromUTF8("Pr\xc3\xa9sets"));
    // Only an absolute value is taken; a relative or empty value falls back.
    const std::pair<juce::String, juce::File> cases[] = {
        { absolute.getFullPathName(), absolute }, // need not exist, and is not created
        { "relative/Presets", fallback },
        { "", fallback },
    };
    for (const auto& [value, expected] : cases)
    {
        const PresetsDirOverride dir(value);
        EXPECT_EQ(PresetManager::getPresetsDirectory(), expected) << value;
    }
    // Asking for the folder does not create it.
    EXPECT_FALSE(absolute.exists());

    ::unsetenv("TD_PRESETS_DIR");
    EXPECT_EQ(PresetManager::getPresetsDirectory(), fallback);
}

TEST(PresetCatalogue, ManagerHandsOutCopiesOfTheLatestScan)
{
    TempFolder tmp;
    write(tmp.folder.getChildFile("One.xml"));
    const PresetsDirOverride dir(tmp.folder.getFullPathName());

    PresetManager manager(
        FakeFactoryTable::make({ { "Init_xml", "Init.xml", FakeFactoryTable::document("Init", "") } }));
    // Constructing a manager does not scan; rescan must run before any preset is visible.
    EXPECT_EQ(manager.getNumPresets(), 0); // nothing before the first scan
    EXPECT_TRUE(manager.getTree().children.empty());

    manager.rescan();
    ASSERT_EQ(manager.getNumPresets(), 2);
    EXPECT_EQ(manager.getPreset(0)->name, "Init");
    EXPECT_EQ(manager.getPreset(1)->name, "One");
    // Indices outside 0..count-1 yield an empty optional rather than failing.
    for (const int index : { -1, 2, 1000 })
        EXPECT_FALSE(manager.getPreset(index).has_value()) << index;
    // The root holds a Factory node and a User node.
    EXPECT_EQ(manager.getTree().children.size(), 2u);

    write(tmp.folder.getChildFile("Two.xml"));
    EXPECT_EQ(manager.getNumPresets(), 2); // the disk is not watched
    manager.rescan();
    // The new file shows only after the second rescan.
    EXPECT_EQ(manager.getNumPresets(), 3);
    EXPECT_EQ(manager.getPreset(2)->name, "Two");
}

TEST(PresetCatalogue, EmptyCatalogueHasNoPresets)
{
    TempFolder tmp;
    const PresetsDirOverride dir(tmp.folder.getFullPathName());
    tmp.folder.getChildFile("Empty").createDirectory();
    // One unparseable factory entry and a user folder holding only an empty subfolder give a root
    // with no children at all.
    const auto scan = PresetManager::buildScan(FakeFactoryTable::make({ { "bad_xml", "bad.xml", "nonsense" } }));
    EXPECT_TRUE(scan.root.children.empty());
    EXPECT_TRUE(scan.leaves.empty());
}

TEST(PresetCatalogue, CollectLeavesWalksDepthFirst)
{
    Entry leaf;
    leaf.name = "solo";
    std::vector<Entry> out;
    // An entry without children counts itself as a leaf.
    PresetManager::collectLeaves(leaf, out);
    EXPECT_EQ(namesOf(out), (std::vector<juce::String>{ "solo" }));

    Entry root, a, b, c, d;
    a.name = "a";
    c.name = "c";
    d.name = "d";
    b.name = "b";
    // Children are stored as copies, so b gets c and d before it is copied into root; reversing
    // these two steps would leave root holding a childless b.
    b.children = { c, d };
    root.children = { a, b };
    Entry e;
    e.name = "e";
    root.children.push_back(e);
    out.clear();
    PresetManager::collectLeaves(root, out);
    // b has children, so b itself is not collected, only c and d in their place.
    EXPECT_EQ(namesOf(out), (std::vector<juce::String>{ "a", "c", "d", "e" }));
}

TEST(PresetCatalogue, NumbersInNamesSortByValue)
{
    TempFolder tmp;
    for (const auto* name : { "User 10.xml", "User 100.xml", "User 101.xml", "User 11.xml", "User 2.xml", "user 1.xml",
                              "Bank 10/b.xml", "Bank 9/a.xml", "Bank 9/Take 12.xml", "Bank 9/Take 3.xml" })
        write(tmp.folder.getChildFile(name));
    const PresetsDirOverride dir(tmp.folder.getFullPathName());

    const auto scan = PresetManager::buildScan(FakeFactoryTable::make({
        { "a_xml", "a.xml", FakeFactoryTable::document("Pad 10", "") },
        { "b_xml", "b.xml", FakeFactoryTable::document("Pad 9", "") },
        { "c_xml", "c.xml", FakeFactoryTable::document("Lead", "10 Leads") },
        { "d_xml", "d.xml", FakeFactoryTable::document("Bass", "9 Basses") },
    }));
    ASSERT_EQ(scan.root.children.size(), 2u);
    // Loose factory presets come before banks, and both groups order their numbers by value: 9
    // before 10.
    EXPECT_EQ(namesOf(scan.root.children[0].children),
              (std::vector<juce::String>{ "Pad 9", "Pad 10", "9 Basses", "10 Leads" }));
    const auto& user = scan.root.children[1];
    // "user 1" comes first because case is ignored before numbers are compared, and the files
    // precede the folders.
    EXPECT_EQ(namesOf(user.children), (std::vector<juce::String>{ "user 1", "User 2", "User 10", "User 11", "User 100",
                                                                  "User 101", "Bank 9", "Bank 10" }));
    // "a" sorts before "Take 3" as plain text; "Take 3" before "Take 12" by value.
    EXPECT_EQ(namesOf(childNamed(user, "Bank 9")->children), (std::vector<juce::String>{ "a", "Take 3", "Take 12" }));

    // Previous and next walk this list, so they follow the same order.
    std::vector<juce::String> leaves = namesOf(scan.leaves);
    EXPECT_EQ(leaves, (std::vector<juce::String>{ "Pad 9", "Pad 10", "Bass", "Lead", "user 1", "User 2", "User 10",
                                                  "User 11", "User 100", "User 101", "a", "Take 3", "Take 12", "b" }));
}
