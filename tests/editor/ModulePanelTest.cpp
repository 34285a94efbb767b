/*
 * Tests the oscillator module panel: a heading with a type menu, over one page per oscillator
 * type, of which the tests expect exactly one to be visible. Each test builds a panel over a real
 * processor's parameter tree and recording fakes of the module and resynthesis controls. It then
 * drives the panel through the menu, which writes the type to the controls, or through setModule
 * and refreshChoices, which follow the controls without writing. The tests check the visible page,
 * the callbacks, row placement and the two-way parameter attachments. The fixture's helpers find
 * the visible page and look up generic pages and captioned slider rows.
 */
#include "editor/ClassicModulePage.h"
#include "editor/GenericModulePage.h"
#include "editor/ModulePanel.h"
#include "editor/PluginLookAndFeel.h"
#include "editor/ResynthesisModulePage.h"
#include "editor/SliderWidgets.h"

#include "ModuleTestSupport.h"

#include <gtest/gtest.h>

namespace td = tormeldrizzek;
using namespace tormeldrizzek::moduletest;
using td::OscillatorType;

namespace
{
// Panels made by makePanel live in the test bodies, so they are destroyed before these members,
// which they refer to; host is declared first so its GUI initialiser exists before anything else
// is built.
class ModulePanelTest : public ::testing::Test
{
protected:
    ProcessorWithTree host;
    FakeModuleControls modules;
    FakeResynthesisControls resynthesis;

    // Each call builds a fresh panel that reads the fakes' current state, so a test sets
    // modules.type or modules.waveform before calling. The 280 by 360 bounds give the layout
    // numbers checked below: a 24-pixel heading and a 336-pixel page.
    std::unique_ptr<td::ModulePanel> makePanel()
    {
        auto panel = std::make_unique<td::ModulePanel>(host.tree(), modules, resynthesis);
        panel->setBounds(0, 0, 280, 360);
        return panel;
    }

    // Returns the index of the visible page, or -1 when none is. When several are visible it
    // records a failure without stopping and returns the last one found.
    static int visiblePage(const td::ModulePanel& panel)
    {
        int shown = -1;
        for (int i = 0; i < td::numOscillatorTypes; ++i)
            if (panel.pages[(size_t) i]->isVisible())
            {
                EXPECT_EQ(shown, -1) << "more than one page is visible";
                shown = i;
            }
        return shown;
    }

    // A page's index in pages equals the enum value of its type, so the type is used directly as
    // the index.
    static td::GenericModulePage& genericPage(td::ModulePanel& panel, OscillatorType type)
    {
        auto* page = dynamic_cast<td::GenericModulePage*>(panel.pages[(size_t) type].get());
        EXPECT_NE(page, nullptr);
        return *page;
    }

    // Skips rows that are not sliders, such as combo rows, and returns the first slider row whose
    // label text matches exactly; nullptr when no row matches.
    static td::SliderRow* sliderRowCaptioned(td::GenericModulePage& page, const juce::String& caption)
    {
        for (auto& placed : page.rows)
            if (auto* row = dynamic_cast<td::SliderRow*>(placed.component.get()))
                if (row->label.getText() == caption)
                    return row;
        return nullptr;
    }
};

// Menu order and id order differ: each id is the type's enum value plus one, while the items are
// listed in display order.
TEST_F(ModulePanelTest, TypeMenuListsTheSixTypesInMenuOrderWithIdsOfTypePlusOne)
{
    auto panel = makePanel();
    EXPECT_EQ(itemTexts(panel->typeBox),
              juce::StringArray({ "Classic", "Resynthesis", "Modulation", "Geometric", "Arithmetic", "Split String" }));
    // For example, Resynthesis is type 5 and so has id 6, and Geometric is type 1 and has id 2; no
    // id is zero.
    EXPECT_EQ(itemIds(panel->typeBox), (std::vector<int>{ 1, 6, 4, 2, 3, 5 }));
    EXPECT_EQ(panel->heading.title, "Oscillator");
    EXPECT_EQ(panel->heading.rightControl, &panel->typeBox);
    EXPECT_EQ(panel->heading.rightWidth, 120);
}

// Page 0 is the classic page, pages 1 to 4 are generic and page 5 is the resynthesis page.
TEST_F(ModulePanelTest, EveryTypeGetsThePageKindItsCatalogueEntryAsksFor)
{
    auto panel = makePanel();
    EXPECT_NE(dynamic_cast<td::ClassicModulePage*>(panel->pages[0].get()), nullptr);
    for (int t = 1; t <= 4; ++t)
        EXPECT_NE(dynamic_cast<td::GenericModulePage*>(panel->pages[(size_t) t].get()), nullptr) << t;
    EXPECT_NE(dynamic_cast<td::ResynthesisModulePage*>(panel->pages[5].get()), nullptr);
}

// Construction selects the processor's type in the menu without writing it back, so the fake
// records no setOscillatorType call.
TEST_F(ModulePanelTest, ConstructionShowsThePageOfTheProcessorsType)
{
    modules.type = OscillatorType::modulation;
    auto panel = makePanel();
    EXPECT_EQ(panel->typeBox.getSelectedId(), 4);
    EXPECT_EQ(visiblePage(*panel), 3);
    EXPECT_TRUE(modules.typeCalls.empty());
    // The heading spans the full width at 24 pixels high, and the page takes the remaining 360 -
    // 24 = 336 pixels below it.
    EXPECT_EQ(panel->heading.getBounds(), juce::Rectangle<int>(0, 0, 280, 24));
    EXPECT_EQ(panel->pages[3]->getBounds(), juce::Rectangle<int>(0, 24, 280, 336));
}

// A user pick arrives as a synchronous menu notification: the type is written once to the
// controls, the page switches and the callback reports it.
TEST_F(ModulePanelTest, PickingSplitStringSetsTheTypeShowsItsPageAndReportsIt)
{
    auto panel = makePanel();
    std::vector<OscillatorType> reported;
    panel->onTypeChanged = [&](OscillatorType t) { reported.push_back(t); };

    panel->typeBox.setSelectedId(5, juce::sendNotificationSync);

    EXPECT_EQ(modules.typeCalls, (std::vector<OscillatorType>{ OscillatorType::splitString }));
    EXPECT_EQ(visiblePage(*panel), 4);
    EXPECT_EQ(reported, (std::vector<OscillatorType>{ OscillatorType::splitString }));
}

// Each generic page places its controls on fixed rows, in order. Row r occupies y = (r - 1) * 24
// at full width, so Interval on row 7 starts at y 144.
TEST_F(ModulePanelTest, GenericPagesPlaceTheCatalogueControlsOnTheirRows)
{
    struct Case
    {
        OscillatorType type;
        std::vector<std::pair<int, juce::String>> rows; // page row, caption
    };
    const Case cases[] = {
        { OscillatorType::geometric, { { 7, "Interval" }, { 8, "Brightness" } } },
        { OscillatorType::arithmetic, { { 7, "Step" }, { 8, "Brightness" } } },
        { OscillatorType::modulation,
          { { 3, "Algorithm" },
            { 4, "Car. Tuning" },
            { 5, "Mod. Tuning" },
            { 6, "Mod. Attack" },
            { 7, "Mod. Decay" },
            { 8, "Mod. Sustain" },
            { 9, "Mod. Release" },
            { 10, "Mod Index" },
            { 11, "Car. FB" },
            { 12, "Mod. FB" } } },
        { OscillatorType::splitString,
          { { 5, "Decay" }, { 6, "Brightness" }, { 7, "Seg 1 Tuning" }, { 8, "Seg 2 Tuning" }, { 9, "Tension" } } },
    };

    auto panel = makePanel();
    for (const auto& c : cases)
    {
        // Shows the page first, so its rows are checked as laid out on the visible page.
        panel->setModule(c.type);
        auto& page = genericPage(*panel, c.type);
        ASSERT_EQ(page.rows.size(), c.rows.size()) << (int) c.type;
        for (size_t i = 0; i < c.rows.size(); ++i)
        {
            const auto& placed = page.rows[i];
            EXPECT_EQ(placed.row, c.rows[i].first);
            EXPECT_EQ(placed.component->getBounds(), juce::Rectangle<int>(0, (c.rows[i].first - 1) * 24, 280, 24));
            EXPECT_TRUE(placed.component->isVisible());
            juce::String caption;
            // Rows are either slider rows or combo rows; any other kind leaves the caption empty
            // and fails the comparison.
            if (auto* slider = dynamic_cast<td::SliderRow*>(placed.component.get()))
                caption = slider->label.getText();
            else if (auto* combo = dynamic_cast<td::ComboRow*>(placed.component.get()))
                caption = combo->label.getText();
            EXPECT_EQ(caption, c.rows[i].second) << (int) c.type << " row " << c.rows[i].first;
            // Rows 1 and 2 of every page stay empty.
            EXPECT_GE(placed.row, 3);
        }
    }
}

// Checks both directions of each attachment: moving the slider sets the parameter, and setting the
// parameter moves the slider.
TEST_F(ModulePanelTest, GenericSlidersMoveTheirParametersAndFollowThem)
{
    auto panel = makePanel();
    struct Case
    {
        OscillatorType type;
        const char* caption;
        const char* id;
        float plain;
    };
    // Values on each control's snap grid, so the slider lands exactly on them.
    const Case cases[] = {
        { OscillatorType::splitString, "Tension", "splitTension", 37.5f },
        { OscillatorType::geometric, "Interval", "geometricInterval", 1200.0f },
        { OscillatorType::modulation, "Mod Index", "modIndex", 62.5f },
    };
    for (const auto& c : cases)
    {
        auto* row = sliderRowCaptioned(genericPage(*panel, c.type), c.caption);
        ASSERT_NE(row, nullptr) << c.caption;

        row->slider.setValue(c.plain, juce::sendNotificationSync);
        // The tolerance scales with the value, with a floor of 1e-3: for 1200 it is 1.2, and for
        // 37.5 it is 0.0375.
        EXPECT_NEAR(host.value(c.id), c.plain, 1e-3f * std::max(1.0f, std::abs(c.plain))) << c.id;

        auto& parameter = host.parameter(c.id);
        // The expected slider value is worked out from the parameter's own range before the
        // change, so the test does not depend on how that range maps.
        const float other = parameter.convertFrom0to1(0.25f);
        parameter.setValueNotifyingHost(0.25f);
        EXPECT_NEAR(row->slider.getValue(), other, 1e-3 * std::max(1.0f, std::abs(other))) << c.id;
    }
}

// Menu ids 1 to 4 map to plain values 0 to 3: plain 2 selects id 3, and picking id 4 stores 3.
TEST_F(ModulePanelTest, ModulationAlgorithmMenuFollowsItsParameter)
{
    auto panel = makePanel();
    auto& page = genericPage(*panel, OscillatorType::modulation);
    // The algorithm menu is the first placed row of the modulation page, which is row 3.
    auto* row = dynamic_cast<td::ComboRow*>(page.rows.front().component.get());
    ASSERT_NE(row, nullptr);

    EXPECT_EQ(itemTexts(row->combo), juce::StringArray({ "FM", "PM", "RM", "AM" }));
    EXPECT_EQ(itemIds(row->combo), (std::vector<int>{ 1, 2, 3, 4 }));

    auto& parameter = host.parameter("modAlgorithm");
    parameter.setValueNotifyingHost(parameter.convertTo0to1(2.0f));
    EXPECT_EQ(row->combo.getSelectedId(), 3);

    row->combo.setSelectedId(4, juce::sendNotificationSync);
    EXPECT_EQ(juce::roundToInt(host.value("modAlgorithm")), 3);
}

// refreshChoices re-reads the fakes and selects the type without writing it back, yet still fires
// onTypeChanged once, and it updates every page, not only the visible one.
TEST_F(ModulePanelTest, RefreshChoicesFollowsTheProcessorWithoutCallingTheMenuHandler)
{
    auto panel = makePanel();
    auto& resynthesisPage = dynamic_cast<td::ResynthesisModulePage&>(*panel->pages[5]);
    auto& classicPage = dynamic_cast<td::ClassicModulePage&>(*panel->pages[0]);

    std::vector<OscillatorType> reported;
    panel->onTypeChanged = [&](OscillatorType t) { reported.push_back(t); };

    modules.type = OscillatorType::modulation;
    // A stored waveform of 20 lies past the 14 menu items and shows as the last item, Primes.
    modules.waveform = 20;
    resynthesis.status = readyStatus();
    panel->refreshChoices();

    EXPECT_EQ(panel->typeBox.getSelectedId(), 4);
    EXPECT_TRUE(modules.typeCalls.empty());
    EXPECT_EQ(visiblePage(*panel), 3);
    EXPECT_EQ(reported, (std::vector<OscillatorType>{ OscillatorType::modulation }));
    // The hidden pages were refreshed too.
    EXPECT_EQ(classicPage.waveformRow.combo.getText(), "Primes");
    EXPECT_EQ(resynthesisPage.statusRow.label.getText(), "Ready: tine.wav");
    EXPECT_EQ(resynthesisPage.loadButton.getButtonText(), "Replace...");
}

// Stored waveforms are shown clamped to the menu: 20 gives the last item, -4 the first, and 9 and
// 4 pick items at those indexes.
TEST_F(ModulePanelTest, ClassicWaveformMenuIsLimitedAndReportsPicks)
{
    struct Case
    {
        int stored;
        juce::String shown;
    };
    const Case cases[] = { { 20, "Primes" }, { -4, "Sine" }, { 9, "Golden" }, { 4, "Sawtooth" } };
    for (const auto& c : cases)
    {
        modules.waveform = c.stored;
        auto panel = makePanel();
        auto& page = dynamic_cast<td::ClassicModulePage&>(*panel->pages[0]);
        EXPECT_EQ(page.waveformRow.combo.getText(), c.shown) << c.stored;
    }

    modules.waveform = 0;
    auto panel = makePanel();
    auto& page = dynamic_cast<td::ClassicModulePage&>(*panel->pages[0]);
    EXPECT_EQ(
        itemTexts(page.waveformRow.combo),
        juce::StringArray({ "Sine", "Warm", "Triangle", "Semisine", "Sawtooth", "Square", "Pulse 1/3", "Pulse 1/4",
                            "Pulse 1/5", "Golden", "Maj Min Stack", "Major", "Neutral Stack", "Primes" }));
    // Ids are the index plus one: index 13 has id 14, so picking id 10 reports waveform 9.
    EXPECT_EQ(page.waveformRow.combo.getItemId(13), 14);
    // The waveform row sits at y 144, the same place as row 7 under the generic pages' 24-pixel
    // rows.
    EXPECT_EQ(page.waveformRow.getBounds(), juce::Rectangle<int>(0, 144, 280, 24));

    // The panel's callback is set after construction and still receives the page's report.
    panel->onWaveformChanged = [&] { modules.events.add("changed"); };
    page.waveformRow.combo.setSelectedId(10, juce::sendNotificationSync);
    // The controls are written before the panel's callback runs, which the shared events list
    // shows in order.
    EXPECT_EQ(modules.events, juce::StringArray({ "waveform 9", "changed" }));
    EXPECT_EQ(modules.waveform, 9);
}

// A type with no page shows the classic page, but the raw value, here 9, is still passed to
// onTypeChanged.
TEST_F(ModulePanelTest, TypeOutsideTheCatalogueShowsClassicButIsReportedUnchanged)
{
    auto panel = makePanel();
    panel->setModule(OscillatorType::resynthesis);
    std::vector<int> reported;
    panel->onTypeChanged = [&](OscillatorType t) { reported.push_back((int) t); };

    // pages holds numOscillatorTypes entries, so 9 is not a valid index.
    panel->setModule((OscillatorType) 9);
    EXPECT_EQ(visiblePage(*panel), 0);
    EXPECT_EQ(reported, (std::vector<int>{ 9 }));

    panel->setModule((OscillatorType) -1);
    EXPECT_EQ(visiblePage(*panel), 0);
}

// The resynthesis page polls on a 100 ms timer only while it is shown. No timer runs at
// construction because the classic page is shown then.
TEST_F(ModulePanelTest, ShowingTheResynthesisPageStartsItsPollAndHidingItStops)
{
    auto panel = makePanel();
    auto& page = dynamic_cast<td::ResynthesisModulePage&>(*panel->pages[5]);
    EXPECT_FALSE(page.isTimerRunning());

    panel->typeBox.setSelectedId(6, juce::sendNotificationSync);
    EXPECT_TRUE(page.isVisible());
    EXPECT_TRUE(page.isTimerRunning());
    EXPECT_EQ(page.getTimerInterval(), 100);

    panel->typeBox.setSelectedId(1, juce::sendNotificationSync);
    EXPECT_FALSE(page.isTimerRunning());
}

// The panel hands the directory provider on to the resynthesis page; calling the stored function
// returns the captured folder.
TEST_F(ModulePanelTest, InitialAudioDirectoryReachesTheResynthesisPage)
{
    auto panel = makePanel();
    const juce::File folder = host.settings.dir;
    panel->setInitialAudioDirectory([folder] { return folder; });
    auto& page = dynamic_cast<td::ResynthesisModulePage&>(*panel->pages[5]);
    ASSERT_TRUE((bool) page.initialAudioDirectory);
    EXPECT_EQ(page.initialAudioDirectory(), folder);
}

TEST_F(ModulePanelTest, EveryPageRendersWithTheLookAndFeel)
{
    td::PluginLookAndFeel lookAndFeel;
    auto panel = makePanel();
    panel->setLookAndFeel(&lookAndFeel);
    // Each page is shown in turn through setModule before it is rendered.
    for (int t = 0; t < td::numOscillatorTypes; ++t)
    {
        panel->setModule((OscillatorType) t);
        EXPECT_TRUE(rendersSomething(*panel->pages[(size_t) t])) << t;
    }
    EXPECT_TRUE(rendersSomething(*panel));
    // Clears the look-and-feel before the test ends so the panel no longer points at it.
    panel->setLookAndFeel(nullptr);
}
} // namespace
