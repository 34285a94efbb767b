// The built VST3 module as a host sees it: factory classes, buses and silent processing.
#include "HostFixture.h"
#include "testhost/FactoryInfo.h"

using namespace tormeldrizzek::testhost;

TEST_F(HostTest, FactoryListsExactlyTheThreeClasses)
{
    FactoryInfo info;
    juce::String error;
    ASSERT_TRUE(readFactoryInfo(builtBundle(), info, error)) << error;
    EXPECT_EQ(info.vendor, "Halvek");
    EXPECT_EQ(info.url, "");
    EXPECT_EQ(info.email, "");
    EXPECT_EQ(info.flags, 1 << 4); // Unicode only

    struct Expected
    {
        const char* cid;
        const char* category;
        const char* sub;
        unsigned flags;
    };
    const Expected expected[] = {
        { "ABCDEF019182FAEB484C564B54647A6B", "Audio Module Class", "Instrument|Synth", 2 },
        { "ABCDEF011234ABCD484C564B54647A6B", "Component Controller Class", "Instrument|Synth", 2 },
        { "ABCDEF01C0DEF00D484C564B54647A6B", "Plugin Compatibility Class", "", 0 },
    };
    ASSERT_EQ(info.classes.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        const auto& c = info.classes[i];
        SCOPED_TRACE(c.category);
        EXPECT_EQ(cidToHex(c.cid), expected[i].cid);
        EXPECT_EQ(c.category, expected[i].category);
        EXPECT_EQ(c.subCategories, expected[i].sub);
        EXPECT_EQ(c.classFlags, expected[i].flags);
        EXPECT_EQ(c.name, "Tormel Drizzek");
        EXPECT_EQ(c.vendor, "Halvek");
        EXPECT_EQ(c.version, "2.2.0");
        EXPECT_EQ(c.sdkVersion, "VST 3.7.12");
        EXPECT_EQ(c.cardinality, 0x7FFFFFFF); // any number of instances
    }
}

TEST_F(HostTest, BundleCarriesModuleInfo)
{
    const auto json = builtBundle().getChildFile("Contents/Resources/moduleinfo.json");
    ASSERT_TRUE(json.existsAsFile());
    EXPECT_TRUE(json.loadFileAsString().contains("ABCDEF019182FAEB484C564B54647A6B"));
}

TEST_F(HostTest, NoInputsOneStereoOutputAndMidiIn)
{
    auto host = loadInstrument();
    ASSERT_NE(host, nullptr);
    auto& p = host->plugin();
    EXPECT_EQ(p.getBusCount(true), 0);
    ASSERT_EQ(p.getBusCount(false), 1);
    EXPECT_EQ(p.getBus(false, 0)->getName(), "Output");
    EXPECT_EQ(p.getBus(false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE(p.acceptsMidi());
    EXPECT_FALSE(p.producesMidi());
    EXPECT_EQ(p.getName(), "Tormel Drizzek");
}

TEST_F(HostTest, SilentBlocksOfEverySizeBeforeAndAfterDeactivation)
{
    // A VST3 host never passes more samples than it declared when activating (the framework's
    // host side sizes its own buffers by it), so the largest block is declared here; blocks
    // larger than prepared are checked on the processor itself.
    auto host = loadInstrument(48000.0, 4097);
    ASSERT_NE(host, nullptr);
    auto runSizes = [&](const char* when) {
        for (int n : { 0, 1, 512, 4097 })
        {
            juce::AudioBuffer<float> buffer(2, n);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < n; ++i)
                    buffer.setSample(c, i, 0.5f); // whatever the host left there must be cleared
            juce::MidiBuffer midi;
            host->processBlock(buffer, midi);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < n; ++i)
                    ASSERT_EQ(buffer.getSample(c, i), 0.0f) << when << ", block of " << n;
        }
    };
    runSizes("prepared");
    host->plugin().releaseResources();
    // Deactivated, the framework's host side stops forwarding process calls; they must still
    // return. The processor's own silence after release is checked in-process.
    for (int n : { 0, 1, 512, 4097 })
    {
        juce::AudioBuffer<float> buffer(2, n);
        buffer.clear();
        juce::MidiBuffer midi;
        host->processBlock(buffer, midi);
    }
    host->reprepare(44100.0, 4097);
    runSizes("prepared again");
}
