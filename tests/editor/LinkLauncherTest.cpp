// The link opener's exit code decides: a failing opener leads to the clipboard fallback, one that
// succeeds leads to nothing more.
#include "editor/LinkLauncher.h"

#include "support/MessagePump.h"

#include <gtest/gtest.h>

namespace td = tormeldrizzek;
using td::testsupport::pumpMessagesUntil;
using td::testsupport::pumpPendingMessages;

namespace
{
class LinkLauncherTest : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI gui;
};
} // namespace

TEST_F(LinkLauncherTest, OpenerExitCodeDecidesWhetherTheFallbackRuns)
{
    const struct
    {
        const char* program;
        bool fails;
    } cases[] = {
        { "true", false },
        { "false", true },                     // exits with 1
        { "td-no-such-opener-program", true }, // cannot be started: the child exits non-zero
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.program);
        td::LinkLauncher launcher(c.program);
        bool failed = false;
        const bool started = launcher.open("https://example.invalid/manual", [&failed] { failed = true; });
        EXPECT_TRUE(started);
        // The opener ends, then its failure (if any) is delivered on the message thread.
        ASSERT_TRUE(pumpMessagesUntil([&launcher] { return !launcher.isBusy(); }));
        pumpPendingMessages();
        EXPECT_EQ(failed, c.fails);
    }
}

TEST_F(LinkLauncherTest, AnEmptyAddressStartsNothing)
{
    td::LinkLauncher launcher("true");
    bool failed = false;
    EXPECT_FALSE(launcher.open("  ", [&failed] { failed = true; }));
    EXPECT_FALSE(launcher.isBusy());
    pumpPendingMessages();
    EXPECT_FALSE(failed);
}
