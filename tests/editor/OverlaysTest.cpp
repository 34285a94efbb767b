/*
 * Tests two overlays: a drop overlay that shows a legend card of the file kinds it accepts and
 * ignores the mouse, and an info card with build details, a copy-debug-info row and three link
 * rows. Layout arithmetic at a 1160 by 504 size is checked against snapshot pixels. The info
 * card's click and hover handling is driven directly with synthetic mouse events. A link click
 * goes through the replaceable linkOpener; when the opener fails or is missing, the row shows
 * clipboard feedback for one second, driven by a timer that timerCallback or a visibility change
 * ends. Because the accent colour is global state, the fixture resets it around every test.
 */
#include "core/BuildInfo.h"
#include "editor/DropOverlay.h"
#include "editor/DroppedFiles.h"
#include "editor/GuiFonts.h"
#include "editor/InfoOverlay.h"
#include "editor/ReadableColour.h"
#include "editor/PluginLookAndFeel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace td = tormeldrizzek;

namespace
{
// Holds a GUI initialiser so fonts, components and snapshots work in each test.
class OverlaysTest : public ::testing::Test
{
protected:
    // setAccentColourIndex changes global state, so resetting it before and after each test keeps
    // one test's accent from reaching the next.
    void SetUp() override { td::setAccentColourIndex(0); }
    void TearDown() override { td::setAccentColourIndex(0); }

    // Builds a one-click event at a position in the target's own coordinates, with the target as
    // both the event and the original component, no modifiers and zero pressure, orientation,
    // rotation and tilt.
    static juce::MouseEvent eventAt(juce::Component& target, juce::Point<int> position)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), position.toFloat(),
                                juce::ModifierKeys(), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &target, &target, now,
                                position.toFloat(), now, 1, false);
    }

    // Lays the text out as glyphs, includes trailing whitespace in the bounding box and rounds the
    // width up to whole pixels.
    static int widthOf(const juce::Font& font, const juce::String& text)
    {
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText(font, text, 0.0f, 0.0f);
        return static_cast<int>(std::ceil(glyphs.getBoundingBox(0, -1, true).getWidth()));
    }

    // The three captions of the card, each with an address.
    static std::vector<td::InfoOverlay::Link> linksWithAddresses()
    {
        // Takes the captions from a default-built card and gives each a numbered address, counting
        // from 0, so that all three rows count as links.
        std::vector<td::InfoOverlay::Link> links;
        const td::InfoOverlay configured;
        for (const auto& link : configured.links())
            links.push_back({ link.caption, "https://example.invalid/" + juce::String(links.size()) });
        return links;
    }

    // The brightest pixel (0..255) of a row's text: how strongly the row is drawn.
    static float strongestTextLevel(const juce::Image& image, juce::Rectangle<int> row)
    {
        // Starts 20 pixels in from the row's left edge. Brightness is scaled to 0..255 and
        // truncated before the maximum is taken.
        int strongest = 0;
        for (int y = row.getY(); y < row.getBottom(); ++y)
            for (int x = row.getX() + 20; x < row.getRight(); ++x)
                strongest = std::max(strongest, static_cast<int>(image.getPixelAt(x, y).getBrightness() * 255.0f));
        return static_cast<float>(strongest);
    }

    juce::ScopedJuceInitialiser_GUI gui;
};

using R = juce::Rectangle<int>;
} // namespace

// Checks the three legend rows and that the audio row matches the loader exactly: the same
// extensions in the same order, each one recognised as audio.
TEST_F(OverlaysTest, DropLegendListsTheAcceptedFiles)
{
    const char* expected[3][3] = { { ".scl", "Scala scale", "Tuning" },
                                   { ".kbm", "Keyboard mapping", "Tuning" },
                                   { ".wav .aiff .aif .aifc .flac .ogg .opus .mp3 .au .w64 .caf", "Audio",
                                     "Resynthesis" } };
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_STREQ(td::DropOverlay::legendRows[i].fileTypes, expected[i][0]);
        EXPECT_STREQ(td::DropOverlay::legendRows[i].meaning, expected[i][1]);
        EXPECT_STREQ(td::DropOverlay::legendRows[i].destination, expected[i][2]);
    }
    // Every kind a drop loads, and only those.
    const auto listed = juce::StringArray::fromTokens(td::DropOverlay::legendRows[2].fileTypes, " ", "");
    // The patterns are semicolon-separated wildcards; stripping every '*' leaves extensions
    // spelled as in the legend.
    const auto loaded = juce::StringArray::fromTokens(td::audioFilePatterns().removeCharacters("*"), ";", "");
    EXPECT_EQ(listed, loaded);
    for (const auto& extension : listed)
        EXPECT_EQ(td::droppedFileKindFor(juce::File("/x/a" + extension)), td::DroppedFileKind::audio) << extension;
}

// The eleven audio kinds do not fit the 190-pixel column: they wrap onto a second line at full size
// instead of being squeezed or cut, and the card grows by that line.
TEST_F(OverlaysTest, DropLegendWrapsTheAudioKindsOntoTwoLines)
{
    td::DropOverlay overlay;
    overlay.setBounds(0, 0, 1160, 504);
    const auto image = overlay.createComponentSnapshot(overlay.getLocalBounds(), true, 1.0f);
    // The card is 172 + 12 = 184 high, at (504 - 184) / 2 = 160; the audio row, 30 high, starts at
    // 160 + 18 + 24 + 8 + 1 + 10 + 2 x 18 = 257; its types column is x 368..558.
    EXPECT_EQ(image.getPixelAt(360, 161).getARGB(), 0xFF1E1E1Eu);
    EXPECT_NE(image.getPixelAt(360, 159).getARGB(), 0xFF1E1E1Eu);
    // Counts pixels brighter than half within the types column, 368..558, between two rows of the
    // image.
    const auto lit = [&image](int y0, int y1) {
        int count = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 368; x < 558; ++x)
                count += image.getPixelAt(x, y).getBrightness() > 0.5f ? 1 : 0;
        return count;
    };
    // Two lines of 12 pixels centred in the row (260..272 and 272..284), with the blank between
    // them that one squeezed or cut line centred in the row would cover.
    EXPECT_GT(lit(261, 271), 30);
    EXPECT_GT(lit(273, 283), 30);
    // At most two stray pixels are allowed in the gap between the two lines.
    EXPECT_LE(lit(271, 273), 2);
    // Full size: the lines reach the column's right half (a squeezed line would end early).
    int rightmost = 0;
    // Scans the full 30-pixel audio row, from 257 to 287.
    for (int y = 257; y < 287; ++y)
        for (int x = 368; x < 558; ++x)
            if (image.getPixelAt(x, y).getBrightness() > 0.5f)
                rightmost = std::max(rightmost, x);
    // The brightest text must reach beyond x 518, the right part of the 190-pixel column.
    EXPECT_GT(rightmost, 368 + 150);
}

TEST_F(OverlaysTest, DropOverlayNeverTakesTheMouse)
{
    td::DropOverlay overlay;
    bool self = true, children = true;
    // Both flags start true, so a false result shows the call cleared them.
    overlay.getInterceptsMouseClicks(self, children);
    EXPECT_FALSE(self);
    EXPECT_FALSE(children);
    EXPECT_FALSE(overlay.isAccessible());
}

TEST_F(OverlaysTest, DropOverlayDrawsAShadedCardWithRightAlignedAccentDestinations)
{
    td::setAccentColourIndex(4); // 0xFF703030: red stands out against the grey card
    td::DropOverlay overlay;
    overlay.setBounds(0, 0, 1160, 504);
    const auto image = overlay.createComponentSnapshot(overlay.getLocalBounds(), true, 1.0f);

    // A pixel in the corner, outside the card, shows the shade: about 178 of 255 alpha (roughly
    // 70%), and almost black.
    const auto shade = image.getPixelAt(5, 5);
    EXPECT_NEAR(shade.getAlpha(), 178, 2);
    EXPECT_LT(shade.getRed(), 3);

    // Card at ((1160 - 460) / 2, (504 - 184) / 2) = (350, 160), outlined in the accent colour,
    // lightened until it reads on the card.
    const auto outline = td::readableOn(juce::Colour(0xFF703030), juce::Colour(0xFF1E1E1E));
    EXPECT_EQ(image.getPixelAt(350, 250), outline);
    EXPECT_EQ(image.getPixelAt(809, 250), outline);
    // Lightening for contrast keeps the hue within 0.02 of the accent.
    EXPECT_NEAR(outline.getHue(), juce::Colour(0xFF703030).getHue(), 0.02f);
    // Below the legend rows, the inside of the card shows the plain fill.
    EXPECT_EQ(image.getPixelAt(360, 320).getARGB(), 0xFF1E1E1Eu);

    // Legend rows start at 160 + 18 + 24 + 8 + 1 + 10 = 221; the destination column runs from
    // 350 + 18 + 190 + 114 = 672 to 792.
    const auto reddish = [&image](int x0, int x1, int y0, int y1) {
        int count = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
            {
                const auto c = image.getPixelAt(x, y);
                count += (c.getRed() > c.getGreen() + 30) ? 1 : 0;
            }
        return count;
    };
    for (int row = 0; row < 3; ++row)
    {
        const int top = 221 + 18 * row;
        // The rows are 18, 18 and 30 pixels high, so the third starts at 221 + 36 = 257, as in the
        // wrap test.
        const int height = row == 2 ? 30 : 18;
        // Right alignment: accent text appears in the last 22 pixels of the destination column and
        // none in its first 28.
        EXPECT_GT(reddish(770, 792, top, top + height), 0) << row;
        EXPECT_EQ(reddish(672, 700, top, top + height), 0) << row;
    }
}

TEST_F(OverlaysTest, InfoCardLinksAndTexts)
{
    td::InfoOverlay overlay;
    ASSERT_EQ(overlay.links().size(), 3u);
    EXPECT_EQ(overlay.links()[0].caption, "Changelog: what's new in the latest version");
    EXPECT_EQ(overlay.links()[1].caption, "User manual");
    EXPECT_EQ(overlay.links()[2].caption, "GitHub issue tracker");
    // -1 means that no row is showing feedback.
    EXPECT_EQ(overlay.getFeedbackIndex(), -1);
    EXPECT_FALSE(overlay.isAccessible());

    const auto font = overlay.rowFont();
    EXPECT_FLOAT_EQ(font.getHeight(), 10.0f);
    EXPECT_EQ(font.getTypefacePtr().get(), td::guiFonts::oxanium().get());

    // The card is wide enough for its widest line: the title in its own font, the four build
    // lines, and the debug and link captions, each with 20 pixels added. 36 more covers the
    // 18-pixel padding on each side.
    int widest = widthOf(td::jostFont(22.0f), "TORMEL DRIZZEK");
    for (const auto& text :
         { td::buildInfo::version(), td::buildInfo::author(), td::buildInfo::os(), td::buildInfo::cpu() })
        widest = std::max(widest, widthOf(font, text));
    widest = std::max(widest, widthOf(font, "Copy debug info") + 20);
    for (const auto& link : overlay.links())
        widest = std::max(widest, widthOf(font, link.caption) + 20);
    EXPECT_EQ(overlay.getCardWidth(), 36 + widest);
}

// The card is 265 high and centred, with its bands inset 18 pixels on each side. For example, the
// credits start at 18 + 24 = 42, and the last link ends at 229 + 18 = 247, leaving the 18-pixel
// bottom padding to 265.
TEST_F(OverlaysTest, InfoCardLayoutStacksItsBands)
{
    td::InfoOverlay overlay;
    overlay.setBounds(0, 0, 1160, 504);
    const auto layout = overlay.layoutCard();
    const int w = overlay.getCardWidth();
    const int x = (1160 - w) / 2;
    // Integer division: (504 - 265) / 2 = 119.
    const int y = (504 - 265) / 2;
    EXPECT_EQ(layout.card, R(x, y, w, 265));

    const struct
    {
        R band;
        int top, height;
    } cases[] = {
        { layout.title, 18, 24 },           { layout.credits, 42, 18 },         { layout.separators[0], 68, 1 },
        { layout.version, 79, 18 },         { layout.system, 97, 18 },          { layout.processor, 115, 18 },
        { layout.separators[1], 143, 1 },   { layout.debugInfo, 154, 18 },      { layout.separators[2], 182, 1 },
        { layout.linkRows.at(0), 193, 18 }, { layout.linkRows.at(1), 211, 18 }, { layout.linkRows.at(2), 229, 18 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.band, R(x + 18, y + c.top, w - 36, c.height)) << c.top;
    EXPECT_EQ(layout.linkRows.back().getBottom() + 18, layout.card.getBottom());
}

// Covers the three outcomes of a link click: the opener succeeds, the opener fails, or there is no
// opener.
TEST_F(OverlaysTest, LinkClickOpensThroughTheOpenerOrFallsBackToTheClipboard)
{
    // A build may leave the addresses empty, and such rows are not links: give these addresses.
    td::InfoOverlay overlay(linksWithAddresses());
    overlay.setBounds(0, 0, 1160, 504);
    overlay.setVisible(true);
    const auto layout = overlay.layoutCard();

    juce::StringArray opened;
    overlay.linkOpener = [&opened](const juce::String& url) {
        opened.add(url);
        return true;
    };
    // When the opener succeeds there is no feedback and no timer, and the card stays open.
    overlay.mouseDown(eventAt(overlay, layout.linkRows[1].getCentre()));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], overlay.links()[1].url);
    EXPECT_EQ(overlay.getFeedbackIndex(), -1);
    EXPECT_FALSE(overlay.isTimerRunning());
    EXPECT_TRUE(overlay.isVisible());

    overlay.linkOpener = [&opened](const juce::String& url) {
        opened.add(url);
        return false;
    };
    // When the opener returns false, the clicked row, index 2, shows feedback, and a 1000 ms timer
    // starts to end it.
    overlay.mouseDown(eventAt(overlay, layout.linkRows[2].getCentre()));
    EXPECT_EQ(opened.size(), 2);
    EXPECT_EQ(overlay.getFeedbackIndex(), 2);
    EXPECT_TRUE(overlay.isTimerRunning());
    EXPECT_EQ(overlay.getTimerInterval(), 1000);
    EXPECT_TRUE(overlay.isVisible());

    // A missing opener is handled like a failed one.
    overlay.linkOpener = nullptr;
    overlay.mouseDown(eventAt(overlay, layout.linkRows[0].getCentre()));
    EXPECT_EQ(overlay.getFeedbackIndex(), 0);
    EXPECT_TRUE(overlay.isTimerRunning());

    // The timer's tick clears the feedback and stops the timer.
    overlay.timerCallback();
    EXPECT_EQ(overlay.getFeedbackIndex(), -1);
    EXPECT_FALSE(overlay.isTimerRunning());
}

TEST_F(OverlaysTest, DebugRowShowsCopiedForOneSecond)
{
    td::InfoOverlay overlay;
    overlay.setBounds(0, 0, 1160, 504);
    overlay.setVisible(true);
    const auto layout = overlay.layoutCard();
    const auto before = overlay.createComponentSnapshot(layout.debugInfo, true, 1.0f);

    overlay.mouseDown(eventAt(overlay, layout.debugInfo.getCentre()));
    // The debug row's feedback index is 3, after the link rows 0 to 2.
    EXPECT_EQ(overlay.getFeedbackIndex(), 3);
    EXPECT_TRUE(overlay.isTimerRunning());
    EXPECT_EQ(overlay.getTimerInterval(), 1000);
    EXPECT_TRUE(overlay.isVisible());

    const auto copied = overlay.createComponentSnapshot(layout.debugInfo, true, 1.0f);
    bool differs = false;
    // Compares pixel by pixel and stops at the first difference.
    for (int y = 0; y < copied.getHeight() && !differs; ++y)
        for (int x = 0; x < copied.getWidth() && !differs; ++x)
            differs = copied.getPixelAt(x, y) != before.getPixelAt(x, y);
    EXPECT_TRUE(differs);

    // A second click restarts the period rather than ending it.
    overlay.mouseDown(eventAt(overlay, layout.debugInfo.getCentre()));
    EXPECT_EQ(overlay.getFeedbackIndex(), 3);
    EXPECT_TRUE(overlay.isTimerRunning());

    // Hidden while "Copied" shows, then opened again: the normal text is back.
    overlay.setVisible(false);
    overlay.setVisible(true);
    EXPECT_EQ(overlay.getFeedbackIndex(), -1);
    EXPECT_FALSE(overlay.isTimerRunning());
}

// Clicks on the card that miss every clickable row, and clicks outside the card, hide the overlay.
// The last point is 2 pixels right of and 3 pixels above the card's bottom-left corner, inside the
// card.
TEST_F(OverlaysTest, ClicksOutsideTheRowsHideTheCard)
{
    td::InfoOverlay overlay;
    overlay.setBounds(0, 0, 1160, 504);
    const auto layout = overlay.layoutCard();
    for (const auto point : { layout.title.getCentre(), layout.version.getCentre(), juce::Point<int>(5, 5),
                              layout.card.getBottomLeft().translated(2, -3) })
    {
        overlay.setVisible(true);
        overlay.mouseDown(eventAt(overlay, point));
        EXPECT_FALSE(overlay.isVisible()) << point.toString();
    }
}

// The pointing hand shows only over clickable rows, and leaving the overlay resets the cursor to
// the arrow.
TEST_F(OverlaysTest, PointingHandOverRowsOnly)
{
    td::InfoOverlay overlay(linksWithAddresses());
    overlay.setBounds(0, 0, 1160, 504);
    const auto layout = overlay.layoutCard();
    const juce::MouseCursor hand(juce::MouseCursor::PointingHandCursor);
    const juce::MouseCursor arrow(juce::MouseCursor::NormalCursor);

    overlay.mouseMove(eventAt(overlay, layout.debugInfo.getCentre()));
    EXPECT_TRUE(overlay.getMouseCursor() == hand);
    overlay.mouseMove(eventAt(overlay, layout.title.getCentre()));
    EXPECT_TRUE(overlay.getMouseCursor() == arrow);
    overlay.mouseMove(eventAt(overlay, layout.linkRows[2].getCentre()));
    EXPECT_TRUE(overlay.getMouseCursor() == hand);
    overlay.mouseExit(eventAt(overlay, { 0, 0 }));
    EXPECT_TRUE(overlay.getMouseCursor() == arrow);
}

TEST_F(OverlaysTest, InfoCardSnapshotIsNotBlank)
{
    td::InfoOverlay overlay;
    overlay.setBounds(0, 0, 1160, 504);
    const auto layout = overlay.layoutCard();
    const auto image = overlay.createComponentSnapshot(overlay.getLocalBounds(), true, 1.0f);
    // At the default accent index 0, the card's left edge at mid-height shows the outline, made
    // readable against the card fill.
    EXPECT_EQ(image.getPixelAt(layout.card.getX(), layout.card.getCentreY()),
              td::readableOn(juce::Colour(0xFF008080), juce::Colour(0xFF1E1E1E)));
    int white = 0;
    for (int y = layout.title.getY(); y < layout.title.getBottom(); ++y)
        for (int x = layout.title.getX(); x < layout.title.getRight(); ++x)
            white += image.getPixelAt(x, y).getBrightness() > 0.9f ? 1 : 0;
    // More than 50 near-white pixels in the title band show the title was drawn.
    EXPECT_GT(white, 50);
}

// Both an empty address and one made only of spaces make a row not offered. Clicks on such rows
// open nothing, show no feedback and, unlike other clicks on the card, leave it open.
TEST_F(OverlaysTest, RowsWithoutAnAddressAreDimmedAndInert)
{
    auto links = linksWithAddresses();
    links[0].url = {};
    links[2].url = "   ";
    td::InfoOverlay overlay(links);
    overlay.setBounds(0, 0, 1160, 504);
    overlay.setVisible(true);
    const auto layout = overlay.layoutCard();
    EXPECT_FALSE(td::InfoOverlay::isOffered(overlay.links()[0]));
    EXPECT_TRUE(td::InfoOverlay::isOffered(overlay.links()[1]));
    EXPECT_FALSE(td::InfoOverlay::isOffered(overlay.links()[2]));

    int calls = 0;
    overlay.linkOpener = [&calls](const juce::String&) {
        ++calls;
        return false;
    };
    for (const int row : { 0, 2 })
    {
        overlay.mouseDown(eventAt(overlay, layout.linkRows[static_cast<size_t>(row)].getCentre()));
        EXPECT_EQ(calls, 0) << row;
        EXPECT_EQ(overlay.getFeedbackIndex(), -1) << row;
        EXPECT_FALSE(overlay.isTimerRunning()) << row;
        EXPECT_TRUE(overlay.isVisible()) << row;
    }

    // Only a row that is a link shows the pointing hand.
    overlay.mouseMove(eventAt(overlay, layout.linkRows[0].getCentre()));
    EXPECT_EQ(overlay.getMouseCursor(), juce::MouseCursor(juce::MouseCursor::NormalCursor));
    overlay.mouseMove(eventAt(overlay, layout.linkRows[1].getCentre()));
    EXPECT_EQ(overlay.getMouseCursor(), juce::MouseCursor(juce::MouseCursor::PointingHandCursor));

    // Drawn dimmed: its brightest text pixel lies well below the offered row's white.
    const auto image = overlay.createComponentSnapshot(overlay.getLocalBounds(), true, 1.0f);
    const float offered = strongestTextLevel(image, layout.linkRows[1]);
    const float dimmed = strongestTextLevel(image, layout.linkRows[0]);
    EXPECT_GT(offered, 200.0f);
    // A dimmed row's brightest pixel stays below 60% of the offered row's.
    EXPECT_LT(dimmed, 0.6f * offered);
}

// showLinkFallback handles an opener that reports failure after the click. For an address on the
// card it marks that row, here index 1; for an address not on the card it shows no feedback.
TEST_F(OverlaysTest, AnOpenerThatFailsLaterStillLeadsToTheClipboard)
{
    td::InfoOverlay overlay(linksWithAddresses());
    overlay.setBounds(0, 0, 1160, 504);
    overlay.setVisible(true);
    const auto url = overlay.links()[1].url;

    overlay.showLinkFallback(url);
    EXPECT_EQ(overlay.getFeedbackIndex(), 1);
    EXPECT_TRUE(overlay.isTimerRunning());

    // Clears the first feedback, so the -1 that follows comes from the unknown address alone.
    overlay.timerCallback();
    overlay.showLinkFallback("https://example.invalid/not-on-the-card");
    EXPECT_EQ(overlay.getFeedbackIndex(), -1);
}
