// The instrument's view in a host's window, resized by the host the way the framework's VST3
// hosting does it: the window asks the view's size check, takes the size it answers and hands it
// to the view with onSize.
#include "support/MessagePump.h"
#include "support/ScopedEnvironment.h"
#include "support/TempFolder.h"
#include "support/VirtualDisplay.h"
#include "testhost/HostedInstrument.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tormeldrizzek;
namespace td = tormeldrizzek;
using namespace tormeldrizzek::testhost;

namespace
{
class ViewSizeTest : public ::testing::Test
{
protected:
    // First, so that the framework finds the display when it opens its first window.
    testsupport::VirtualDisplay display;
    juce::ScopedJuceInitialiser_GUI framework;
    testsupport::TempFolder settings{ "td-view-size" };
    testsupport::ScopedEnvironment settingsFolder{ "TD_SETTINGS_DIR", settings.folder.getFullPathName() };
    testsupport::ScopedEnvironment presetsFolder{ "TD_PRESETS_DIR",
                                                  settings.folder.getChildFile("Presets").getFullPathName() };
};

bool hasSize(juce::Component& c, int w, int h)
{
    return std::abs(c.getWidth() - w) <= 1 && std::abs(c.getHeight() - h) <= 1;
}
} // namespace

TEST_F(ViewSizeTest, TheHostsSizeIsTakenWithinTheLimitsAndTheRatio)
{
    if (!testsupport::VirtualDisplay::available())
        GTEST_SKIP() << "no display, and Xvfb could not be started";
    juce::String error;
    auto host = HostedInstrument::load(juce::File(TD_VST3_BUNDLE), 48000.0, 512, error);
    ASSERT_NE(host, nullptr) << error;

    std::unique_ptr<juce::AudioProcessorEditor> view(host->plugin().createEditor());
    ASSERT_NE(view, nullptr);
    {
        juce::DocumentWindow window("Host", juce::Colours::black, 0);
        window.setUsingNativeTitleBar(true);
        window.setContentNonOwned(view.get(), true);
        window.addToDesktop();
        window.setVisible(true);
        td::testsupport::pumpMessagesUntil([&] { return hasSize(*view, 1160, 504); }, 5000);
        // The view opens at its design size.
        EXPECT_EQ(view->getWidth(), 1160);
        EXPECT_EQ(view->getHeight(), 504);

        const struct
        {
            int w, h, expectedW, expectedH;
        } cases[] = {
            { 1600, 1000, 1600, 695 },
            { 2000, 500, 1151, 500 },
            { 300, 300, 580, 252 },
            { 2500, 1100, 2320, 1008 },
        };
        for (const auto& c : cases)
        {
            view->setSize(c.w, c.h);
            td::testsupport::pumpMessagesUntil([&] { return hasSize(*view, c.expectedW, c.expectedH); }, 2000);
            EXPECT_NEAR(view->getWidth(), c.expectedW, 1) << c.w << "x" << c.h;
            EXPECT_NEAR(view->getHeight(), c.expectedH, 1) << c.w << "x" << c.h;
        }
        window.clearContentComponent();
    }
    view.reset();
}
