/*
 * Checks the three generated resource tables for fonts, icons and factory presets: the names in
 * table order, the original file names matched to them, the bytes each lookup returns, and how
 * lookups answer names they do not hold. Each test walks a table's name list, feeds the names back
 * through getNamedResource and getNamedResourceOriginalFilename, and ends with the shared
 * unknown-name check on that table's lookup.
 */
#include <BinaryData.h>
#include <FactoryPresetsData.h>
#include <IconData.h>

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// Takes any lookup of the (name, int& size) shape. size is set to 123 first, so a lookup that
// leaves it untouched fails: both null and an unknown name must give a null pointer and a size of
// 0.
template <typename Lookup>
void expectUnknownNamesGiveNothing(Lookup lookup)
{
    int size = 123;
    EXPECT_EQ(lookup(nullptr, size), nullptr);
    EXPECT_EQ(size, 0);
    size = 123;
    EXPECT_EQ(lookup("no_such_resource", size), nullptr);
    EXPECT_EQ(size, 0);
}
} // namespace

TEST(ResourceTables, FontsInTableOrder)
{
    ASSERT_EQ(BinaryData::namedResourceListSize, 2);
    EXPECT_STREQ(BinaryData::namedResourceList[0], "OxaniumRegular_ttf");
    EXPECT_STREQ(BinaryData::namedResourceList[1], "JostBold_ttf");
    EXPECT_STREQ(BinaryData::getNamedResourceOriginalFilename("JostBold_ttf"), "Jost-Bold.ttf");
    int size = 0;
    const char* data = BinaryData::getNamedResource("OxaniumRegular_ttf", size);
    ASSERT_NE(data, nullptr);
    EXPECT_GT(size, 1000);
    EXPECT_EQ(std::memcmp(data, "\0\1\0\0", 4), 0); // a TrueType font
    expectUnknownNamesGiveNothing(BinaryData::getNamedResource);
}

TEST(ResourceTables, IconsInTableOrder)
{
    // Resource name and original file name, in table order; they can differ beyond the extension,
    // as lockclosed_svg for lock-closed.svg.
    const char* expected[][2] = {
        { "TormelDrizzek_svg", "TormelDrizzek.svg" },
        { "content_copy_svg", "content_copy.svg" },
        { "folder_shared_svg", "folder_shared.svg" },
        { "info_svg", "info.svg" },
        { "lockclosed_svg", "lock-closed.svg" },
        { "lockopen_svg", "lock-open.svg" },
        { "music_off_svg", "music_off.svg" },
        { "next_svg", "next.svg" },
        { "open_in_new_svg", "open_in_new.svg" },
        { "palette_svg", "palette.svg" },
        { "piano_svg", "piano.svg" },
        { "piano_off_svg", "piano_off.svg" },
        { "previous_svg", "previous.svg" },
        { "save_svg", "save.svg" },
    };
    ASSERT_EQ(IconData::namedResourceListSize, 14);
    for (int i = 0; i < 14; ++i)
    {
        EXPECT_STREQ(IconData::namedResourceList[i], expected[i][0]);
        EXPECT_STREQ(IconData::originalFilenames[i], expected[i][1]);
        EXPECT_STREQ(IconData::getNamedResourceOriginalFilename(expected[i][0]), expected[i][1]);
        int size = 0;
        const char* data = IconData::getNamedResource(expected[i][0], size);
        ASSERT_NE(data, nullptr) << expected[i][0];
        // The string is built from exactly size bytes, so the search for "<svg" does not depend on
        // a terminator after the data.
        EXPECT_NE(std::string(data, (size_t) size).find("<svg"), std::string::npos) << expected[i][0];
    }
    // Lookups go by resource name only; an entry's original file name is not a key.
    EXPECT_EQ(IconData::getNamedResourceOriginalFilename("lock-closed.svg"), nullptr);
    expectUnknownNamesGiveNothing(IconData::getNamedResource);
}

TEST(ResourceTables, FactoryPresetsAreFoundByResourceNameOnly)
{
    // No preset count is fixed here; every entry the table holds is checked.
    for (int i = 0; i < FactoryPresetsData::namedResourceListSize; ++i)
    {
        int size = 0;
        EXPECT_NE(FactoryPresetsData::getNamedResource(FactoryPresetsData::namedResourceList[i], size), nullptr);
        EXPECT_GT(size, 0);
        // The file name is not a resource name.
        EXPECT_EQ(FactoryPresetsData::getNamedResource(FactoryPresetsData::originalFilenames[i], size), nullptr);
        // A miss must set size back to 0, not leave the previous hit's length.
        EXPECT_EQ(size, 0);
    }
    expectUnknownNamesGiveNothing(FactoryPresetsData::getNamedResource);
}
