/*
 * Drives the resynthesis module page against a fake controls object and a host parameter tree,
 * checking what it enables, shows and sends back. The page reads the fake's status snapshot
 * whenever refreshChoices or timerCallback runs, filling its menus, root slider and status line
 * from it, while applyEnablement takes a status directly and only switches controls on and off.
 * User actions go the other way: moving the root, picking a menu item or loading a file lands in
 * the fake's recorded lists, which the tests read to tell shown values apart from sent ones. Speed
 * and loop skip the controls and are bound to host parameters.
 */
#include "editor/PluginLookAndFeel.h"
#include "editor/ResynthesisModulePage.h"

#include "ModuleTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace td = tormeldrizzek;
using namespace tormeldrizzek::moduletest;

namespace
{
// Each test gets a fresh host and fake controls, so the lists the fake records into start empty.
class ResynthesisPageTest : public ::testing::Test
{
protected:
    ProcessorWithTree host;
    FakeResynthesisControls controls;

    // Builds the page over the fixture's tree and controls and sizes it so its rows get laid out.
    std::unique_ptr<td::ResynthesisModulePage> makePage()
    {
        auto page = std::make_unique<td::ResynthesisModulePage>(host.tree(), controls);
        page->setBounds(0, 24, 280, 336);
        return page;
    }

    // One snapshot of the load button's caption and of whether each of six controls takes input,
    // so a whole expected table row compares in one place.
    struct Enablement
    {
        juce::String buttonText;
        bool load, fft, window, root, speed, loop;
    };

    static Enablement enablementOf(const td::ResynthesisModulePage& page)
    {
        // The three menus are judged by their combo alone, but root and speed by their whole row,
        // which those pointer-held rows are enabled and disabled as.
        return { page.loadButton.getButtonText(),  page.loadButton.isEnabled(), page.fftRow.combo.isEnabled(),
                 page.windowRow.combo.isEnabled(), page.rootRow->isEnabled(),   page.speedRow->isEnabled(),
                 page.loopRow.combo.isEnabled() };
    }
};

TEST_F(ResynthesisPageTest, WithNoSampleOnlyTheLoadButtonIsEnabled)
{
    auto page = makePage();
    const auto e = enablementOf(*page);
    EXPECT_EQ(e.buttonText, "Load Audio...");
    EXPECT_TRUE(e.load);
    EXPECT_FALSE(e.fft || e.window || e.root || e.speed || e.loop);
    EXPECT_EQ(page->statusRow.label.getText(), "No sample loaded.");
    // Captions stay enabled where only the menu follows the rule.
    EXPECT_TRUE(page->fftRow.label.isEnabled());
    // The root row is disabled as a whole, caption included, unlike the menu rows.
    EXPECT_FALSE(page->rootRow->label.isEnabled());
}

TEST_F(ResynthesisPageTest, EnablementFollowsTheAnalysisAndItsSource)
{
    using State = td::ResynthesisState;
    struct Case
    {
        State state;
        bool hasAnalysis, sourceAvailable;
        Enablement expected;
    };
    // Read across: the load button is always enabled and reads Replace... only while an analysis
    // is held and none is running; root, speed and loop need a held analysis outside analysing;
    // FFT size and window also need the source to be available.
    const Case cases[] = {
        { State::noSample, false, false, { "Load Audio...", true, false, false, false, false, false } },
        // A re-analysis is running on a held analysis: nothing may be changed meanwhile.
        { State::analysing, true, true, { "Load Audio...", true, false, false, false, false, false } },
        { State::ready, true, true, { "Replace...", true, true, true, true, true, true } },
        // The source was deleted after the analysis: it can be played but not analysed again.
        { State::ready, true, false, { "Replace...", true, false, false, true, true, true } },
        // A failed new load keeps the analysis it had.
        { State::failed, true, true, { "Replace...", true, true, true, true, true, true } },
        { State::failed, false, true, { "Load Audio...", true, false, false, false, false, false } },
    };

    auto page = makePage();
    for (const auto& c : cases)
    {
        td::ResynthesisManager::Status s;
        s.state = c.state;
        s.hasAnalysis = c.hasAnalysis;
        s.sourceAvailable = c.sourceAvailable;
        // Fed straight into applyEnablement, so the fake's status is not read; the same page is
        // reused, so each case must also undo what the previous one set.
        page->applyEnablement(s);
        const auto e = enablementOf(*page);
        // Names the case in failure output: the state as its integer, then held or none, then
        // available or missing.
        const auto label = juce::String((int) c.state) + (c.hasAnalysis ? " held" : " none")
                           + (c.sourceAvailable ? " available" : " missing");
        EXPECT_EQ(e.buttonText, c.expected.buttonText) << label;
        EXPECT_EQ(e.load, c.expected.load) << label;
        EXPECT_EQ(e.fft, c.expected.fft) << label;
        EXPECT_EQ(e.window, c.expected.window) << label;
        EXPECT_EQ(e.root, c.expected.root) << label;
        EXPECT_EQ(e.speed, c.expected.speed) << label;
        EXPECT_EQ(e.loop, c.expected.loop) << label;
    }
}

TEST_F(ResynthesisPageTest, RootSliderShowsRootElseFundamentalElseTwoHundredWithinItsRange)
{
    struct Case
    {
        double rootHz, f0Hz, expected;
        juce::String text;
    };
    // The shown root is rootHz when nonzero, else f0Hz when nonzero, else 200, then clamped to
    // 20..2000: 5000 becomes 2000 and an f0 of 5 becomes 20. The text rounds to whole hertz, so
    // 130.8 reads 131 Hz.
    const Case cases[] = {
        { 0.0, 130.8, 130.8, "131 Hz" },
        { 0.0, 0.0, 200.0, "200 Hz" },
        { 5000.0, 0.0, 2000.0, "2000 Hz" },
        { 440.0, 100.0, 440.0, "440 Hz" },
        { 0.0, 5.0, 20.0, "20 Hz" },
        // Halves go to the even neighbour.
        { 262.5, 0.0, 262.5, "262 Hz" },
    };

    auto page = makePage();
    for (const auto& c : cases)
    {
        // Each case starts from a ready status so the slider is fed; only the two frequencies
        // vary.
        controls.status = readyStatus();
        controls.status.rootHz = c.rootHz;
        controls.status.f0Hz = c.f0Hz;
        page->refreshChoices();
        EXPECT_NEAR(page->rootRow->slider.getValue(), c.expected, 1e-9) << c.rootHz << " " << c.f0Hz;
        EXPECT_EQ(page->rootRow->slider.getTextFromValue(page->rootRow->slider.getValue()), c.text);
    }
    // Showing the manager's root never sends it back.
    EXPECT_TRUE(controls.roots.empty());

    auto& slider = page->rootRow->slider;
    EXPECT_DOUBLE_EQ(slider.getMinimum(), 20.0);
    EXPECT_DOUBLE_EQ(slider.getMaximum(), 2000.0);
    // Halfway along the track sits 200 Hz, the geometric middle of 20 and 2000, where a linear
    // track would put 1010.
    EXPECT_NEAR(slider.proportionOfLengthToValue(0.5), 200.0, 1e-6);
}

TEST_F(ResynthesisPageTest, MovingTheRootSendsItToTheManager)
{
    auto page = makePage();
    // A synchronous notification runs the slider's listener before setValue returns, so the root
    // is already recorded when the assertion reads it.
    page->rootRow->slider.setValue(330.0, juce::sendNotificationSync);
    ASSERT_EQ(controls.roots.size(), 1u);
    EXPECT_DOUBLE_EQ(controls.roots.front(), 330.0);
}

TEST_F(ResynthesisPageTest, AnalysisMenusListTheAcceptedSizesAndWindowsAndSendPicks)
{
    auto page = makePage();
    // Ids count from 1 in list order, so id 6 is 65536; sizes in between, such as 32768, are not
    // offered.
    EXPECT_EQ(itemTexts(page->fftRow.combo), juce::StringArray({ "1024", "2048", "4096", "8192", "16384", "65536" }));
    EXPECT_EQ(itemIds(page->fftRow.combo), (std::vector<int>{ 1, 2, 3, 4, 5, 6 }));
    EXPECT_EQ(itemTexts(page->windowRow.combo), juce::StringArray({ "Hann", "Hamming", "Rectangular" }));
    EXPECT_EQ(itemIds(page->windowRow.combo), (std::vector<int>{ 1, 2, 3 }));

    page->fftRow.combo.setSelectedId(6, juce::sendNotificationSync);
    page->windowRow.combo.setSelectedId(3, juce::sendNotificationSync);
    EXPECT_EQ(controls.fftSizes, (std::vector<int>{ 65536 }));
    EXPECT_EQ(controls.windows, (std::vector<td::ResynthesisWindow>{ td::ResynthesisWindow::rectangular }));
}

TEST_F(ResynthesisPageTest, SnapshotSelectsTheMenusWithoutSendingThemBack)
{
    struct Case
    {
        int fftSize;
        td::ResynthesisWindow window;
        int fftId, windowId;
    };
    // A size maps to its menu id, 16384 to 5, and a window to its id, rectangular to 3.
    const Case cases[] = {
        { 1024, td::ResynthesisWindow::hann, 1, 1 },
        { 2048, td::ResynthesisWindow::hamming, 2, 2 },
        { 16384, td::ResynthesisWindow::rectangular, 5, 3 },
        { 65536, td::ResynthesisWindow::hann, 6, 1 },
        // Not in the menu: shown as the first item.
        { 32768, td::ResynthesisWindow::hann, 1, 1 },
    };
    auto page = makePage();
    for (const auto& c : cases)
    {
        controls.status = readyStatus();
        controls.status.fftSize = c.fftSize;
        controls.status.window = c.window;
        page->refreshChoices();
        EXPECT_EQ(page->fftRow.combo.getSelectedId(), c.fftId) << c.fftSize;
        EXPECT_EQ(page->windowRow.combo.getSelectedId(), c.windowId) << c.fftSize;
    }
    // refreshChoices selected every item above, yet nothing reached the controls' recorded lists.
    EXPECT_TRUE(controls.fftSizes.empty());
    EXPECT_TRUE(controls.windows.empty());
}

TEST_F(ResynthesisPageTest, SpeedAndLoopAreBoundToTheirParameters)
{
    auto page = makePage();
    EXPECT_EQ(page->speedRow->label.getText(), "Speed");
    EXPECT_EQ(page->loopRow.label.getText(), "Loop");
    EXPECT_EQ(itemTexts(page->loopRow.combo), juce::StringArray({ "Loop", "One-shot" }));

    // The second item, One-shot, stores 1 in the loop parameter, one less than its menu id.
    page->loopRow.combo.setSelectedId(2, juce::sendNotificationSync);
    EXPECT_EQ(juce::roundToInt(host.value("resynthesisLoop")), 1);

    auto& speed = host.parameter("resynthesisSpeed");
    // Set through the host in normalised form; the slider follows, and the next step checks the
    // opposite direction.
    speed.setValueNotifyingHost(speed.convertTo0to1(2.0f));
    EXPECT_NEAR(page->speedRow->slider.getValue(), 2.0, 1e-3);

    page->speedRow->slider.setValue(0.5, juce::sendNotificationSync);
    EXPECT_NEAR(host.value("resynthesisSpeed"), 0.5f, 1e-3f);
}

TEST_F(ResynthesisPageTest, RowsSitOnPageRowsThreeToNine)
{
    auto page = makePage();
    // Each row is 24 pixels tall and full width, row n starting at (n - 1) * 24: status on row 3
    // at 48, loop on row 9 at 192.
    EXPECT_EQ(page->statusRow.getBounds(), juce::Rectangle<int>(0, 48, 280, 24));
    EXPECT_EQ(page->sampleRow.getBounds(), juce::Rectangle<int>(0, 72, 280, 24));
    EXPECT_EQ(page->fftRow.getBounds(), juce::Rectangle<int>(0, 96, 280, 24));
    EXPECT_EQ(page->windowRow.getBounds(), juce::Rectangle<int>(0, 120, 280, 24));
    EXPECT_EQ(page->rootRow->getBounds(), juce::Rectangle<int>(0, 144, 280, 24));
    EXPECT_EQ(page->speedRow->getBounds(), juce::Rectangle<int>(0, 168, 280, 24));
    EXPECT_EQ(page->loopRow.getBounds(), juce::Rectangle<int>(0, 192, 280, 24));
    EXPECT_EQ(page->speedRowNumber, 8);
    EXPECT_EQ(page->loopRowNumber, 9);
    EXPECT_EQ(page->sampleRow.label.getText(), "Sample");
    EXPECT_EQ(page->rootRow->label.getText(), "Root");
}

TEST_F(ResynthesisPageTest, PollFollowsTheManagersProgressText)
{
    auto page = makePage();
    // While analysing, the manager's progress text is copied into the status line and the menus
    // lock.
    controls.status.state = td::ResynthesisState::analysing;
    controls.status.text = "Analysing tine.wav: 10%";
    page->timerCallback();
    EXPECT_EQ(page->statusRow.label.getText(), "Analysing tine.wav: 10%");
    EXPECT_EQ(page->loadButton.getButtonText(), "Load Audio...");
    EXPECT_FALSE(page->fftRow.combo.isEnabled());

    // The ready status carries new text, which makes the poll re-read the menus, so 8192 selects
    // id 4.
    controls.status = readyStatus();
    controls.status.fftSize = 8192;
    page->timerCallback();
    EXPECT_EQ(page->statusRow.label.getText(), "Ready: tine.wav");
    EXPECT_EQ(page->fftRow.combo.getSelectedId(), 4);
    EXPECT_EQ(page->loadButton.getButtonText(), "Replace...");

    // Same text: the menus are not re-read, but the enablement follows the tick.
    controls.status.fftSize = 1024;
    controls.status.sourceAvailable = false;
    page->timerCallback();
    EXPECT_EQ(page->fftRow.combo.getSelectedId(), 4);
    EXPECT_FALSE(page->fftRow.combo.isEnabled());
}

TEST_F(ResynthesisPageTest, FailedLoadShowsTheErrorUntilTheManagersTextChanges)
{
    auto page = makePage();
    const auto missing = host.settings.dir.getChildFile("gone.wav");
    // The fake answers the next load with this error, which the page shows at once rather than on
    // a poll.
    controls.loadError = "gone.wav could not be found.";

    page->loadChosenFile(missing);
    ASSERT_EQ(controls.loads.size(), 1u);
    EXPECT_EQ(controls.loads.front(), missing);
    EXPECT_EQ(page->statusRow.label.getText(), "gone.wav could not be found.");

    // The manager's text has not changed since the load, so the poll leaves the error in place.
    page->timerCallback();
    EXPECT_EQ(page->statusRow.label.getText(), "gone.wav could not be found.");

    controls.status = readyStatus();
    // Now the manager's text differs, and the poll replaces the error with it.
    page->timerCallback();
    EXPECT_EQ(page->statusRow.label.getText(), "Ready: tine.wav");
}

TEST_F(ResynthesisPageTest, CancelledChooserChangesNothing)
{
    auto page = makePage();
    // A default File is what a cancelled chooser yields: no load reaches the controls and the
    // status keeps its first text.
    page->loadChosenFile(juce::File());
    EXPECT_TRUE(controls.loads.empty());
    EXPECT_EQ(page->statusRow.label.getText(), "No sample loaded.");
}

TEST_F(ResynthesisPageTest, ProcessorsErrorForAMissingFileReachesTheStatusLine)
{
    // Built on the real processor as its controls, so the error text comes from the processor's
    // own load path.
    td::ResynthesisModulePage page(host.tree(), host.processor);
    page.loadChosenFile(host.settings.dir.getChildFile("missing.wav"));
    EXPECT_EQ(page.statusRow.label.getText(), "missing.wav could not be found.");
    // The failed load held no analysis, so the button still offers a first load.
    EXPECT_EQ(page.loadButton.getButtonText(), "Load Audio...");
}

TEST_F(ResynthesisPageTest, PollRunsOnlyWhileThePageIsVisible)
{
    auto page = makePage();
    // Hidden, the page does not poll; shown, it polls every 100 ms; hidden again, it stops.
    page->setVisible(false);
    EXPECT_FALSE(page->isTimerRunning());
    page->setVisible(true);
    EXPECT_TRUE(page->isTimerRunning());
    EXPECT_EQ(page->getTimerInterval(), 100);
    page->setVisible(false);
    EXPECT_FALSE(page->isTimerRunning());
}

TEST_F(ResynthesisPageTest, RendersWithTheLookAndFeel)
{
    td::PluginLookAndFeel lookAndFeel;
    auto page = makePage();
    page->setLookAndFeel(&lookAndFeel);
    controls.status = readyStatus();
    // A ready status is read in first so the render covers a fully fed page.
    page->refreshChoices();
    EXPECT_TRUE(rendersSomething(*page));
    page->setLookAndFeel(nullptr);
}
} // namespace

// A sample without a clear pitch: its sentence shows in the status line and goes once to the
// message line, not again on every poll, and again for the next such sample.
TEST_F(ResynthesisPageTest, ANoticeReachesTheStatusLineAndOnceTheMessageLine)
{
    auto page = makePage();
    juce::StringArray told, withdrawn;
    // Both callbacks only record their text, so the counts below show how often the page called
    // each.
    page->onNotice = [&told](const juce::String& text) { told.add(text); };
    page->onNoticeWithdrawn = [&withdrawn](const juce::String& text) { withdrawn.add(text); };

    const juce::String sentence = "hiss.wav has no clear pitch; the root is set to 261.6 Hz (middle C), where it "
                                  "plays as recorded.";
    controls.status = readyStatus();
    controls.status.text = sentence;
    controls.status.notice = sentence;
    page->timerCallback();
    // A second poll with the same notice must not tell it again.
    page->timerCallback();
    EXPECT_EQ(page->statusRow.label.getText(), sentence);
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told[0], sentence);

    // A fresh ready status carries no notice, so the held one is withdrawn and not told anew.
    controls.status = readyStatus();
    page->timerCallback();
    EXPECT_EQ(told.size(), 1);
    // The notice no longer holds: the message line is told to drop it.
    ASSERT_EQ(withdrawn.size(), 1);
    EXPECT_EQ(withdrawn[0], sentence);

    // A different sentence is a new notice and is told, though the previous one was told and
    // withdrawn.
    controls.status.text = controls.status.notice =
        "room.wav has no clear pitch; the root is set to 261.6 Hz (middle C), where it plays as recorded.";
    page->timerCallback();
    EXPECT_EQ(told.size(), 2);
}
