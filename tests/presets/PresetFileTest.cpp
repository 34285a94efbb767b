/*
 * Tests the preset file format through PresetManager's static functions: wrapPreset builds the
 * document tree, savePreset writes exact bytes (header, CRLF line ends, indentation, attribute
 * wrapping), and parsePresetXml and parsePresetFile read documents back or return one sentence
 * naming what went wrong. Further tests cover creating folders on save, a failed write leaving the
 * earlier file whole, hostile or broken XML, special files, and how loadPreset chooses between a
 * user file and a factory resource. Each test builds its own temporary folder and states; none
 * depends on another's order. POSIX calls (rlimit, mkfifo, signal) tie the file to Unix-like
 * systems.
 */
#include "PresetTestSupport.h"
#include "base/PluginState.h"
#include "presets/PresetManager.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>

using namespace tormeldrizzek;
using tormeldrizzek::test::FakeFactoryTable;
using tormeldrizzek::test::TempFolder;

namespace
{
// The XML declaration followed by a blank line, with CRLF line ends, that every saved file starts
// with.
const char* const header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n";

// Only the root type and version 1, which saves as a single empty element.
juce::ValueTree smallState()
{
    juce::ValueTree state(stateRootType);
    state.setProperty(stateVersionPropertyId, 1, nullptr);
    return state;
}

// A state with a multi-line tuning text and a few parameters, as a real state carries.
juce::ValueTree richState()
{
    // A tuning child holds multi-line text to exercise attribute escaping, and two parameter
    // children hold double values.
    auto state = smallState();
    juce::ValueTree tuning(tuningStateId);
    tuning.setProperty(tuningSourceIdPropertyId, "scala", nullptr);
    tuning.setProperty(sclTextPropertyId, "! 12ed2.scl\n12 equal\n 12\n!\n100.0\n2/1\n", nullptr);
    state.appendChild(tuning, nullptr);
    // Brace deduction makes every pair a pair of const char* and double, so the structured binding
    // gets id and value directly.
    for (auto [id, value] : { std::pair{ "attack", 0.25 }, { "cutoff", 1200.0 } })
    {
        juce::ValueTree p(parameterStateId);
        p.setProperty(parameterIdPropertyId, id, nullptr);
        p.setProperty(parameterValuePropertyId, value, nullptr);
        state.appendChild(p, nullptr);
    }
    return state;
}

// Goes through MemoryBlock::toString, so the bytes are read as text; used where only a text search
// is needed.
std::string bytesOf(const juce::File& f)
{
    juce::MemoryBlock mb;
    f.loadFileAsData(mb);
    return mb.toString().toStdString();
}

std::string rawBytesOf(const juce::File& f)
{
    juce::MemoryBlock mb;
    f.loadFileAsData(mb);
    // Keeps every byte as stored, for exact byte comparisons.
    return std::string(static_cast<const char*>(mb.getData()), mb.getSize());
}
} // namespace

// The root carries exactly three properties, version as an int, then name, then bank, and one
// "state" child that holds a deep copy of the given state.
TEST(PresetFile, WrapBuildsTheDocumentTree)
{
    const auto state = richState();
    const auto preset = PresetManager::wrapPreset(state, "Pad", "3 Pads");
    EXPECT_EQ(preset.getType().toString(), "TormelDrizzekPreset");
    ASSERT_EQ(preset.getNumProperties(), 3);
    EXPECT_EQ(preset.getPropertyName(0).toString(), "version");
    EXPECT_TRUE(preset.getProperty("version").isInt());
    EXPECT_EQ((int) preset.getProperty("version"), presetFormatVersion);
    EXPECT_EQ(preset.getPropertyName(1).toString(), "name");
    EXPECT_EQ(preset.getPropertyName(2).toString(), "bank");
    ASSERT_EQ(preset.getNumChildren(), 1);
    const auto stateNode = preset.getChild(0);
    EXPECT_EQ(stateNode.getType().toString(), "state");
    ASSERT_EQ(stateNode.getNumChildren(), 1);
    EXPECT_TRUE(stateNode.getChild(0).isEquivalentTo(state));
    // A deep copy: later edits of the given tree do not reach the preset.
    EXPECT_NE(stateNode.getChild(0), state);
    // Changing the original's tuning child leaves the preset's copy at "scala".
    state.getChild(0).setProperty(tuningSourceIdPropertyId, "12ed2", nullptr);
    EXPECT_EQ(stateNode.getChild(0).getChild(0)[tuningSourceIdPropertyId].toString(), "scala");

    // An empty bank leaves the property out entirely.
    EXPECT_FALSE(PresetManager::wrapPreset(state, "Pad", {}).hasProperty("bank"));
}

// Exact bytes: header, two-space indentation per level, CRLF line ends and no bank attribute when
// the bank is empty. The error string starts as "stale" to show a success clears it.
TEST(PresetFile, SavedSmallPresetHasExactBytes)
{
    TempFolder tmp;
    const auto file = tmp.folder.getChildFile("Pad.xml");
    juce::String error = "stale";
    ASSERT_TRUE(PresetManager::savePreset(smallState(), "Pad", {}, file, error));
    EXPECT_TRUE(error.isEmpty());
    const std::string expected = std::string(header)
                                 + "<TormelDrizzekPreset version=\"1\" name=\"Pad\">\r\n"
                                   "  <state>\r\n"
                                   "    <TormelDrizzek version=\"1\"/>\r\n"
                                   "  </state>\r\n"
                                   "</TormelDrizzekPreset>\r\n";
    EXPECT_EQ(rawBytesOf(file), expected);
}

// Line feeds inside the scl attribute are written as &#10;; an XML reader turns literal line feeds
// in attribute values into spaces, so only references bring the text back intact.
TEST(PresetFile, LineFeedsInAttributesAreCharacterReferences)
{
    TempFolder tmp;
    auto state = smallState();
    juce::ValueTree tuning(tuningStateId);
    tuning.setProperty(sclTextPropertyId, "! a.scl\n1\n2/1\n", nullptr);
    state.appendChild(tuning, nullptr);
    const auto file = tmp.folder.getChildFile("T.xml");
    juce::String error;
    ASSERT_TRUE(PresetManager::savePreset(state, "T", "B", file, error));
    const std::string expected = std::string(header)
                                 + "<TormelDrizzekPreset version=\"1\" name=\"T\" bank=\"B\">\r\n"
                                   "  <state>\r\n"
                                   "    <TormelDrizzek version=\"1\">\r\n"
                                   "      <Tuning scl=\"! a.scl&#10;1&#10;2/1&#10;\"/>\r\n"
                                   "    </TormelDrizzek>\r\n"
                                   "  </state>\r\n"
                                   "</TormelDrizzekPreset>\r\n";
    EXPECT_EQ(rawBytesOf(file), expected);
}

TEST(PresetFile, LongNameMovesTheBankToAnIndentedLine)
{
    // ` version="1"` is 12 characters and ` name="..."` 8 plus the name, so the bank moves to a
    // new line once those two take more than 60, that is from a 41-character name on. The new
    // line is indented by the tag's length plus one (20), then the attribute starts with its
    // usual space.
    struct Case
    {
        int nameLength;
        bool wraps;
    };
    // Worked numbers: 12 + 8 + 40 = 60 stays on one line, 12 + 8 + 41 = 61 wraps, and 70 checks a
    // name far past the limit.
    for (const auto c : { Case{ 40, false }, Case{ 41, true }, Case{ 70, true } })
    {
        TempFolder tmp;
        const auto name = juce::String::repeatedString("n", c.nameLength);
        const auto file = tmp.folder.getChildFile("Long.xml");
        juce::String error;
        ASSERT_TRUE(PresetManager::savePreset(smallState(), name, "2 Bass", file, error));
        const std::string openTag = "<TormelDrizzekPreset version=\"1\" name=\"" + name.toStdString() + "\""
                                    + (c.wraps ? "\r\n" + std::string(20, ' ') : std::string())
                                    + " bank=\"2 Bass\">\r\n";
        // Compares only the opening tag, right after the header.
        EXPECT_EQ(rawBytesOf(file).substr(std::strlen(header), openTag.size()), openTag) << c.nameLength;
    }
}

// Save, parse and save again must give identical bytes, and the parsed name, bank, version and
// state must equal what was saved. The cases carry non-ASCII text, XML special characters, both
// quote kinds and a tab.
TEST(PresetFile, SaveReadSaveIsByteIdenticalAndRoundTrips)
{
    struct Case
    {
        juce::String name, bank;
    };
    const Case cases[] = {
        { "Pad", {} },
        { juce::String::fromUTF8("N\xc3\xa9"
                                 "bula \xe5\xa4\x9c \xf0\x9f\x8e\xb9"),
          juce::String::fromUTF8("\xc3\x84mbient & <Pads>") },
        { "Quote \"q\" 'a'", "tab\there" },
    };
    for (const auto& c : cases)
    {
        TempFolder tmp;
        const auto first = tmp.folder.getChildFile("first.xml");
        const auto second = tmp.folder.getChildFile("second.xml");
        juce::String error;
        ASSERT_TRUE(PresetManager::savePreset(richState(), c.name, c.bank, first, error)) << error;

        PresetInfo info;
        ASSERT_TRUE(PresetManager::parsePresetFile(first, info, error)) << error;
        EXPECT_EQ(info.name, c.name);
        EXPECT_EQ(info.bank, c.bank);
        EXPECT_EQ(info.version, 1);
        EXPECT_EQ(info.state.getType(), stateRootType);
        // Properties come back as text; compare the text forms of the trees.
        EXPECT_EQ(info.state.toXmlString(), richState().toXmlString());
        // Turns the saved bytes into text to search for the bank attribute, which is written only
        // when the bank is non-empty.
        const auto text = juce::String::fromUTF8(bytesOf(first).c_str());
        EXPECT_EQ(text.contains("bank=\""), c.bank.isNotEmpty());

        // Saves again from the parsed values alone, so any loss in reading or difference in
        // writing shows as a byte mismatch.
        ASSERT_TRUE(PresetManager::savePreset(info.state, info.name, info.bank, second, error)) << error;
        EXPECT_EQ(rawBytesOf(first), rawBytesOf(second));
    }
}

// One save creates the whole chain of three missing folders.
TEST(PresetFile, SaveCreatesTheMissingFolderChain)
{
    TempFolder tmp;
    const auto file = tmp.folder.getChildFile("a/b/c/Deep.xml");
    juce::String error;
    ASSERT_TRUE(PresetManager::savePreset(smallState(), "Deep", {}, file, error)) << error;
    EXPECT_TRUE(file.existsAsFile());
}

// A regular file in the way makes the folder beneath it impossible to create, and the sentence
// names the target's parent folder. The same error string is reused, so each failure must
// overwrite it.
TEST(PresetFile, SaveFailuresGiveTheirSentences)
{
    TempFolder tmp;
    const auto blocker = tmp.folder.getChildFile("blocker");
    ASSERT_TRUE(blocker.replaceWithText("not a folder"));

    juce::String error;
    const auto underFile = blocker.getChildFile("sub/P.xml");
    EXPECT_FALSE(PresetManager::savePreset(smallState(), "P", {}, underFile, error));
    EXPECT_EQ(error, "Could not create the folder " + underFile.getParentDirectory().getFullPathName() + ".");

    // A target that is a folder holding something cannot be replaced by a file.
    const auto folderTarget = tmp.folder.getChildFile("Taken.xml");
    ASSERT_TRUE(folderTarget.getChildFile("inside").createDirectory());
    EXPECT_FALSE(PresetManager::savePreset(smallState(), "P", {}, folderTarget, error));
    EXPECT_EQ(error, folderTarget.getFullPathName() + " could not be written.");
    // The failed save leaves the existing folder and its contents in place.
    EXPECT_TRUE(folderTarget.getChildFile("inside").isDirectory());
}

// A save that fails mid-write must leave the earlier file byte for byte as it was and leave no
// temporary file in the folder.
TEST(PresetFile, FailedWriteLeavesTheEarlierFileWhole)
{
    TempFolder tmp;
    const auto file = tmp.folder.getChildFile("Keep.xml");
    juce::String error;
    ASSERT_TRUE(PresetManager::savePreset(smallState(), "Keep", {}, file, error));
    const auto before = rawBytesOf(file);

    // A file-size limit makes the write of the new document stop short, as a full disk does.
    // The process limit applies to root too, unlike folder permissions.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // SIGXFSZ ends the process by default when a write passes the size limit; ignoring it makes
    // the write fail with an error instead.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // 64 bytes is less than the rich document needs, so its write stops short.
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool saved = PresetManager::savePreset(richState(), "Replacement", "B", file, error);
    // Limit and handler are restored before any assertion, so failure output and later tests run
    // unlimited.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(saved);
    EXPECT_EQ(error, file.getFullPathName() + " could not be written.");
    EXPECT_EQ(rawBytesOf(file), before);
    // The temporary file is gone too.
    EXPECT_EQ(tmp.folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 1);
}

// Each refusal starts with the fallback name and a fixed suffix; for XML syntax errors the
// parser's reason follows the colon. Accepted cases show that tag names match in any case, that
// only the first child of the first state element is read, and that a state element may follow
// other children.
TEST(PresetFile, BadTextGivesItsSentence)
{
    const std::string state = "<TormelDrizzek version=\"1\"/>";
    // 200000 unclosed <x> tags, 600000 characters, far deeper than the 32-level limit.
    std::string deep;
    for (int i = 0; i < 200000; ++i)
        deep += "<x>";
    struct Case
    {
        const char* label;
        std::string text;
        std::string suffix; // after the fallback name; empty: accepted
    };
    const Case cases[] = {
        // The reader gives no reason of its own for text that is no element at all.
        { "not xml", "this is not xml", " is not valid XML: it holds no XML element." },
        { "unclosed", "<TormelDrizzekPreset><state>", " is not valid XML: " },
        { "malformed header", "<?xml version=\"1.0\" <TormelDrizzekPreset/>", " is not valid XML: " },
        { "empty", "", " is not valid XML: " },
        { "binary", std::string("\x8b\x1f\x07\xfe\x01 \x90\x7f", 8), " is not valid XML: " },
        { "other root", "<OtherPreset><state>" + state + "</state></OtherPreset>", " is not a Tormel Drizzek preset." },
        { "no state", "<TormelDrizzekPreset name=\"x\"/>", " has no state to load." },
        { "state without child", "<TormelDrizzekPreset><state/></TormelDrizzekPreset>", " has no state to load." },
        { "state of white space", "<TormelDrizzekPreset><state>  \n </state></TormelDrizzekPreset>",
          " has no state to load." },
        { "text first", "<TormelDrizzekPreset><state>words" + state + "</state></TormelDrizzekPreset>",
          " has a state that could not be read." },
        { "other plugin", "<TormelDrizzekPreset><state><OtherSynth/></state></TormelDrizzekPreset>",
          " has a state from another plugin." },
        { "type case differs", "<TormelDrizzekPreset><state><tormeldrizzek/></state></TormelDrizzekPreset>",
          " has a state from another plugin." },
        { "tags in other case", "<tormeldrizzekPRESET version=\"1\"><STATE>" + state + "</STATE></tormeldrizzekPRESET>",
          "" },
        { "second tree ignored", "<TormelDrizzekPreset><state>" + state + "<Other/></state></TormelDrizzekPreset>",
          "" },
        { "state after other child",
          "<TormelDrizzekPreset><misc/><state>" + state + "</state><state><X/></state></TormelDrizzekPreset>", "" },
        // The recursive reader would overflow the stack on these; they are refused before it reads.
        { "deep nesting", "<TormelDrizzekPreset><state>" + state + deep + "</state></TormelDrizzekPreset>",
          " is not valid XML: its elements nest more than 32 levels deep." },
        { "a document type", "<!DOCTYPE p [<!ENTITY e \"&e;\">]><TormelDrizzekPreset>&e;</TormelDrizzekPreset>",
          " is not valid XML: it declares a document type, which this plugin does not read." },
    };
    for (const auto& c : cases)
    {
        PresetInfo info;
        // Starts as "stale" so the accepted cases show that success empties it.
        juce::String error = "stale";
        // c_str plus fromUTF8 hands the parser exactly the case's text; the empty case gives an
        // empty string.
        const bool ok = PresetManager::parsePresetXml(juce::String::fromUTF8(c.text.c_str()), "Fallback", info, error);
        if (c.suffix.empty())
        {
            EXPECT_TRUE(ok) << c.label << ": " << error;
            EXPECT_TRUE(error.isEmpty()) << c.label;
            EXPECT_EQ(info.state.getType(), stateRootType) << c.label;
        }
        else
        {
            EXPECT_FALSE(ok) << c.label;
            EXPECT_TRUE(error.startsWith("Fallback" + juce::String(c.suffix))) << c.label << ": " << error;
            // The sentence says why, never ending at its colon.
            EXPECT_FALSE(error.trimEnd().endsWith(":")) << c.label << ": " << error;
            // Fixed sentences must match whole; XML syntax errors are checked only for the prefix
            // and for text after the colon.
            if (c.suffix != " is not valid XML: ")
            {
                EXPECT_EQ(error, "Fallback" + juce::String(c.suffix)) << c.label;
            }
            else // the message line says why
            {
                EXPECT_GT(error.length(), juce::String("Fallback" + c.suffix).length()) << c.label;
            }
        }
    }
}

// Missing or non-numeric version reads as 0, and "7x" gives its leading 7; a missing name takes
// the fallback but an empty one stays empty; a missing bank reads as empty, replacing the stale
// value; unknown attributes are ignored.
TEST(PresetFile, AttributesReadWithTheirDefaults)
{
    const juce::String tree = "<state><TormelDrizzek/></state>";
    struct Case
    {
        juce::String rootAttributes;
        int version;
        juce::String name, bank;
    };
    const Case cases[] = {
        { "version=\"1\" name=\"Inside\" bank=\"B\"", 1, "Inside", "B" },
        { "", 0, "Fallback", "" },                 // no name: the fallback; no version: 0
        { "version=\"7x\" name=\"\"", 7, "", "" }, // leading digits; an empty name stays empty
        { "version=\"abc\"", 0, "Fallback", "" },
        { "version=\"2\" extra=\"yes\"", 2, "Fallback", "" },
    };
    for (const auto& c : cases)
    {
        PresetInfo info;
        // A stale bank shows that a missing bank attribute overwrites it with empty text.
        info.bank = "stale";
        juce::String error;
        ASSERT_TRUE(PresetManager::parsePresetXml("<TormelDrizzekPreset " + c.rootAttributes + ">" + tree
                                                      + "</TormelDrizzekPreset>",
                                                  "Fallback", info, error))
            << error;
        EXPECT_EQ(info.version, c.version) << c.rootAttributes;
        EXPECT_EQ(info.name, c.name) << c.rootAttributes;
        EXPECT_EQ(info.bank, c.bank) << c.rootAttributes;
    }
}

// parsePresetFile names the preset by its file name without extension, even when the document
// carries its own name attribute.
TEST(PresetFile, MessagesNameThePresetByItsFallbackName)
{
    TempFolder tmp;
    const auto file = tmp.folder.getChildFile("On Disk.xml");
    ASSERT_TRUE(
        file.replaceWithText("<TormelDrizzekPreset name=\"Inside\"><state><Other/></state></TormelDrizzekPreset>"));
    PresetInfo info;
    juce::String error;
    EXPECT_FALSE(PresetManager::parsePresetFile(file, info, error));
    EXPECT_EQ(error, "On Disk has a state from another plugin.");
}

// A missing path and a folder are both "could not be found" with the full path, while an empty
// file is "could not be read" with only its file name.
TEST(PresetFile, FileProblemsGiveTheirSentences)
{
    TempFolder tmp;
    PresetInfo info;
    juce::String error;

    const auto missing = tmp.folder.getChildFile("Missing.xml");
    EXPECT_FALSE(PresetManager::parsePresetFile(missing, info, error));
    EXPECT_EQ(error, missing.getFullPathName() + " could not be found.");

    EXPECT_FALSE(PresetManager::parsePresetFile(tmp.folder, info, error));
    EXPECT_EQ(error, tmp.folder.getFullPathName() + " could not be found.");

    const auto empty = tmp.folder.getChildFile("Empty.xml");
    ASSERT_TRUE(empty.create());
    EXPECT_FALSE(PresetManager::parsePresetFile(empty, info, error));
    EXPECT_EQ(error, "Empty.xml could not be read.");
}

TEST(PresetFile, UtfSixteenFileWithByteOrderMarkReads)
{
    TempFolder tmp;
    const auto file = tmp.folder.getChildFile("Wide.xml");
    const auto text = juce::String(
        "<TormelDrizzekPreset version=\"1\" name=\"Wide\"><state><TormelDrizzek/></state></TormelDrizzekPreset>");
    // The two true flags make juce::File write UTF-16 with a byte-order mark, which the reader
    // still accepts.
    ASSERT_TRUE(file.replaceWithText(text, true, true));
    PresetInfo info;
    juce::String error;
    ASSERT_TRUE(PresetManager::parsePresetFile(file, info, error)) << error;
    EXPECT_EQ(info.name, "Wide");
}

// The FIFO and a symbolic link to /dev/zero are both refused at once with "could not be read" and
// the file's own name, the link's name in the device case.
TEST(PresetFile, SpecialFilesAreRefusedWithoutWaiting)
{
    // Opening a FIFO for reading waits for a writer, and a device may never end; neither may
    // hold the message thread. The reads run right here: one that waited would hang the test
    // until the test runner's time limit, which fails it on a machine of any speed.
    TempFolder tmp;
    const auto fifo = tmp.folder.getChildFile("Pipe.xml");
    // Mode 0600 keeps the FIFO readable and writable by the owner only.
    ASSERT_EQ(::mkfifo(fifo.getFullPathName().toRawUTF8(), 0600), 0);
    const auto device = tmp.folder.getChildFile("Zero.xml");
    // The link, named like a preset, points at the device; false means an existing file there is
    // not overwritten.
    ASSERT_TRUE(juce::File("/dev/zero").createSymbolicLink(device, false));

    for (const auto& file : { fifo, device })
    {
        PresetInfo info;
        juce::String error;
        const bool ok = PresetManager::parsePresetFile(file, info, error);
        EXPECT_FALSE(ok);
        EXPECT_EQ(error, file.getFileName() + " could not be read.");
    }
}

// Factory entries are read from the table by resource id; a user entry is read from its file.
TEST(PresetFile, LoadReadsUserFilesAndFactoryResources)
{
    TempFolder tmp;
    const auto table = FakeFactoryTable::make({
        { "Warm_xml", "Warm.xml", FakeFactoryTable::document("Warm", "3 Pad") },
        { "Hollow_xml", "Hollow.xml", "" },
    });
    // loadPreset is called on a const manager.
    const PresetManager manager(table);
    PresetInfo info;
    juce::String error;

    PresetManager::Entry factory;
    factory.kind = PresetManager::Kind::factory;
    factory.name = "Warm";
    factory.resource = "Warm_xml";
    ASSERT_TRUE(manager.loadPreset(factory, info, error)) << error;
    EXPECT_EQ(info.name, "Warm");
    EXPECT_EQ(info.bank, "3 Pad");
    EXPECT_EQ(info.state["marker"].toString(), "Warm");

    // Hollow_xml exists but is empty, Warm.xml is the table's file name rather than its id, and
    // the empty id matches nothing; all three fail with the entry's displayed name in the
    // sentence.
    for (const auto* resource : { "Hollow_xml", "Warm.xml", "" })
    {
        factory.name = "Shown";
        factory.resource = resource;
        EXPECT_FALSE(manager.loadPreset(factory, info, error));
        EXPECT_EQ(error, "Shown could not be read from the plugin's own data.") << resource;
    }

    const auto file = tmp.folder.getChildFile("Mine.xml");
    ASSERT_TRUE(PresetManager::savePreset(smallState(), "Mine", {}, file, error));
    PresetManager::Entry user;
    user.kind = PresetManager::Kind::user;
    user.name = "Mine";
    user.file = file;
    ASSERT_TRUE(manager.loadPreset(user, info, error)) << error;
    EXPECT_EQ(info.name, "Mine");
    EXPECT_TRUE(info.bank.isEmpty());

    // A user entry is read from its file only, even when a resource is named too.
    user.resource = "Warm_xml";
    user.file = tmp.folder.getChildFile("Gone.xml");
    EXPECT_FALSE(manager.loadPreset(user, info, error));
    EXPECT_EQ(error, user.file.getFullPathName() + " could not be found.");
}
