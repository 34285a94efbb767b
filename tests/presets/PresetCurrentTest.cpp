/*
 * Tests how PresetManager tracks the current preset: an entry's identity (its kind plus its user
 * file or factory resource), the CurrentPreset node written from it and read back, how that
 * identity is resolved against the latest scanned list, and how a startup preset is picked,
 * falling back to Init. The helpers build entries and identity nodes, and the Catalogue fixture
 * supplies a temporary presets folder plus a fake factory table. Tests drive setCurrent, rescan,
 * restoreCurrentPreset and setCurrentToStartupPreset in set orders and check what capture, index
 * and lookup report afterwards. The last test captures on a second thread while the main thread
 * keeps changing the current preset.
 */
#include "PresetTestSupport.h"
#include "base/PluginState.h"
#include "presets/PresetManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace tormeldrizzek;
using tormeldrizzek::test::FakeFactoryTable;
using tormeldrizzek::test::PresetsDirOverride;
using tormeldrizzek::test::TempFolder;
using Entry = PresetManager::Entry;
using Kind = PresetManager::Kind;

namespace
{
// Builds a factory-kind entry with only name, bank and resource set and the file left default, so
// cases can show which fields identity ignores.
Entry factoryEntry(const juce::String& name, const juce::String& resource, const juce::String& bank = {})
{
    Entry e;
    e.kind = Kind::factory;
    e.name = name;
    e.bank = bank;
    e.resource = resource;
    return e;
}

// Builds a user-kind entry with name and file only; resource and bank stay empty.
Entry userEntry(const juce::String& name, const juce::File& file)
{
    Entry e;
    e.kind = Kind::user;
    e.name = name;
    e.file = file;
    return e;
}

// Each property is added only when its text is non-empty, so an empty argument models an absent
// property rather than an empty one; the "no kind" and "relative path" cases depend on this.
juce::ValueTree identity(const juce::String& kind, const juce::String& file, const juce::String& resource)
{
    juce::ValueTree node(currentPresetStateId);
    if (kind.isNotEmpty())
        node.setProperty("kind", kind, nullptr);
    if (file.isNotEmpty())
        node.setProperty("file", file, nullptr);
    if (resource.isNotEmpty())
        node.setProperty("resource", resource, nullptr);
    return node;
}

juce::ValueTree factoryIdentity(const juce::String& resource)
{
    return identity("factory", {}, resource);
}
juce::ValueTree userIdentity(const juce::File& file)
{
    // Uses the absolute path, the same form captureCurrentPreset writes for a user entry.
    return identity("user", file.getFullPathName(), {});
}

// Saves a minimal state whose only property is "marker", so a later load can be told apart by that
// value; the preset name is the file name without its extension. A failed save is reported through
// EXPECT_TRUE and the file is returned either way.
juce::File writeUserPreset(const juce::File& file, const juce::String& marker)
{
    juce::ValueTree state(stateRootType);
    state.setProperty("marker", marker, nullptr);
    juce::String error;
    EXPECT_TRUE(PresetManager::savePreset(state, file.getFileNameWithoutExtension(), {}, file, error)) << error;
    return file;
}

// A catalogue with "Init", one banked factory preset and the user folder of the fixture.
struct Catalogue
{
    // Members initialise in declaration order: tmp first, so the folder exists when the override
    // and the presets path are built from it, and the manager last, once the override is in place.
    // The table holds Warm (banked "3 Pad") and an unbanked Init.
    Catalogue()
        : dir(tmp.folder.getChildFile("Presets").getFullPathName()),
          presets(tmp.folder.getChildFile("Presets")),
          manager(FakeFactoryTable::make({
              { "Warm_xml", "Warm.xml", FakeFactoryTable::document("Warm", "3 Pad") },
              { "Init_xml", "Init.xml", FakeFactoryTable::document("Init", "") },
          }))
    {
    }

    TempFolder tmp;
    PresetsDirOverride dir;
    juce::File presets;
    // The list is only filled by a scan; tests call rescan or a method that scans, as the startup
    // test's count of 2 shows.
    PresetManager manager;
};
} // namespace

// samePreset compares the kind, then the file for user entries or the resource for factory
// entries; names, banks and the field the kind does not use never count.
TEST(PresetCurrent, IdentityIsSideAndFileOrResource)
{
    // Same file name in two folders, so only the folder tells them apart.
    const juce::File a("/presets/a/Lead.xml"), b("/presets/b/Lead.xml");
    struct Case
    {
        const char* label;
        Entry x, y;
        bool same;
    };
    const Case cases[] = {
        { "same user file, other names", userEntry("Lead", a), userEntry("Other", a), true },
        { "same file name, other folders", userEntry("Lead", a), userEntry("Lead", b), false },
        { "same resource, other name and bank", factoryEntry("Warm", "Warm_xml", "3 Pad"),
          factoryEntry("W", "Warm_xml"), true },
        { "other resource, same name", factoryEntry("Warm", "Warm_xml"), factoryEntry("Warm", "Warm2_xml"), false },
        { "factory and user of one name", factoryEntry("Lead", "Lead_xml"), userEntry("Lead", a), false },
        { "user entries ignore resources",
          [&] {
              // A resource on a user entry, to show it takes no part in the comparison.
              auto e = userEntry("L", a);
              e.resource = "x";
              return e;
          }(),
          userEntry("L", a), true },
        { "factory entries ignore files",
          [&] {
              auto e = factoryEntry("W", "Warm_xml");
              e.file = a;
              return e;
          }(),
          factoryEntry("W", "Warm_xml"), true },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(PresetManager::samePreset(c.x, c.y), c.same) << c.label;
        // Swapped arguments check that the comparison is symmetric for every case.
        EXPECT_EQ(PresetManager::samePreset(c.y, c.x), c.same) << c.label;
    }
}

// With nothing current the capture is an invalid tree; a factory node holds kind and resource
// only, a user node kind and file only.
TEST(PresetCurrent, CaptureWritesTheCurrentPresetNode)
{
    // An empty table: setCurrent still takes the given entry, so the captured node is built from
    // it and not from a catalogue lookup.
    PresetManager manager(FakeFactoryTable::make({}));
    EXPECT_FALSE(manager.captureCurrentPreset().isValid());

    manager.setCurrent(factoryEntry("Init", "Init_xml"));
    auto node = manager.captureCurrentPreset();
    // Single-line output without a header lets the exact text, attribute order included, be
    // compared.
    EXPECT_EQ(node.createXml()->toString(juce::XmlElement::TextFormat().singleLine().withoutHeader()),
              "<CurrentPreset kind=\"factory\" resource=\"Init_xml\"/>");

    const juce::File file("/home/someone/presets/My Lead.xml");
    manager.setCurrent(userEntry("My Lead", file));
    node = manager.captureCurrentPreset();
    EXPECT_EQ(node.createXml()->toString(juce::XmlElement::TextFormat().singleLine().withoutHeader()),
              "<CurrentPreset kind=\"user\" file=\"" + file.getFullPathName() + "\"/>");

    manager.clearCurrent();
    EXPECT_FALSE(manager.captureCurrentPreset().isValid());
}

// identityToProbe returns false for an invalid node or one whose type differs, even only in case.
// Any kind other than exactly "user" reads as factory, and file and resource are both read
// whatever the kind.
TEST(PresetCurrent, NodesReadIntoProbes)
{
    struct Case
    {
        const char* label;
        juce::ValueTree node;
        bool read;
        Kind kind;
        juce::String file, resource;
    };
    const Case cases[] = {
        { "invalid", {}, false, Kind::factory, {}, {} },
        { "other type",
          juce::ValueTree("currentPreset").setProperty("kind", "user", nullptr),
          false,
          Kind::factory,
          {},
          {} },
        { "user", identity("user", "/p/A.xml", {}), true, Kind::user, "/p/A.xml", {} },
        { "factory", identity("factory", {}, "Init_xml"), true, Kind::factory, {}, "Init_xml" },
        { "capital User reads as factory", identity("User", "/p/A.xml", "Init_xml"), true, Kind::factory, "/p/A.xml",
          "Init_xml" },
        { "no kind", identity({}, {}, "Boom_xml"), true, Kind::factory, {}, "Boom_xml" },
        { "relative path gives no file", identity("user", "rel/A.xml", {}), true, Kind::user, {}, {} },
    };
    for (const auto& c : cases)
    {
        // The probe starts full of stale values, a child copy of itself included, so each case
        // shows that every field is reset and not merely overwritten.
        Entry probe = userEntry("stale", juce::File("/stale.xml"));
        probe.bank = "stale";
        probe.children.push_back(probe);
        EXPECT_EQ(PresetManager::identityToProbe(c.node, probe), c.read) << c.label;
        EXPECT_EQ(probe.kind, c.kind) << c.label;
        // An empty expected path means a default-constructed File.
        EXPECT_EQ(probe.file, c.file.isEmpty() ? juce::File() : juce::File(c.file)) << c.label;
        EXPECT_EQ(probe.resource, c.resource) << c.label;
        EXPECT_TRUE(probe.name.isEmpty() && probe.bank.isEmpty() && probe.children.empty()) << c.label;
    }

    // "User" with a capital reads as factory and so matches through its resource only.
    const auto node = identity("User", "/p/A.xml", "Init_xml");
    // matchesIdentity follows the same reading: the capital "User" node matches the factory entry
    // by resource, not the user entry by file, and an invalid node matches nothing.
    EXPECT_TRUE(PresetManager::matchesIdentity(factoryEntry("Init", "Init_xml"), node));
    EXPECT_FALSE(PresetManager::matchesIdentity(userEntry("A", juce::File("/p/A.xml")), node));
    EXPECT_FALSE(PresetManager::matchesIdentity(factoryEntry("Init", "Init_xml"), {}));
}

// After setCurrent, index and lookup return the list's own entry (its name and bank), not the
// stored copy; the index is -1 until something is set.
TEST(PresetCurrent, CurrentPresetIsFoundInTheLatestList)
{
    Catalogue c;
    const auto lead = writeUserPreset(c.presets.getChildFile("Lead.xml"), "lead");
    // Lead was written after construction, so a rescan is needed for the list to hold it.
    c.manager.rescan();
    // Order Init, Warm, Lead, giving indexes 0, 1 and 2 below.
    ASSERT_EQ(c.manager.getNumPresets(), 3); // Init, Warm, Lead

    EXPECT_EQ(c.manager.getCurrentIndex(), -1);
    EXPECT_FALSE(c.manager.getCurrentPreset().has_value());
    EXPECT_FALSE(c.manager.isCurrentUserPresetSelected());

    // A remembered copy with an old name: the list's entry is what comes back.
    auto stale = factoryEntry("Old Name", "Warm_xml");
    // Children on the stored copy must not leak into what getCurrentPreset returns.
    stale.children.push_back(factoryEntry("child", "x"));
    c.manager.setCurrent(stale);
    EXPECT_EQ(c.manager.getCurrentIndex(), 1);
    ASSERT_TRUE(c.manager.getCurrentPreset().has_value());
    EXPECT_EQ(c.manager.getCurrentPreset()->name, "Warm");
    EXPECT_EQ(c.manager.getCurrentPreset()->bank, "3 Pad");
    // isCurrent goes by identity, so any name with resource Warm_xml counts.
    EXPECT_TRUE(c.manager.isCurrent(factoryEntry("anything", "Warm_xml")));
    EXPECT_FALSE(c.manager.isCurrent(factoryEntry("Warm", "Init_xml")));
    // A factory preset is not a selected user preset, even while current.
    EXPECT_FALSE(c.manager.isCurrentUserPresetSelected());

    c.manager.setCurrent(userEntry("Lead", lead));
    EXPECT_EQ(c.manager.getCurrentIndex(), 2);
    EXPECT_TRUE(c.manager.isCurrentUserPresetSelected());

    // A rescan keeps the current preset, even when its file is gone from the list.
    ASSERT_TRUE(lead.deleteFile());
    c.manager.rescan();
    EXPECT_TRUE(c.manager.isCurrent(userEntry("Lead", lead)));
    EXPECT_EQ(c.manager.getCurrentIndex(), -1);
    EXPECT_FALSE(c.manager.getCurrentPreset().has_value());
    EXPECT_EQ(c.manager.captureCurrentPreset()["file"].toString(), lead.getFullPathName());

    c.manager.clearCurrent();
    EXPECT_FALSE(c.manager.isCurrent(userEntry("Lead", lead)));
}

// restoreCurrentPreset makes the matching catalogue entry current; if nothing matches, the current
// preset is cleared rather than kept. Each case first sets Init, so a case that left it in place
// would show.
TEST(PresetCurrent, RestoreMarksTheNamedCatalogueEntry)
{
    Catalogue c;
    const auto lead = writeUserPreset(c.presets.getChildFile("Lead.xml"), "lead");
    // Renamed.xml does not exist during the case loop, so its identity names no catalogue entry.
    const auto moved = c.presets.getChildFile("Renamed.xml");

    struct Case
    {
        const char* label;
        juce::ValueTree node;
        std::optional<juce::String> current; // the current preset's name afterwards
    };
    const Case cases[] = {
        { "factory", factoryIdentity("Warm_xml"), "Warm" },
        { "user", userIdentity(lead), "Lead" },
        { "no node", {}, std::nullopt },
        { "not a CurrentPreset node",
          juce::ValueTree("Other").setProperty("kind", "factory", nullptr).setProperty("resource", "Warm_xml", nullptr),
          std::nullopt },
        { "unknown resource", factoryIdentity("Gone_xml"), std::nullopt },
        { "file not in the catalogue", userIdentity(moved), std::nullopt },
    };
    // No rescan is called in this test, yet the user case finds Lead, which was written after
    // construction.
    for (const auto& k : cases)
    {
        c.manager.setCurrent(factoryEntry("Init", "Init_xml"));
        c.manager.restoreCurrentPreset(k.node);
        const auto current = c.manager.getCurrentPreset();
        EXPECT_EQ(current.has_value(), k.current.has_value()) << k.label;
        EXPECT_EQ(c.manager.captureCurrentPreset().isValid(), k.current.has_value()) << k.label;
        if (current && k.current)
        {
            EXPECT_EQ(current->name, *k.current) << k.label;
        }
    }

    // After a rename on disk the old identity matches nothing.
    ASSERT_TRUE(lead.moveFileTo(moved));
    c.manager.restoreCurrentPreset(userIdentity(lead));
    EXPECT_FALSE(c.manager.captureCurrentPreset().isValid());
}

// The outside file is a sibling of the Presets folder, not inside it.
TEST(PresetCurrent, IdentitiesAreMatchedNeverOpened)
{
    // A valid preset outside the presets folder, named by a project or the settings, is not
    // read: only catalogue entries are.
    Catalogue c;
    const auto outside = writeUserPreset(c.tmp.folder.getChildFile("Outside.xml"), "outside");

    c.manager.restoreCurrentPreset(userIdentity(outside));
    EXPECT_FALSE(c.manager.captureCurrentPreset().isValid());

    // Startup falls back to Init without loading it, as for any identity with no catalogue match.
    const auto startup = c.manager.setCurrentToStartupPreset(userIdentity(outside));
    ASSERT_TRUE(startup.has_value());
    EXPECT_EQ(startup->entry.resource, "Init_xml");
    EXPECT_FALSE(startup->stateLoaded);
}

// An empty setting picks the catalogue's Init, loads nothing, writes nothing to stderr and scans
// the list on the way.
TEST(PresetCurrent, StartupWithoutSettingMarksInitWithoutLoadingIt)
{
    Catalogue c;
    // gtest's internal capture collects stderr so the test can require it to stay empty.
    testing::internal::CaptureStderr();
    const auto startup = c.manager.setCurrentToStartupPreset({});
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    ASSERT_TRUE(startup.has_value());
    EXPECT_EQ(startup->entry.name, "Init");
    EXPECT_EQ(startup->entry.resource, "Init_xml");
    EXPECT_FALSE(startup->stateLoaded);
    EXPECT_FALSE(startup->info.state.isValid());
    EXPECT_TRUE(startup->info.name.isEmpty());
    EXPECT_EQ(c.manager.getCurrentPreset()->resource, "Init_xml");
    EXPECT_EQ(c.manager.getNumPresets(), 2); // the startup choice scanned

    // setCurrentToInit after a clear puts Init at index 0, the first entry of the scanned list.
    c.manager.clearCurrent();
    c.manager.setCurrentToInit();
    EXPECT_EQ(c.manager.getCurrentIndex(), 0);
}

// A named identity is loaded: the state has the root type and the file's marker. The fake factory
// documents carry their own name as marker, and the user file sits in a subfolder, which the
// catalogue still finds.
TEST(PresetCurrent, StartupLoadsTheNamedPreset)
{
    Catalogue c;
    const auto lead = writeUserPreset(c.presets.getChildFile("sub/Lead.xml"), "lead");
    struct Case
    {
        const char* label;
        juce::ValueTree node;
        juce::String name, marker;
    };
    const Case cases[] = {
        { "factory Init", factoryIdentity("Init_xml"), "Init", "Init" },
        { "banked factory", factoryIdentity("Warm_xml"), "Warm", "Warm" },
        { "user", userIdentity(lead), "Lead", "lead" },
    };
    for (const auto& k : cases)
    {
        // Cleared first, so the previous case's current preset cannot satisfy the checks.
        c.manager.clearCurrent();
        const auto startup = c.manager.setCurrentToStartupPreset(k.node);
        ASSERT_TRUE(startup.has_value()) << k.label;
        EXPECT_TRUE(startup->stateLoaded) << k.label;
        EXPECT_EQ(startup->entry.name, k.name) << k.label;
        EXPECT_EQ(startup->info.state.getType(), stateRootType) << k.label;
        EXPECT_EQ(startup->info.state["marker"].toString(), k.marker) << k.label;
        EXPECT_TRUE(c.manager.isCurrent(startup->entry)) << k.label;
    }
}

// A user preset that fails to parse gives one stderr line ending in "\r\n" that carries the
// parser's own error, and Init takes its place unloaded. A missing file falls back with no message
// at all.
TEST(PresetCurrent, BrokenStartupPresetIsLoggedAndInitTakesItsPlace)
{
    Catalogue c;
    const auto broken = c.presets.getChildFile("Broken.xml");
    ASSERT_TRUE(broken.getParentDirectory().createDirectory());
    // An unclosed document, the same text as the "unclosed" case of the file tests.
    ASSERT_TRUE(broken.replaceWithText("<TormelDrizzekPreset><state>"));
    PresetInfo info;
    juce::String loadError;
    // Parsing the file directly gives the exact error text the log line must contain.
    ASSERT_FALSE(PresetManager::parsePresetFile(broken, info, loadError));

    testing::internal::CaptureStderr();
    const auto startup = c.manager.setCurrentToStartupPreset(userIdentity(broken));
    const auto log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log, "Tormel Drizzek: startup preset Broken could not be loaded: " + loadError.toStdString() + "\r\n");
    EXPECT_NE(log.find(" is not valid XML: "), std::string::npos);

    ASSERT_TRUE(startup.has_value());
    EXPECT_EQ(startup->entry.resource, "Init_xml");
    EXPECT_FALSE(startup->stateLoaded);
    EXPECT_FALSE(startup->info.state.isValid());
    EXPECT_TRUE(c.manager.isCurrent(startup->entry));

    // A default that names nothing in the catalogue falls back without a message.
    testing::internal::CaptureStderr();
    const auto missing = c.manager.setCurrentToStartupPreset(userIdentity(c.presets.getChildFile("Gone.xml")));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_TRUE(missing.has_value());
    EXPECT_EQ(missing->entry.resource, "Init_xml");
}

// Init must be an unbanked factory preset named exactly "Init"; one entry here is banked and the
// other differs in case, so startup returns nothing. There is no Presets subfolder: the override
// points at the empty temp folder.
TEST(PresetCurrent, StartupWithoutInitLeavesNothingCurrent)
{
    TempFolder tmp;
    const PresetsDirOverride dir(tmp.folder.getFullPathName());
    PresetManager manager(FakeFactoryTable::make({
        { "Init_xml", "Init.xml", FakeFactoryTable::document("Init", "Banked") }, // not the loose "Init"
        { "Init2_xml", "Init2.xml", FakeFactoryTable::document("init", "") },     // name differs in case
    }));
    // Set beforehand, so the invalid capture shows the startup call cleared it.
    manager.setCurrent(factoryEntry("Init", "Init_xml"));
    EXPECT_FALSE(manager.setCurrentToStartupPreset({}).has_value());
    EXPECT_FALSE(manager.captureCurrentPreset().isValid());
}

// A capture must never mix two identities: only a user node with the Lead file and no resource, or
// a factory node with Warm_xml and no file, counts as whole. Invalid captures, seen while cleared,
// are skipped.
TEST(PresetCurrent, CaptureOnAnotherThreadSeesWholeIdentities)
{
    // The host may save (and so capture) while the message thread changes the current preset.
    Catalogue c;
    const auto lead = writeUserPreset(c.presets.getChildFile("Lead.xml"), "lead");
    std::atomic<bool> stop{ false };
    std::atomic<int> torn{ 0 };
    std::thread host([&] {
        while (!stop.load())
        {
            const auto node = c.manager.captureCurrentPreset();
            if (!node.isValid())
                continue;
            const auto kind = node["kind"].toString();
            const bool whole =
                (kind == "user" && node["file"].toString() == lead.getFullPathName() && !node.hasProperty("resource"))
                || (kind == "factory" && node["resource"].toString() == "Warm_xml" && !node.hasProperty("file"));
            // Counts every capture that is neither whole form.
            torn += whole ? 0 : 1;
        }
    });
    // Even turns set Lead and odd turns Warm; every 50th turn rescans and every 7th clears, so the
    // reader also meets rescans and empty moments.
    for (int i = 0; i < 300; ++i)
    {
        c.manager.setCurrent(i % 2 == 0 ? userEntry("Lead", lead) : factoryEntry("Warm", "Warm_xml"));
        if (i % 50 == 0)
            c.manager.rescan();
        if (i % 7 == 0)
            c.manager.clearCurrent();
    }
    // Stopped only after all 300 changes, then joined before the count is read.
    stop = true;
    host.join();
    EXPECT_EQ(torn.load(), 0);
}
