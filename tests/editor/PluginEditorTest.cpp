#include "core/PluginProcessor.h"
#include "core/SettingsFile.h"
#include "editor/ComponentSearch.h"
#include "editor/DroppedFiles.h"
#include "editor/MiddleShortening.h"
#include "editor/PluginEditor.h"
#include "editor/PresetSelector.h"
#include "editor/ReadableColour.h"
#include "editor/TabEntry.h"
#include "editor/ResynthesisModulePage.h"
#include "support/HostileAudioFiles.h"
#include "support/ProcessorTestSupport.h"
#include "support/ScopedEnvironment.h"
#include "support/TempFolder.h"
#include "support/MessagePump.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <memory>
#include <set>
#include <typeinfo>
#include <sys/wait.h>

namespace td = tormeldrizzek;
using td::testsupport::IsolatedSettings;
using td::testsupport::TempFolder;

namespace
{
const char* nineteenEdo = "! 19.scl\n19 equal divisions\n19\n"
                          "63.15789\n126.31579\n189.47368\n252.63158\n315.78947\n378.94737\n442.10526\n"
                          "505.26316\n568.42105\n631.57895\n694.73684\n757.89474\n821.05263\n884.21053\n"
                          "947.36842\n1010.52632\n1073.68421\n1136.84211\n2/1\n";
const char* plainMapping = "! map\n0\n0\n127\n60\n69\n440.0\n0\n";

juce::String settingsXml(std::initializer_list<std::pair<const char*, juce::String>> values)
{
    juce::XmlElement root("PROPERTIES");
    for (const auto& [key, value] : values)
    {
        auto* v = root.createNewChildElement("VALUE");
        v->setAttribute("name", key);
        v->setAttribute("val", value);
    }
    return root.toString();
}

template <typename T>
T* findChild(juce::Component& parent)
{
    for (auto* child : parent.getChildren())
        if (auto* found = dynamic_cast<T*>(child))
            return found;
    return nullptr;
}

// Reads what the editor wrote, through a separate view of the same file.
juce::String storedSetting(const juce::String& key)
{
    juce::PropertiesFile file(td::settingsFile::options(true));
    return file.getValue(key, "<missing>");
}

bool storedSettingExists(const juce::String& key)
{
    juce::PropertiesFile file(td::settingsFile::options(true));
    return file.containsKey(key);
}

class PluginEditorTest : public ::testing::Test
{
protected:
    void SetUp() override { td::setAccentColourIndex(0); }
    void TearDown() override
    {
        editor.reset();
        processor.reset();
        td::setAccentColourIndex(0);
    }

    // The processor reads the settings at construction, so the file is written first.
    void open(const juce::String& xml = {})
    {
        if (xml.isNotEmpty())
            settings.dir.getChildFile("settings.xml").replaceWithText(xml);
        processor = std::make_unique<td::TormelDrizzekProcessor>();
        editor = std::make_unique<td::PluginEditor>(*processor);
    }

    juce::Component& canvas() { return *editor->getChildComponent(0); }

    // Every text the tuning panel's labels show, the message line among them.
    juce::StringArray tuningTexts()
    {
        juce::StringArray texts;
        for (auto* label : td::descendantsOf<juce::Label>(*findChild<td::TuningPanel>(canvas())))
            texts.add(label->getText());
        return texts;
    }

    juce::File writeFile(const juce::String& name, const juce::String& text)
    {
        auto f = files.folder.getChildFile(name);
        f.replaceWithText(text, false, false, "\n");
        return f;
    }

    // Half a second of a 220 Hz sine, after `silentSamples` of silence (zeros only when
    // `silentSamples` is the whole length or more).
    juce::File writeSineWav(const juce::String& name, int silentSamples = 0, int length = 24000)
    {
        juce::AudioBuffer<float> buffer(1, length);
        buffer.clear();
        for (int i = silentSamples; i < buffer.getNumSamples(); ++i)
            buffer.setSample(0, i, 0.5f * std::sin(6.2831853f * 220.0f * static_cast<float>(i) / 48000.0f));
        return writeWav(name, buffer);
    }

    // A second of a room's decaying response to a click: noise, with no pitch to find.
    juce::File writeRoomWav(const juce::String& name)
    {
        juce::AudioBuffer<float> buffer(1, 48000);
        std::uint32_t seed = 99;
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            seed = seed * 1664525u + 1013904223u;
            const double noise = static_cast<double>(seed >> 8) / (1 << 24) - 0.5;
            buffer.setSample(0, i, static_cast<float>(noise * std::exp(-6.9 * i / 48000.0 / 0.5)));
        }
        return writeWav(name, buffer);
    }

    juce::File writeWav(const juce::String& name, const juce::AudioBuffer<float>& buffer)
    {
        auto f = files.folder.getChildFile(name);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::OutputStream> stream = std::make_unique<juce::FileOutputStream>(f);
        auto writer =
            std::unique_ptr<juce::AudioFormatWriter>(wav.createWriterFor(stream.get(), 48000.0, 1, 16, {}, 0));
        if (writer != nullptr)
        {
            stream.release();
            writer->writeFromAudioSampleBuffer(buffer, 0, buffer.getNumSamples());
        }
        return f;
    }

    td::ResynthesisModulePage& resynthesisPage()
    {
        return *td::descendantsOf<td::ResynthesisModulePage>(*editor).front();
    }

    // The message line and the rest of the tuning panel's texts, as one text.
    juce::String tuningText() { return tuningTexts().joinIntoString("\n"); }

    juce::MemoryBlock hostState()
    {
        juce::MemoryBlock state;
        processor->getStateInformation(state);
        return state;
    }

    // Lets the analysis finish as the message loop would, then the page's poll see it; true
    // unless the message line or the page named a root of 0 Hz on the way.
    bool settleAnalysis()
    {
        bool namedNoRoot = false;
        const auto watch = [this, &namedNoRoot] {
            namedNoRoot = namedNoRoot || tuningText().contains(" 0.0 Hz")
                          || resynthesisPage().statusRow.label.getText().contains(" 0.0 Hz");
        };
        watch();
        EXPECT_TRUE(td::testsupport::pumpMessagesUntil([&] {
            watch();
            return processor->getResynthesisStatus().state != td::ResynthesisState::analysing;
        }));
        resynthesisPage().timerCallback();
        watch();
        return !namedNoRoot;
    }

    juce::ScopedJuceInitialiser_GUI gui;
    IsolatedSettings settings;
    TempFolder files{ "td-editor" };
    std::unique_ptr<td::TormelDrizzekProcessor> processor;
    std::unique_ptr<td::PluginEditor> editor;
};
} // namespace

TEST(DroppedFiles, KindsByExtensionIgnoringCase)
{
    const struct
    {
        const char* path;
        td::DroppedFileKind kind;
    } cases[] = {
        { "/a/b.scl", td::DroppedFileKind::scale },
        { "/a/B.Scl", td::DroppedFileKind::scale },
        { "/a/b.kbm", td::DroppedFileKind::mapping },
        { "/a/b.KBM", td::DroppedFileKind::mapping },
        { "/a/b.wav", td::DroppedFileKind::audio },
        { "/a/b.WAV", td::DroppedFileKind::audio },
        { "/a/b.aiff", td::DroppedFileKind::audio },
        { "/a/b.aif", td::DroppedFileKind::audio },
        { "/a/b.flac", td::DroppedFileKind::audio },
        { "/a/b.ogg", td::DroppedFileKind::audio },
        { "/a/b.Mp3", td::DroppedFileKind::audio },
        { "/a/b.txt", td::DroppedFileKind::none },
        { "/a/b", td::DroppedFileKind::none },
        { "/a/b.wav.txt", td::DroppedFileKind::none },
        { "/a/scl", td::DroppedFileKind::none },
        { "/a/b.opus", td::DroppedFileKind::audio },
        { "/a/b.AIFC", td::DroppedFileKind::audio },
        { "/a/b.au", td::DroppedFileKind::audio },
        { "/a/b.w64", td::DroppedFileKind::audio },
        { "/a/b.caf", td::DroppedFileKind::audio },
        { "/a/b.m4a", td::DroppedFileKind::unreadableAudio },
    };
    for (const auto& c : cases)
        EXPECT_EQ(td::droppedFileKindFor(juce::File(c.path)), c.kind) << c.path;
}

// The chooser offers what a drop takes.
TEST(DroppedFiles, ChooserPatternsAreTheAudioExtensions)
{
    const auto patterns = juce::StringArray::fromTokens(td::audioFilePatterns(), ";", "");
    for (const char* e : { "wav", "aiff", "aif", "aifc", "flac", "ogg", "opus", "mp3", "au", "w64", "caf" })
    {
        EXPECT_TRUE(patterns.contains(juce::String("*.") + e)) << e;
        EXPECT_EQ(td::droppedFileKindFor(juce::File(juce::String("/a/b.") + e)), td::DroppedFileKind::audio) << e;
    }
    for (const auto& pattern : patterns)
        EXPECT_EQ(td::droppedFileKindFor(juce::File("/a/b" + pattern.substring(1))), td::DroppedFileKind::audio)
            << pattern;
}

TEST_F(PluginEditorTest, OpensAtTheDesignSizeWithSettingsKeysCreated)
{
    open();
    EXPECT_EQ(editor->getWidth(), 1160);
    EXPECT_EQ(editor->getHeight(), 504);
    EXPECT_TRUE(canvas().getTransform().isIdentity());
    EXPECT_EQ(canvas().getBounds(), juce::Rectangle<int>(0, 0, 1160, 504));
    for (const auto* key : { "sclDir", "kbmDir", "audioDir" })
    {
        EXPECT_TRUE(storedSettingExists(key)) << key;
        EXPECT_EQ(storedSetting(key), juce::String()) << key;
    }
    EXPECT_FALSE(storedSettingExists("defaultPreset"));
}

TEST_F(PluginEditorTest, StoredSizesAreCheckedAndLimited)
{
    const struct
    {
        int w, h, expectedW, expectedH;
    } cases[] = { { 2000, 869, 2000, 869 }, { 3000, 1303, 2320, 1008 }, { 500, 217, 580, 252 },
                  { 1160, 600, 1160, 504 }, { 0, 504, 1160, 504 },      { 1160, 0, 1160, 504 },
                  { 2000, 870, 2000, 869 } };
    for (const auto& c : cases)
    {
        open(settingsXml({ { "editorWidth", juce::String(c.w) }, { "editorHeight", juce::String(c.h) } }));
        EXPECT_EQ(editor->getWidth(), c.expectedW) << c.w << "x" << c.h;
        EXPECT_EQ(editor->getHeight(), c.expectedH) << c.w << "x" << c.h;
        editor.reset();
        processor.reset();
    }
}

TEST_F(PluginEditorTest, ClosingStoresTheWindowSize)
{
    open();
    editor->setSize(2000, 869);
    editor.reset();
    EXPECT_EQ(storedSetting("editorWidth"), "2000");
    EXPECT_EQ(storedSetting("editorHeight"), "869");
}

TEST_F(PluginEditorTest, CanvasScalesAsAWholeWithinTheLimits)
{
    open();
    const struct
    {
        int w, h;
        float scale;
    } cases[] = { { 2320, 1008, 2.0f }, { 580, 252, 0.5f }, { 1160, 504, 1.0f }, { 2320, 504, 1.0f } };
    for (const auto& c : cases)
    {
        editor->setSize(c.w, c.h);
        const auto t = canvas().getTransform();
        EXPECT_FLOAT_EQ(t.mat00, c.scale) << c.w;
        EXPECT_FLOAT_EQ(t.mat11, c.scale) << c.w;
        EXPECT_FLOAT_EQ(t.mat02, 0.0f);
        EXPECT_FLOAT_EQ(t.mat12, 0.0f);
        EXPECT_EQ(canvas().getBounds(), juce::Rectangle<int>(0, 0, 1160, 504));
    }

    auto* constrainer = editor->getConstrainer();
    ASSERT_NE(constrainer, nullptr);
    EXPECT_EQ(constrainer->getMinimumWidth(), 580);
    EXPECT_EQ(constrainer->getMinimumHeight(), 252);
    EXPECT_EQ(constrainer->getMaximumWidth(), 2320);
    EXPECT_EQ(constrainer->getMaximumHeight(), 1008);
    EXPECT_EQ(constrainer->getFixedAspectRatio(), static_cast<double>(1160.0f / 504.0f));
    // The host may resize it too (its view then answers size checks), as may the corner grip.
    EXPECT_TRUE(editor->isResizable());
    EXPECT_NE(findChild<juce::ResizableCornerComponent>(*editor), nullptr);
}

// A host that sets the view's size without asking first gets what the corner grip could give:
// the largest size of the design's ratio inside the one asked for, within the limits.
TEST_F(PluginEditorTest, ASizeSetByTheHostKeepsTheLimitsAndTheRatio)
{
    open();
    const struct
    {
        int w, h, expectedW, expectedH;
    } cases[] = {
        { 1600, 1000, 1600, 695 },  { 2000, 500, 1151, 500 }, { 100, 100, 580, 252 },
        { 5000, 5000, 2320, 1008 }, { 1160, 504, 1160, 504 }, { 2320, 300, 690, 300 },
    };
    for (const auto& c : cases)
    {
        editor->setSize(c.w, c.h);
        EXPECT_NEAR(editor->getWidth(), c.expectedW, 1) << c.w << "x" << c.h;
        EXPECT_NEAR(editor->getHeight(), c.expectedH, 1) << c.w << "x" << c.h;
        const auto t = canvas().getTransform();
        // The canvas fills the window: no strip of background beside or below it.
        EXPECT_NEAR(t.mat00 * 1160.0f, (float) editor->getWidth(), 1.0f);
        EXPECT_NEAR(t.mat11 * 504.0f, (float) editor->getHeight(), 1.0f);
    }
}

TEST_F(PluginEditorTest, PanelsAndFramesSitOnTheDesignGrid)
{
    open();
    auto& c = canvas();
    using R = juce::Rectangle<int>;
    EXPECT_EQ(findChild<td::ModulePanel>(c)->getBounds(), R(8, 8, 280, 360));
    EXPECT_EQ(findChild<td::CharacterPanel>(c)->getBounds(), R(8, 368, 280, 96));
    EXPECT_EQ(findChild<td::AdditiveColumn>(c)->getBounds(), R(296, 8, 280, 456));
    EXPECT_EQ(findChild<td::TuningPanel>(c)->getBounds(), R(584, 8, 280, 96));
    EXPECT_EQ(findChild<td::AmpPanel>(c)->getBounds(), R(584, 128, 280, 144));
    EXPECT_EQ(findChild<td::FilterPanel>(c)->getBounds(), R(584, 296, 568, 168));
    EXPECT_EQ(findChild<td::PitchPanel>(c)->getBounds(), R(872, 8, 280, 264));
    EXPECT_EQ(findChild<td::StatusBar>(c)->getBounds(), R(8, 464, 1144, 40));
    EXPECT_EQ(findChild<td::StatusRow>(c)->getBounds(), R(296, 224, 280, 24));
    EXPECT_EQ(findChild<td::DropOverlay>(c)->getBounds(), R(0, 0, 1160, 504));
    EXPECT_EQ(findChild<td::InfoOverlay>(c)->getBounds(), R(0, 0, 1160, 504));

    // Nine frames in order, all behind the first panel; the overlays hidden and last.
    const std::vector<R> frameBounds = { R(8, 8, 280, 360),     R(8, 368, 280, 96),    R(296, 8, 280, 168),
                                         R(296, 200, 280, 192), R(296, 416, 280, 48),  R(584, 8, 280, 96),
                                         R(584, 128, 280, 144), R(584, 296, 568, 168), R(872, 8, 280, 264) };
    for (size_t i = 0; i < frameBounds.size(); ++i)
    {
        auto* frame = dynamic_cast<td::SectionFrame*>(c.getChildComponent(static_cast<int>(i)));
        ASSERT_NE(frame, nullptr) << i;
        EXPECT_EQ(frame->getBounds(), frameBounds[i]) << i;
    }
    EXPECT_NE(dynamic_cast<td::ModulePanel*>(c.getChildComponent(9)), nullptr);
    const int n = c.getNumChildComponents();
    EXPECT_NE(dynamic_cast<td::DropOverlay*>(c.getChildComponent(n - 2)), nullptr);
    EXPECT_NE(dynamic_cast<td::InfoOverlay*>(c.getChildComponent(n - 1)), nullptr);
    EXPECT_FALSE(c.getChildComponent(n - 2)->isVisible());
    EXPECT_FALSE(c.getChildComponent(n - 1)->isVisible());
    EXPECT_EQ(&findChild<td::ModulePanel>(c)->getLookAndFeel(), &editor->getLookAndFeel());
    EXPECT_NE(dynamic_cast<td::PluginLookAndFeel*>(&editor->getLookAndFeel()), nullptr);
}

TEST_F(PluginEditorTest, AccentComesFromTheSettingsAndThePaletteStoresIt)
{
    open(settingsXml({ { "accentIndex", "3" } }));
    EXPECT_EQ(td::accentColourIndex(), 3);

    auto* statusBar = findChild<td::StatusBar>(canvas());
    td::cycleAccentColour();
    ASSERT_TRUE(static_cast<bool>(statusBar->onPalette));
    statusBar->onPalette();
    EXPECT_EQ(storedSetting("accentIndex"), "4");

    editor.reset();
    processor.reset();
    open(settingsXml({ { "accentIndex", "1000" } }));
    EXPECT_EQ(td::accentColourIndex(), 0);
}

TEST_F(PluginEditorTest, StatusBarCallbacksReachTheProcessorAndTheCard)
{
    open();
    auto* statusBar = findChild<td::StatusBar>(canvas());
    auto* info = findChild<td::InfoOverlay>(canvas());

    processor->allNotesOffRequested = false;
    statusBar->onPanic();
    EXPECT_TRUE(processor->allNotesOffRequested.load());

    statusBar->onInfo();
    EXPECT_TRUE(info->isVisible());
    EXPECT_EQ(canvas().getChildComponent(canvas().getNumChildComponents() - 1), info);
    EXPECT_TRUE(static_cast<bool>(info->linkOpener));
}

TEST_F(PluginEditorTest, DefaultPresetIsKeptInTheSettingsAsXml)
{
    open();
    auto& bar = findChild<td::StatusBar>(canvas())->presetBar;
    EXPECT_FALSE(bar.defaultPresetProvider().isValid());

    juce::ValueTree preset("CurrentPreset");
    preset.setProperty("name", "Round Sub", nullptr);
    bar.onStoreDefaultPreset(preset);
    EXPECT_TRUE(storedSetting("defaultPreset").contains("Round Sub"));
    EXPECT_TRUE(bar.defaultPresetProvider().isEquivalentTo(preset));

    bar.onStoreDefaultPreset(juce::ValueTree());
    EXPECT_TRUE(bar.defaultPresetProvider().isEquivalentTo(preset));

    editor.reset();
    processor.reset();
    open(settingsXml({ { "defaultPreset", "not xml at all <" } }));
    EXPECT_FALSE(findChild<td::StatusBar>(canvas())->presetBar.defaultPresetProvider().isValid());
}

TEST_F(PluginEditorTest, PollRefreshesOnlyWhenTheStateGenerationMoved)
{
    open();
    editor->timerCallback(); // takes whatever generation the processor opened with
    auto* filter = findChild<td::FilterPanel>(canvas());
    auto boxes = td::descendantsOf<td::WheelComboBox>(*filter);
    ASSERT_FALSE(boxes.empty());
    auto* typeBox = boxes.front();
    const auto before = typeBox->getText();

    const td::FilterType other = processor->getFilterType() == 0 ? 2 : 0;
    processor->setFilterType(other);
    editor->timerCallback();
    EXPECT_EQ(typeBox->getText(), before);

    processor->stateGeneration++;
    editor->timerCallback();
    EXPECT_EQ(typeBox->getText(), td::FilterPanel::filterTypeText(other));

    // A restored oscillator that does not run on the partial renderer hides the additive column.
    processor->setOscillatorType(td::OscillatorType::modulation);
    processor->stateGeneration++;
    editor->timerCallback();
    EXPECT_FALSE(findChild<td::AdditiveColumn>(canvas())->isVisible());
    EXPECT_TRUE(findChild<td::StatusRow>(canvas())->isVisible());
}

TEST_F(PluginEditorTest, AdditiveColumnFollowsTheOscillatorType)
{
    open();
    auto* module = findChild<td::ModulePanel>(canvas());
    auto* column = findChild<td::AdditiveColumn>(canvas());
    auto* unavailable = findChild<td::StatusRow>(canvas());
    for (int type = 0; type < td::numOscillatorTypes; ++type)
    {
        const bool additive = type != 3 && type != 4;
        module->onTypeChanged(static_cast<td::OscillatorType>(type));
        EXPECT_EQ(column->isVisible(), additive) << type;
        EXPECT_EQ(unavailable->isVisible(), !additive) << type;
        for (int frame : { 2, 3, 4 })
            EXPECT_EQ(canvas().getChildComponent(frame)->isVisible(), additive) << type;
    }
    EXPECT_EQ(unavailable->label.getText(), "Overtone controls are unavailable for this oscillator.");
}

TEST_F(PluginEditorTest, DragInterestAndTheDropLegend)
{
    open();
    auto* overlay = findChild<td::DropOverlay>(canvas());
    EXPECT_FALSE(editor->isInterestedInFileDrag({ "/tmp/notes.txt" }));
    EXPECT_TRUE(editor->isInterestedInFileDrag({ "/tmp/notes.txt", "/tmp/a.WAV" }));
    editor->fileDragEnter({ "/tmp/a.wav" }, 10, 10);
    EXPECT_TRUE(overlay->isVisible());
    editor->fileDragExit({ "/tmp/a.wav" });
    EXPECT_FALSE(overlay->isVisible());
    editor->fileDragEnter({ "/tmp/a.wav" }, 10, 10);
    editor->filesDropped({ "/tmp/notes.txt" }, 10, 10);
    EXPECT_FALSE(overlay->isVisible());
}

TEST_F(PluginEditorTest, TwoScalesInOneDropLoadNothing)
{
    open();
    processor->setOscillatorType(td::OscillatorType::modulation);
    const auto a = writeFile("a.scl", nineteenEdo);
    const auto b = writeFile("b.scl", nineteenEdo);
    const auto wav = writeSineWav("tone.wav");
    const auto sclBefore = processor->getTuningManager().getSclText();

    editor->filesDropped({ a.getFullPathName(), b.getFullPathName(), wav.getFullPathName() }, 0, 0);
    EXPECT_TRUE(tuningTexts().contains("Drop one .scl and one .kbm file at a time."));
    EXPECT_EQ(processor->getTuningManager().getSclText(), sclBefore);
    EXPECT_EQ(processor->getOscillatorType(), td::OscillatorType::modulation);
    EXPECT_EQ(storedSetting("sclDir"), juce::String());
}

TEST_F(PluginEditorTest, ScaleAndMappingDropLoadsOneTuningAndStoresBothFolders)
{
    open();
    processor->setTuningSource(td::TuningSource::twelveEd2);
    const auto scl = writeFile("nineteen.scl", nineteenEdo);
    files.folder.getChildFile("maps").createDirectory();
    const auto kbm = writeFile("maps/plain.KBM", plainMapping);

    editor->filesDropped({ scl.getFullPathName(), kbm.getFullPathName() }, 0, 0);
    EXPECT_EQ(processor->getTuningManager().getSclText(), std::string(nineteenEdo));
    EXPECT_EQ(processor->getTuningManager().getKbmName(), "plain");
    EXPECT_EQ(processor->getTuningSource(), td::TuningSource::scala);
    EXPECT_EQ(storedSetting("sclDir"), files.folder.getFullPathName());
    EXPECT_EQ(storedSetting("kbmDir"), files.folder.getChildFile("maps").getFullPathName());
}

TEST_F(PluginEditorTest, UnreadableScaleShowsTheParsersMessageAndSkipsTheAudio)
{
    open();
    processor->setOscillatorType(td::OscillatorType::modulation);
    processor->setTuningSource(td::TuningSource::twelveEd2);
    const auto bad = writeFile("broken.scl", "! bad\nbad\n3\n100.0\n");
    const auto wav = writeSineWav("tone.wav");

    editor->filesDropped({ bad.getFullPathName(), wav.getFullPathName() }, 0, 0);
    juce::String expected;
    ASSERT_FALSE(processor->loadTuningFiles(&bad, nullptr, expected));
    EXPECT_TRUE(tuningTexts().contains(expected)) << expected;
    EXPECT_EQ(processor->getOscillatorType(), td::OscillatorType::modulation);
    EXPECT_EQ(processor->getTuningSource(), td::TuningSource::twelveEd2);
    EXPECT_EQ(storedSetting("sclDir"), juce::String());
}

TEST_F(PluginEditorTest, AudioDropsSwitchToResynthesisOrReportTheirFailure)
{
    open();
    processor->setOscillatorType(td::OscillatorType::modulation);
    editor->timerCallback();

    const auto a = writeSineWav("one.wav");
    const auto b = writeSineWav("two.wav");
    editor->filesDropped({ a.getFullPathName(), b.getFullPathName() }, 0, 0);
    EXPECT_TRUE(tuningTexts().contains("Drop one audio file at a time."));
    EXPECT_EQ(processor->getOscillatorType(), td::OscillatorType::modulation);

    const auto missing = files.folder.getChildFile("gone.wav");
    editor->filesDropped({ missing.getFullPathName() }, 0, 0);
    EXPECT_TRUE(tuningTexts().contains("gone.wav could not be found."));
    EXPECT_EQ(processor->getOscillatorType(), td::OscillatorType::modulation);

    editor->filesDropped({ files.folder.getChildFile("readme.txt").getFullPathName(), a.getFullPathName() }, 0, 0);
    EXPECT_EQ(processor->getOscillatorType(), td::OscillatorType::resynthesis);
    EXPECT_TRUE(findChild<td::AdditiveColumn>(canvas())->isVisible());
    EXPECT_FALSE(findChild<td::StatusRow>(canvas())->isVisible());
    EXPECT_FALSE(tuningTexts().contains("gone.wav could not be found."));
}

// A silent file is refused before it can replace the patch, like a file cut short, with the
// reason on the message line; sound that starts late still loads.
TEST_F(PluginEditorTest, SilentAudioDropsKeepThePatchAndSayWhy)
{
    open();
    processor->setOscillatorType(td::OscillatorType::modulation);
    const auto silent = writeSineWav("silence.wav", 48000, 48000);
    editor->filesDropped({ silent.getFullPathName() }, 0, 0);
    EXPECT_TRUE(tuningTexts().contains("The file is silent."));
    EXPECT_EQ(processor->getOscillatorType(), td::OscillatorType::modulation);
    EXPECT_EQ(processor->getResynthesisStatus().sourceName, juce::String());

    const auto late = writeSineWav("late.wav", 40000, 64000);
    editor->filesDropped({ late.getFullPathName() }, 0, 0);
    EXPECT_EQ(processor->getOscillatorType(), td::OscillatorType::resynthesis);
    EXPECT_EQ(processor->getResynthesisStatus().sourceName, juce::String("late.wav"));
}

// Files no recording makes and dithered "silence" are refused by a drop and by the Load button
// alike, before anything changes: their sentence is on the message line, and the model, the sample
// and the whole host state are as they were. Quiet recordings load.
TEST_F(PluginEditorTest, HostileAndSilentAudioIsRefusedByDropAndLoadLeavingThePatch)
{
    open();
    processor->setOscillatorType(td::OscillatorType::modulation);
    const auto through = [this](const juce::File& file, bool drop) {
        if (drop)
            editor->filesDropped({ file.getFullPathName() }, 0, 0);
        else
            resynthesisPage().loadChosenFile(file);
    };
    for (const auto& c : td::testsupport::refusedAudioFiles())
        for (const bool drop : { true, false })
        {
            const auto file = td::testsupport::writeCase(files.folder, c);
            const auto label = c.name + (drop ? " dropped" : " loaded");
            const auto before = hostState();
            through(file, drop);
            EXPECT_TRUE(tuningText().contains(c.refusal)) << label << ": " << tuningText();
            EXPECT_EQ(processor->getOscillatorType(), td::OscillatorType::modulation) << label;
            const auto status = processor->getResynthesisStatus();
            EXPECT_EQ(status.state, td::ResynthesisState::noSample) << label;
            EXPECT_EQ(status.sourceName, juce::String()) << label;
            EXPECT_TRUE(hostState() == before) << label;
            editor->filesDropped({ "/nowhere/reset.wav" }, 0, 0); // another sentence between cases
        }

    for (const auto& c : td::testsupport::quietAudioFiles())
    {
        processor->setOscillatorType(td::OscillatorType::modulation);
        editor->filesDropped({ td::testsupport::writeCase(files.folder, c).getFullPathName() }, 0, 0);
        EXPECT_EQ(processor->getOscillatorType(), td::OscillatorType::resynthesis) << c.name;
        settleAnalysis();
        const auto status = processor->getResynthesisStatus();
        EXPECT_EQ(status.state, td::ResynthesisState::ready) << c.name << ": " << status.text;
        EXPECT_EQ(status.sourceName, c.name);
    }
}

// A notice belongs to the file it names, on the page and on the message line alike: a clear tone
// after an unpitched sound has none (and no root of 0 Hz is ever named), a root set by hand
// clears it from both, and a silent file chosen with the Load button replaces it with its own
// sentence while the sample stays.
TEST_F(PluginEditorTest, ANoticeBelongsToTheFileItNames)
{
    open();
    const auto room = writeRoomWav("room.wav");
    const auto tone = writeSineWav("tone220.wav", 0, 48000);
    const juce::String notice = "room.wav has no clear pitch";
    auto& page = resynthesisPage();

    editor->filesDropped({ room.getFullPathName() }, 0, 0);
    EXPECT_TRUE(settleAnalysis());
    ASSERT_TRUE(tuningText().contains(notice)) << tuningText();
    EXPECT_TRUE(page.statusRow.label.getText().startsWith(notice));

    editor->filesDropped({ tone.getFullPathName() }, 0, 0);
    EXPECT_TRUE(settleAnalysis());
    EXPECT_FALSE(tuningText().contains("no clear pitch")) << tuningText();
    EXPECT_FALSE(page.statusRow.label.getText().contains("no clear pitch"));
    EXPECT_NEAR(processor->getResynthesisStatus().rootHz, 220.0, 1.0);

    editor->filesDropped({ room.getFullPathName() }, 0, 0);
    EXPECT_TRUE(settleAnalysis());
    ASSERT_TRUE(tuningText().contains(notice));
    page.rootRow->slider.setValue(553.0, juce::sendNotificationSync);
    EXPECT_FALSE(tuningText().contains(notice)) << tuningText();
    EXPECT_FALSE(page.statusRow.label.getText().contains(notice));
    EXPECT_DOUBLE_EQ(processor->getResynthesisStatus().rootHz, 553.0);

    editor->filesDropped({ room.getFullPathName() }, 0, 0);
    EXPECT_TRUE(settleAnalysis());
    ASSERT_TRUE(tuningText().contains(notice));
    const auto before = hostState();
    const auto silent = td::testsupport::writeCase(files.folder, td::testsupport::refusedAudioFiles()[3]);
    page.loadChosenFile(silent);
    EXPECT_TRUE(tuningText().contains("The file is silent.")) << tuningText();
    EXPECT_FALSE(tuningText().contains(notice));
    EXPECT_EQ(page.statusRow.label.getText(), "The file is silent.");
    EXPECT_TRUE(hostState() == before);
    EXPECT_EQ(processor->getResynthesisStatus().sourceName, juce::String("room.wav"));
}

// A project reopened with an unpitched sample says again, on the page and the message line, why
// its root is middle C.
TEST_F(PluginEditorTest, AReopenedProjectSaysAgainWhyItsRootIsMiddleC)
{
    open();
    editor->filesDropped({ writeRoomWav("room.wav").getFullPathName() }, 0, 0);
    EXPECT_TRUE(settleAnalysis());
    const auto saved = hostState();
    editor.reset();
    processor.reset();

    processor = std::make_unique<td::TormelDrizzekProcessor>();
    processor->setStateInformation(saved.getData(), static_cast<int>(saved.getSize()));
    editor = std::make_unique<td::PluginEditor>(*processor);
    const juce::String notice = "room.wav has no clear pitch; the root is set to 261.6 Hz (middle C)";
    EXPECT_TRUE(resynthesisPage().statusRow.label.getText().startsWith(notice))
        << resynthesisPage().statusRow.label.getText();
    EXPECT_TRUE(tuningText().contains("room.wav has no clear pitch")) << tuningText();
    EXPECT_NEAR(processor->getResynthesisStatus().rootHz, 261.63, 0.01);
}

// Opus and AIFC data under their own names load; an audio kind the reader cannot decode is
// refused with a sentence instead of being ignored.
TEST_F(PluginEditorTest, AudioDropsOfEveryReadableKindLoadAndOthersAreRefusedWithAMessage)
{
    open();
    processor->setOscillatorType(td::OscillatorType::modulation);
    const auto m4a = writeFile("voice.m4a", "not decodable here");
    EXPECT_TRUE(editor->isInterestedInFileDrag({ m4a.getFullPathName() }));
    editor->filesDropped({ m4a.getFullPathName() }, 0, 0);
    EXPECT_TRUE(tuningTexts().contains("voice.m4a is an audio file of a kind the instrument cannot read."));
    EXPECT_EQ(processor->getOscillatorType(), td::OscillatorType::modulation);

    const auto wav = writeSineWav("tone.wav");
    for (const char* name : { "tone.opus", "tone.aifc", "tone.au", "tone.w64", "tone.caf" })
    {
        processor->setOscillatorType(td::OscillatorType::modulation);
        const auto renamed = files.folder.getChildFile(name);
        ASSERT_TRUE(wav.copyFileTo(renamed));
        editor->filesDropped({ renamed.getFullPathName() }, 0, 0);
        EXPECT_EQ(processor->getOscillatorType(), td::OscillatorType::resynthesis) << name;
        EXPECT_EQ(processor->getResynthesisStatus().sourceName, juce::String(name)) << name;
    }
    EXPECT_FALSE(tuningTexts().contains("voice.m4a is an audio file of a kind the instrument cannot read."));
}

TEST_F(PluginEditorTest, SnapshotShowsTheAccentBackgroundAndPanels)
{
    open();
    const auto image = editor->createComponentSnapshot(editor->getLocalBounds(), true, 1.0f);
    ASSERT_EQ(image.getWidth(), 1160);
    EXPECT_EQ(image.getPixelAt(2, 2).getARGB(), 0xFF008080u);
    EXPECT_EQ(image.getPixelAt(8, 20).getARGB(), 0xFFFFFFFFu); // the module frame's left edge

    std::set<juce::uint32> colours;
    int nonBackground = 0;
    for (int y = 0; y < image.getHeight(); y += 2)
        for (int x = 0; x < image.getWidth(); x += 2)
        {
            const auto argb = image.getPixelAt(x, y).getARGB();
            colours.insert(argb);
            nonBackground += argb != 0xFF008080u ? 1 : 0;
        }
    EXPECT_GT(colours.size(), 20u);
    EXPECT_GT(nonBackground, 10000);

    if (const auto out = juce::SystemStats::getEnvironmentVariable("TD_EDITOR_SNAPSHOT", {}); out.isNotEmpty())
    {
        juce::FileOutputStream stream{ juce::File(out) };
        stream.setPosition(0);
        stream.truncate();
        juce::PNGImageFormat().writeImageToStream(image, stream);
    }
}

TEST_F(PluginEditorTest, EmbeddedInAHostWindowTheIconIsLeftAlone)
{
    open();
    juce::Component hostView;
    hostView.addChildComponent(*editor);
    editor->parentHierarchyChanged(); // no framework window and no peer: nothing to do, no crash
    EXPECT_EQ(editor->getPeer(), nullptr);
    hostView.removeChildComponent(editor.get());
}

TEST_F(PluginEditorTest, ChosenScaleUnderTheBuiltInTuningSwitchesToIt)
{
    open();
    processor->setTuningSource(td::TuningSource::twelveEd2);
    editor->timerCallback();
    files.folder.getChildFile("scales").createDirectory();
    const auto scl = writeFile("scales/nineteen.scl", nineteenEdo);

    editor->loadChosenTuningFile(scl, false);
    EXPECT_EQ(processor->getTuningManager().getSclText(), std::string(nineteenEdo));
    // Loaded to be played: the source moves to the Scala files, and the menu shows it.
    EXPECT_EQ(processor->getTuningSource(), td::TuningSource::scala);
    auto* tuning = findChild<td::TuningPanel>(canvas());
    EXPECT_EQ(td::descendantsOf<td::WheelComboBox>(*tuning).at(0)->getText(), "Scala Files");
    EXPECT_EQ(storedSetting("sclDir"), files.folder.getChildFile("scales").getFullPathName());

    // Under MTS-ESP a chosen file is only kept for later; the master keeps the tuning.
    processor->setTuningSource(td::TuningSource::mtsEsp);
    const auto kbm = writeFile("plain.kbm", plainMapping);
    editor->loadChosenTuningFile(kbm, true);
    EXPECT_EQ(processor->getTuningSource(), td::TuningSource::mtsEsp);
    EXPECT_EQ(processor->getTuningManager().getKbmName(), "plain");
}

TEST_F(PluginEditorTest, MessageShownBeforeThePollsRefreshStaysReadable)
{
    open();
    editor->timerCallback();
    auto& bar = findChild<td::StatusBar>(canvas())->presetBar;
    const juce::String notice = "Pad was saved by a newer version of this plugin; some settings may not have loaded.";

    // A preset load moves the state generation, then the bar shows its notice.
    processor->applyPresetState(processor->capturePresetState());
    bar.onMessage(notice);
    editor->timerCallback();
    editor->timerCallback();
    EXPECT_TRUE(tuningTexts().contains(notice));

    // The user's own next edit clears it at once.
    auto* module = findChild<td::ModulePanel>(canvas());
    module->onTypeChanged(processor->getOscillatorType());
    EXPECT_FALSE(tuningTexts().contains(notice));
}

TEST_F(PluginEditorTest, PanicSaysThatAllNotesWereStopped)
{
    open();
    EXPECT_FALSE(tuningTexts().contains("All notes off."));
    findChild<td::StatusBar>(canvas())->onPanic();
    EXPECT_TRUE(processor->allNotesOffRequested.load());
    EXPECT_TRUE(tuningTexts().contains("All notes off."));
}

TEST_F(PluginEditorTest, EveryIconButtonShowsHoverAndPress)
{
    open();
    const auto buttons = td::descendantsOf<juce::DrawableButton>(canvas());
    // Palette, info, data folder, panic, previous, next, save, padlock and keytrack.
    ASSERT_GE(buttons.size(), 9u);
    const auto changedPixels = [](const juce::Image& a, const juce::Image& b) {
        int changed = 0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                changed += a.getPixelAt(x, y) != b.getPixelAt(x, y) ? 1 : 0;
        return changed;
    };
    for (auto* button : buttons)
    {
        SCOPED_TRACE(button->getName().toStdString());
        const auto snapshot = [button] {
            return button->createComponentSnapshot(button->getLocalBounds(), true, 1.0f);
        };
        const auto normal = snapshot();
        button->setState(juce::Button::buttonOver);
        const auto over = snapshot();
        button->setState(juce::Button::buttonDown);
        const auto down = snapshot();
        button->setState(juce::Button::buttonNormal);
        const int area = normal.getWidth() * normal.getHeight();
        EXPECT_GT(changedPixels(normal, over), area / 4);
        EXPECT_GT(changedPixels(over, down), area / 4);
        EXPECT_EQ(changedPixels(normal, snapshot()), 0);
    }
}

TEST_F(PluginEditorTest, AudioFolderIsStoredAndOffersItselfNextTime)
{
    open();
    files.folder.getChildFile("drops").createDirectory();
    files.folder.getChildFile("chosen").createDirectory();
    const auto dropped = writeSineWav("drops/tone.wav");
    const auto chosen = writeSineWav("chosen/tone.wav");

    editor->filesDropped({ dropped.getFullPathName() }, 0, 0);
    EXPECT_EQ(storedSetting("audioDir"), files.folder.getChildFile("drops").getFullPathName());

    auto* page = td::descendantsOf<td::ResynthesisModulePage>(canvas()).at(0);
    page->loadChosenFile(chosen);
    EXPECT_EQ(storedSetting("audioDir"), files.folder.getChildFile("chosen").getFullPathName());
    ASSERT_TRUE(static_cast<bool>(page->initialAudioDirectory));
    EXPECT_EQ(page->initialAudioDirectory(), files.folder.getChildFile("chosen"));

    // A file that does not load leaves the stored folder alone.
    page->loadChosenFile(files.folder.getChildFile("gone.wav"));
    EXPECT_EQ(storedSetting("audioDir"), files.folder.getChildFile("chosen").getFullPathName());
}

namespace
{
using td::testsupport::peakOfANote;
using td::testsupport::ScopedEnvironment;
} // namespace

TEST_F(PluginEditorTest, UnreadableAudioLeavesThePatchSoundingWithItsSentenceShown)
{
    open();
    const auto text = writeFile("notes.wav", "These are notes about a sound, not the sound.\n");

    editor->filesDropped({ text.getFullPathName() }, 0, 0);
    EXPECT_EQ(processor->getOscillatorType(), td::OscillatorType::classic);
    EXPECT_TRUE(tuningTexts().contains("Could not read notes.wav."));
    // The sample was never taken: nothing to analyse, nothing to fail later.
    EXPECT_EQ(processor->getResynthesisStatus().state, td::ResynthesisState::noSample);
    EXPECT_EQ(processor->getResynthesisStatus().sourceName, juce::String());
    EXPECT_GT(peakOfANote(*processor), 0.01f);

    // The resynthesis page's chooser refuses it the same way, its sentence in the page's status.
    auto* page = td::descendantsOf<td::ResynthesisModulePage>(canvas()).at(0);
    page->loadChosenFile(text);
    EXPECT_EQ(processor->getResynthesisStatus().state, td::ResynthesisState::noSample);
    EXPECT_TRUE(page->statusRow.label.getText() == "Could not read notes.wav.");
}

// A file the Load button takes ends what the message line said about the file before it, as a
// drop that loads does; an unpitched file's own notice still shows once its analysis ends.
TEST_F(PluginEditorTest, AFileTheLoadButtonTakesEndsTheSentenceAboutTheOneBefore)
{
    open();
    processor->setOscillatorType(td::OscillatorType::resynthesis);
    const auto text = writeFile("notes.wav", "These are notes about a sound, not the sound.\n");
    const auto tone = writeSineWav("tone.wav");
    const auto room = writeRoomWav("room.wav");
    auto& page = resynthesisPage();
    const struct
    {
        const char* label;
        std::function<void()> refuse;
        juce::String sentence;
    } cases[] = {
        { "refused by the Load button", [&] { page.loadChosenFile(text); }, "Could not read notes.wav." },
        { "refused by a drop", [&] { editor->filesDropped({ text.getFullPathName() }, 0, 0); },
          "Could not read notes.wav." },
        { "missing", [&] { page.loadChosenFile(files.folder.getChildFile("gone.wav")); },
          "gone.wav could not be found." },
    };
    for (const auto& c : cases)
    {
        c.refuse();
        ASSERT_TRUE(tuningText().contains(c.sentence)) << c.label << ": " << tuningText();
        page.loadChosenFile(tone);
        EXPECT_FALSE(tuningText().contains(c.sentence)) << c.label << ": " << tuningText();
        EXPECT_TRUE(settleAnalysis());
    }

    page.loadChosenFile(text);
    page.loadChosenFile(room);
    EXPECT_TRUE(settleAnalysis());
    EXPECT_FALSE(tuningText().contains("Could not read notes.wav.")) << tuningText();
    EXPECT_TRUE(tuningText().contains("room.wav has no clear pitch")) << tuningText();
}

TEST_F(PluginEditorTest, ADataFolderNothingCanOpenIsNamedOnTheMessageLineAndItsOpenerReaped)
{
    // A home of the test's own (the data folder lies under its .config), and on the path only an
    // opener that fails, leaving its process id behind so that this very child can be checked
    // (other children of the test process are none of its business).
    TempFolder home{ "td-home" };
    TempFolder programs{ "td-path" };
    const auto opener = programs.folder.getChildFile("xdg-open");
    ASSERT_TRUE(opener.replaceWithText("#!/bin/sh\necho $$ > \"${0%/*}/opener.pid\"\nexit 1\n", false, false, "\n"));
    ASSERT_TRUE(opener.setExecutePermission(true));
    const ScopedEnvironment homeFolder("HOME", home.folder.getFullPathName());
    const ScopedEnvironment path("PATH", programs.folder.getFullPathName());
    open();

    findChild<td::StatusBar>(canvas())->onDataFolder();
    const auto folder = home.folder.getChildFile(".config/Halvek/TormelDrizzek");
    EXPECT_TRUE(folder.isDirectory());
    const auto expected = "The data folder " + folder.getFullPathName() + " could not be opened.";
    EXPECT_TRUE(td::testsupport::pumpMessagesUntil([&] { return tuningTexts().contains(expected); }));
    // The opener that failed has been waited for: its process is no longer our child to reap.
    const auto pid = (pid_t) programs.folder.getChildFile("opener.pid").loadFileAsString().trim().getIntValue();
    ASSERT_GT(pid, 0);
    int status = 0;
    errno = 0;
    EXPECT_EQ(waitpid(pid, &status, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST_F(PluginEditorTest, ATwoLineMessageStaysClearOfTheFramesBottomEdge)
{
    open();
    auto* tuning = findChild<td::TuningPanel>(canvas());
    const juce::String sentence = "Preset Long Name With Many Words was saved by a newer version of this plugin; "
                                  "some settings may not have loaded.";
    tuning->reportError(sentence);

    const auto image = tuning->createComponentSnapshot(tuning->getLocalBounds(), true, 1.0f);
    int lowest = -1;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt(x, y).getAlpha() > 0)
                lowest = y;
    // The panel's outline runs along its last row (95); the message keeps 3 pixels from it.
    EXPECT_GT(lowest, 80);
    EXPECT_LE(lowest, 91);
}

// Messages that name a file or a path holding spaces keep their whole sentence: only the name
// loses its middle, and what still needs more room wraps onto the lines the panel has.
TEST_F(PluginEditorTest, LongNamesWithSpacesLoseTheirMiddleAndNeverTheSentence)
{
    open();
    auto* tuning = findChild<td::TuningPanel>(canvas());
    juce::Label* line = nullptr;
    for (auto* child : tuning->getChildren())
        if (auto* label = dynamic_cast<juce::Label*>(child))
            line = label;
    ASSERT_NE(line, nullptr);

    const auto deep = settings.dir.getChildFile("Presets/My Own Presets/Pads for the Winter Album/Take Two");
    ASSERT_TRUE(deep.createDirectory());
    const juce::String folders = "/home/somebody/Music/Sample Library Collection/Strings and Orchestral Sounds";
    struct Case
    {
        juce::String name;     // the file or path the message names
        juce::String sentence; // everything after it
        juce::String lead;     // anything before it
    };
    const Case cases[] = {
        { deep.getChildFile("Warm Pad With A Very Long Name Indeed.xml").getFullPathName(),
          " was saved, but the preset menu lists only the presets folder and the folders directly inside it." },
        { "My Cello Sustained Open Strings Recorded In The Small Hall Take Three.wav",
          " is an audio file of a kind the instrument cannot read." },
        { "Nineteen Tone Equal Temperament With Stretched Octaves From The Old Archive.scl",
          ", line 3: the note count \"seven\" is not a whole number." },
        { folders + "/Cello Long Bowed.wav", ".", "Could not read " },
        { folders + "/Halvek/TormelDrizzek", " could not be opened.", "The data folder " },
    };
    const auto font = line->getFont();
    for (const auto& c : cases)
    {
        const auto message = c.lead + c.name + c.sentence;
        SCOPED_TRACE(message);
        tuning->reportError(message);
        const auto shown = line->getText();
        EXPECT_TRUE(shown.startsWith(c.lead + c.name.substring(0, 6))) << shown;
        EXPECT_TRUE(shown.endsWith(c.name.getLastCharacters(8) + c.sentence)) << shown;
        EXPECT_TRUE(shown.contains("...")) << shown;
        // Every line of it shows whole, at full size, inside the panel.
        EXPECT_EQ(line->getMinimumHorizontalScale(), 1.0f);
        EXPECT_LE(td::linesNeeded(shown, font, static_cast<float>(line->getWidth())) * font.getHeight(),
                  static_cast<float>(line->getHeight()) + 0.5f);
        EXPECT_LE(line->getBottom(), tuning->getHeight() - 3);
    }

    // Through the preset bar as the user meets it: a preset saved two folders down.
    auto& bar = *td::descendantsOf<td::PresetBar>(canvas()).at(0);
    const auto saved = deep.getChildFile("Warm Pad.xml");
    bar.savePresetTo(saved);
    EXPECT_TRUE(line->getText().endsWith(
        " was saved, but the preset menu lists only the presets folder and the folders directly inside it."))
        << line->getText();
}

// A scale whose description line holds megabytes: the status line shows a shortened description,
// bounded in length and one line wide, and the mapping's name after it.
TEST_F(PluginEditorTest, AHugeScaleDescriptionIsShownShortened)
{
    open();
    const juce::String description = juce::String::repeatedString("Stretched nineteen ", 5 * 1024 * 1024 / 19);
    const auto scl = writeFile("huge.scl", "! huge.scl\n" + description + "\n1\n2/1\n");
    juce::String error;
    ASSERT_TRUE(processor->loadTuningFile(false, scl, error)) << error;
    editor->timerCallback();

    auto* tuning = findChild<td::TuningPanel>(canvas());
    auto* status = td::descendantsOf<td::StatusRow>(*tuning).at(0);
    const auto shown = status->label.getText();
    EXPECT_TRUE(shown.startsWith("Stretched nineteen")) << shown;
    EXPECT_TRUE(shown.contains("...")) << shown;
    EXPECT_LE(shown.length(), 272);
    const auto font = status->label.getLookAndFeel().getLabelFont(status->label);
    EXPECT_LE(juce::GlyphArrangement::getStringWidth(font, shown), 272.0f);
}

TEST_F(PluginEditorTest, PresetMenuIsAsWideAsItsSelector)
{
    open();
    auto* selector = td::descendantsOf<td::PresetSelector>(canvas()).at(0);
    ASSERT_EQ(selector->getWidth(), 212);
    const auto options = selector->popupOptions();
    EXPECT_EQ(options.getTargetComponent(), selector);
    EXPECT_EQ(options.getMinimumWidth(), selector->getWidth());
}

namespace
{
// How much wider a label's text is than the room its label gives it, when the framework then
// squeezes it sideways (0 when it fits, or when the label has room to wrap it into lines, which
// the framework does only where squeezing to its least scale would not be enough).
float overflowOf(juce::Label& label)
{
    const auto text = label.getText();
    if (text.isEmpty() || label.getWidth() <= 0)
        return 0.0f;
    auto& lookAndFeel = label.getLookAndFeel();
    const auto font = lookAndFeel.getLabelFont(label);
    const auto area = lookAndFeel.getLabelBorderSize(label).subtractedFrom(label.getLocalBounds());
    const float width = juce::GlyphArrangement::getStringWidth(font, text);
    const float room = static_cast<float>(area.getWidth());
    const float leastScale = label.getMinimumHorizontalScale() > 0.0f
                                 ? label.getMinimumHorizontalScale()
                                 : juce::Font::getDefaultMinimumHorizontalScaleFactor();
    const bool wraps = area.getHeight() >= 2.0f * font.getHeight() && width * leastScale >= room;
    return wraps ? 0.0f : std::max(0.0f, width - room);
}
} // namespace

// Every caption, and every slider's value at its least, its greatest and each whole value of a
// short range (the warm filter's settings), fits its room in the window without squeezing.
TEST_F(PluginEditorTest, CaptionsAndValuesFitWithoutSqueezing)
{
    open();
    std::set<juce::String> squeezed;
    const auto check = [&] {
        for (auto* label : td::descendantsOf<juce::Label>(*editor))
            if (overflowOf(*label) > 0.01f)
                squeezed.insert(label->getText());
    };
    check();
    for (auto* row : td::descendantsOf<td::SliderRow>(*editor))
    {
        auto& slider = row->slider;
        const double low = slider.getMinimum(), high = slider.getMaximum(), before = slider.getValue();
        std::vector<double> values{ low, high };
        if (high - low <= 16.0 && slider.getInterval() >= 1.0)
            for (double v = low; v <= high; v += 1.0)
                values.push_back(v);
        for (const double v : values)
        {
            slider.setValue(v, juce::sendNotificationSync);
            check();
        }
        slider.setValue(before, juce::sendNotificationSync);
    }
    for (const auto& text : squeezed)
        ADD_FAILURE() << "squeezed: " << text;
}

// A menu's box shows its every item whole: the box draws its text on one line, unsqueezed, and
// would cut an item short with an ellipsis ("4-pole Ladder L...").
TEST_F(PluginEditorTest, EveryMenuItemFitsItsBox)
{
    open();
    for (auto* box : td::descendantsOf<juce::ComboBox>(*editor))
    {
        auto* label = td::descendantsOf<juce::Label>(*box).at(0);
        auto& lookAndFeel = label->getLookAndFeel();
        const float room = static_cast<float>(
            lookAndFeel.getLabelBorderSize(*label).subtractedFrom(label->getLocalBounds()).getWidth());
        for (int i = 0; i < box->getNumItems(); ++i)
        {
            const auto text = box->getItemText(i);
            box->setSelectedItemIndex(i, juce::dontSendNotification);
            ASSERT_EQ(label->getText(), text);
            EXPECT_LE(juce::GlyphArrangement::getStringWidth(lookAndFeel.getLabelFont(*label), text), room)
                << text << " in a box " << box->getWidth() << " wide";
        }
    }
}

// With a scale and a mapping dropped together, the message line names the file that failed.
TEST_F(PluginEditorTest, ATuningParseErrorNamesItsFile)
{
    open();
    const auto goodScale = writeFile("good.scl", nineteenEdo);
    const auto goodMapping = writeFile("good.kbm", plainMapping);
    const auto badScale = writeFile("seven.scl", "! seven\nseven notes\nseven\n100.0\n");
    const auto badMapping = writeFile("broken.kbm", "! map\n0\n0\n127\n60\n69\nloud\n0\n");
    struct Case
    {
        juce::File scale, mapping;
        const char* expected;
    };
    const Case cases[] = {
        { badScale, goodMapping, "seven.scl, line 3: the note count \"seven\" is not a whole number." },
        { goodScale, badMapping, "broken.kbm, line 7: " },
        { badScale, juce::File(), "seven.scl, line 3: " },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.expected);
        juce::StringArray paths{ c.scale.getFullPathName() };
        if (c.mapping != juce::File())
            paths.add(c.mapping.getFullPathName());
        editor->filesDropped(paths, 0, 0);
        bool shown = false;
        for (const auto& text : tuningTexts())
            shown = shown || text.startsWith(c.expected);
        EXPECT_TRUE(shown) << tuningTexts().joinIntoString(" | ");
    }
    // A mapping chosen on its own is named as well.
    juce::String error;
    ASSERT_FALSE(processor->loadTuningFile(true, badMapping, error));
    EXPECT_TRUE(error.startsWith("broken.kbm, line 7: ")) << error;
}

namespace
{
// The panel of the canvas that holds `c`, as an index into `panels`; -1 for none.
int panelIndexOf(juce::Component* c, const std::vector<juce::Component*>& panels)
{
    for (size_t i = 0; i < panels.size(); ++i)
        if (panels[i]->isParentOf(c))
            return static_cast<int>(i);
    return -1;
}
} // namespace

// Tab starts at the Oscillator menu and reads the window column by column, each panel row by row.
TEST_F(PluginEditorTest, TabWalksTheWindowInReadingOrderFromTheOscillatorMenu)
{
    open();
    auto& c = canvas();
    const std::vector<juce::Component*> panels{ findChild<td::ModulePanel>(c),    findChild<td::CharacterPanel>(c),
                                                findChild<td::AdditiveColumn>(c), findChild<td::TuningPanel>(c),
                                                findChild<td::AmpPanel>(c),       findChild<td::PitchPanel>(c),
                                                findChild<td::FilterPanel>(c),    findChild<td::StatusBar>(c) };
    juce::KeyboardFocusTraverser traverser;
    const auto stops = traverser.getAllComponents(editor.get());
    ASSERT_GE(stops.size(), 55u);

    auto* first = stops.front();
    EXPECT_NE(dynamic_cast<juce::ComboBox*>(first), nullptr);
    EXPECT_NE(dynamic_cast<td::HeadingRow*>(first->getParentComponent()), nullptr);
    EXPECT_TRUE(panels[0]->isParentOf(first));
    EXPECT_EQ(traverser.getDefaultComponent(editor.get()), first);

    int panel = 0;
    juce::Component* previous = nullptr;
    for (auto* stop : stops)
    {
        const int index = panelIndexOf(stop, panels);
        ASSERT_GE(index, 0) << typeid(*stop).name();
        EXPECT_GE(index, panel) << "stop out of reading order";
        if (index == panel && previous != nullptr)
        {
            // Within a panel: never back up a row.
            const auto here = panels[index]->getLocalArea(stop, stop->getLocalBounds());
            const auto before = panels[index]->getLocalArea(previous, previous->getLocalBounds());
            EXPECT_GE(here.getCentreY() + 12, before.getCentreY()) << index;
            // Along one row, left to right (a value box follows its slider).
            if (std::abs(here.getCentreY() - before.getCentreY()) <= 4)
                EXPECT_GT(here.getCentreX(), before.getCentreX()) << index << " " << typeid(*stop).name();
        }
        panel = index;
        previous = stop;
    }
    EXPECT_EQ(panel, 7);

    // From the window around the editor, with no control focused, Tab enters at the Oscillator
    // menu and Shift+Tab at the last stop; inside the editor the framework's own walk goes on.
    td::TabEntry entry(*editor);
    EXPECT_EQ(entry.entryStop(true), first);
    EXPECT_EQ(entry.entryStop(false), stops.back());
    EXPECT_TRUE(panels[7]->isParentOf(stops.back()));
    juce::Component hostWindow;
    EXPECT_TRUE(entry.enter(juce::KeyPress(juce::KeyPress::tabKey), &hostWindow));
    EXPECT_TRUE(entry.enter(juce::KeyPress(juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0), nullptr));
    EXPECT_FALSE(entry.enter(juce::KeyPress(juce::KeyPress::tabKey), stops[3]));
    EXPECT_FALSE(entry.enter(juce::KeyPress('a'), nullptr));
}

// Every stop of the Tab walk shows that it holds the focus: the ring lies around it, clear of
// the control itself, and stands out from the accent behind it.
TEST_F(PluginEditorTest, EveryFocusStopShowsItsFocus)
{
    open();
    auto* ring = findChild<td::FocusRing>(canvas());
    ASSERT_NE(ring, nullptr);
    EXPECT_FALSE(ring->isVisible());
    juce::KeyboardFocusTraverser traverser;
    const auto stops = traverser.getAllComponents(editor.get());
    ASSERT_GE(stops.size(), 55u);
    for (int index : { 0, 7 })
    {
        td::setAccentColourIndex(index);
        for (auto* stop : stops)
        {
            SCOPED_TRACE(typeid(*stop).name());
            ring->follow(stop);
            ASSERT_TRUE(ring->isVisible());
            const auto area = canvas().getLocalArea(stop, stop->getLocalBounds());
            EXPECT_EQ(ring->getBounds(), area.expanded(td::FocusRing::margin));
            const auto image = ring->createComponentSnapshot(ring->getLocalBounds(), true, 1.0f);
            // The middle of the ring's top edge, drawn over the accent.
            const auto ink = juce::Colours::transparentBlack.overlaidWith(td::accentColour())
                                 .overlaidWith(image.getPixelAt(image.getWidth() / 2, 0));
            EXPECT_GE(td::contrastRatio(ink, td::accentColour()), 3.0f);
        }
    }
    // Focus outside the canvas hides it.
    juce::Component elsewhere;
    ring->follow(&elsewhere);
    EXPECT_FALSE(ring->isVisible());
}
