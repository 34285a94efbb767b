/*
 * Draws a centred information card over a dimmed backdrop and turns clicks on its rows into
 * actions. layoutCard derives every rectangle from the component's bounds, the fixed row heights
 * and the width measured in the constructor; paint, mouseDown and mouseMove each recompute it, so
 * hit-testing matches what was drawn. A link row goes to linkOpener and falls back to copying its
 * address, the debug row copies the build summary, and any other click hides the overlay.
 * feedbackIndex names the row showing a copy notice until the one-second timer or a new showing
 * clears it.
 */
#include "editor/InfoOverlay.h"

#include "core/BuildInfo.h"
#include "editor/GuiFonts.h"
#include "editor/PluginLookAndFeel.h"
#include "editor/ReadableColour.h"

#include <IconData.h>

#include <algorithm>
#include <cmath>

// The web pages behind the link rows belong to the build's configuration (CMake's
// TD_CHANGELOG_URL, TD_MANUAL_URL and TD_ISSUES_URL); a build that sets none has empty links.
#ifndef TD_CHANGELOG_URL
#define TD_CHANGELOG_URL ""
#endif
#ifndef TD_MANUAL_URL
#define TD_MANUAL_URL ""
#endif
#ifndef TD_ISSUES_URL
#define TD_ISSUES_URL ""
#endif

namespace tormeldrizzek
{
namespace
{
// Pixel sizes of the card; textIndent is both where row text starts and the column left for the
// icon.
constexpr int margin = 18;
constexpr int rowHeight = 18;
constexpr int iconSize = 14;
constexpr int textIndent = 20;
// How long a copy notice stays before timerCallback clears it.
constexpr int feedbackMilliseconds = 1000;
// Alpha of the icon and caption of a row whose link has no address.
constexpr float unofferedOpacity = 0.4f;
const juce::Colour cardColour(0xFF1E1E1E);
const juce::String titleText("TORMEL DRIZZEK");
const juce::String copyCaption("Copy debug info");

// Width of one unwrapped line, whitespace included, rounded up so the widest line is never clipped
// by a fraction of a pixel.
int textWidth(const juce::Font& font, const juce::String& text)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText(font, text, 0.0f, 0.0f);
    return static_cast<int>(std::ceil(glyphs.getBoundingBox(0, -1, true).getWidth()));
}

// Must add the same pieces in the same order as layoutCard takes them off the card. With three
// links: 18+24+18+8+1+10+54+10+1+10+18+10+1+10+54+18 = 265 pixels.
int cardHeightFor(size_t linkCount)
{
    return margin + 24 + rowHeight + 8 + 1 + 10 + 3 * rowHeight + 10 + 1 + 10 + rowHeight + 10 + 1 + 10
           + static_cast<int>(linkCount) * rowHeight + margin;
}
} // namespace

// Three rows whose addresses come from the build macros above; an empty macro gives a row that
// isOffered rejects.
InfoOverlay::InfoOverlay()
    : InfoOverlay({ { "Changelog: what's new in the latest version", TD_CHANGELOG_URL },
                    { "User manual", TD_MANUAL_URL },
                    { "GitHub issue tracker", TD_ISSUES_URL } })
{
}

// The width is measured once, here; layoutCard never clamps it, so on a narrower overlay the card
// overhangs both sides equally.
InfoOverlay::InfoOverlay(std::vector<Link> linkRows)
    : linkList(std::move(linkRows)),
      versionText(buildInfo::version()),
      authorText(buildInfo::author()),
      osText(buildInfo::os()),
      cpuText(buildInfo::cpu()),
      copyIcon(juce::Drawable::createFromImageData(IconData::content_copy_svg, IconData::content_copy_svgSize)),
      linkIcon(juce::Drawable::createFromImageData(IconData::open_in_new_svg, IconData::open_in_new_svgSize))
{
    setAccessible(false);

    const auto font = rowFont();
    // The title is measured in its own Jost 22 font; the copy and link captions add textIndent
    // because their text starts after the icon.
    int widest = textWidth(jostFont(22.0f), titleText);
    for (const auto* text : { &versionText, &authorText, &osText, &cpuText })
        widest = std::max(widest, textWidth(font, *text));
    widest = std::max(widest, textWidth(font, copyCaption) + textIndent);
    for (const auto& link : linkList)
        widest = std::max(widest, textWidth(font, link.caption) + textIndent);
    cardWidth = 2 * margin + widest;
}

InfoOverlay::~InfoOverlay()
{
    // Stops a pending notice timer before the component is torn down.
    stopTimer();
}

juce::Font InfoOverlay::rowFont() const
{
    return juce::Font(withDefaultMetrics(juce::FontOptions(guiFonts::oxanium()).withHeight(10.0f)));
}

InfoOverlay::CardLayout InfoOverlay::layoutCard() const
{
    const auto bounds = getLocalBounds();
    // Integer division centres the card; with an odd leftover the extra pixel goes right or below,
    // e.g. width 401 and card 300 give 50 pixels left, 51 right.
    const int cardHeight = cardHeightFor(linkList.size());

    CardLayout layout;
    layout.card = { bounds.getX() + (bounds.getWidth() - cardWidth) / 2,
                    bounds.getY() + (bounds.getHeight() - cardHeight) / 2, cardWidth, cardHeight };

    auto area = layout.card;
    const int bandX = layout.card.getX() + margin;
    const int bandWidth = std::max(0, cardWidth - 2 * margin);
    // Each band takes its height off the top of the remaining area but keeps only the inner column
    // between the margins, so all rows share one x and width.
    const auto band = [&area, bandX, bandWidth](int height) {
        const auto strip = area.removeFromTop(height);
        return juce::Rectangle<int>(bandX, strip.getY(), bandWidth, strip.getHeight());
    };

    area.removeFromTop(margin);
    layout.title = band(24);
    layout.credits = band(rowHeight);
    area.removeFromTop(8);
    layout.separators[0] = band(1);
    area.removeFromTop(10);
    layout.version = band(rowHeight);
    layout.system = band(rowHeight);
    layout.processor = band(rowHeight);
    area.removeFromTop(10);
    layout.separators[1] = band(1);
    area.removeFromTop(10);
    layout.debugInfo = band(rowHeight);
    area.removeFromTop(10);
    layout.separators[2] = band(1);
    area.removeFromTop(10);
    // One row per link in linkList order, so linkRows[j] belongs to linkList[j] in paint and in
    // both mouse handlers.
    for (size_t i = 0; i < linkList.size(); ++i)
        layout.linkRows.push_back(band(rowHeight));
    return layout;
}

void InfoOverlay::paint(juce::Graphics& g)
{
    // Dims everything beneath the whole overlay before the card itself is filled.
    g.fillAll(juce::Colours::black.withAlpha(0.7f));
    const auto layout = layoutCard();

    g.setColour(cardColour);
    g.fillRect(layout.card);
    // Most accents are too dark to read on the dark card.
    const auto ink = readableOn(accentColour(), cardColour);
    g.setColour(ink);
    g.drawRect(layout.card, 1);

    g.setColour(juce::Colours::white);
    g.setFont(jostFont(22.0f));
    g.drawText(titleText, layout.title, juce::Justification::centredLeft, false);
    g.setFont(rowFont());
    g.drawText(authorText, layout.credits, juce::Justification::centredLeft, false);

    g.setColour(ink);
    for (const auto& separator : layout.separators)
        g.fillRect(separator);

    g.setColour(juce::Colours::white);
    g.drawText(versionText, layout.version, juce::Justification::centredLeft, false);
    g.drawText(osText, layout.system, juce::Justification::centredLeft, false);
    g.drawText(cpuText, layout.processor, juce::Justification::centredLeft, false);

    // Puts the icon at the row's left, centred vertically (2 pixels down in an 18-pixel row), then
    // the text textIndent pixels in; opacity dims both.
    const auto drawRow = [&g](juce::Rectangle<int> row, const juce::Drawable* icon, const juce::String& text,
                              float opacity = 1.0f) {
        if (icon != nullptr)
        {
            const juce::Rectangle<float> square(static_cast<float>(row.getX()),
                                                static_cast<float>(row.getY() + (row.getHeight() - iconSize) / 2),
                                                static_cast<float>(iconSize), static_cast<float>(iconSize));
            icon->drawWithin(g, square, juce::RectanglePlacement::centred, opacity);
        }
        g.setColour(juce::Colours::white.withAlpha(opacity));
        g.drawText(text, row.withTrimmedLeft(textIndent).withWidth(std::max(0, row.getWidth() - textIndent)),
                   juce::Justification::centredLeft, false);
    };

    // The debug row's feedback index is linkCount, one past the last link row, the same number
    // mouseDown passes to showFeedback.
    const int linkCount = static_cast<int>(linkList.size());
    drawRow(layout.debugInfo, copyIcon.get(), feedbackIndex == linkCount ? "Copied" : copyCaption);
    for (int j = 0; j < linkCount; ++j)
    {
        const auto& link = linkList[static_cast<size_t>(j)];
        drawRow(layout.linkRows[static_cast<size_t>(j)], linkIcon.get(),
                feedbackIndex == j ? "Link copied" : link.caption, isOffered(link) ? 1.0f : unofferedOpacity);
    }
}

// index follows getFeedbackIndex's numbering; the repaint swaps that row's caption for its notice.
void InfoOverlay::showFeedback(int index)
{
    feedbackIndex = index;
    repaint();
    // Restarting shortens nothing: a second click gives the notice another full second.
    startTimer(feedbackMilliseconds);
}

// Link rows are tested first, then the debug row; a click anywhere else, title and card padding
// included, falls through and hides the overlay.
void InfoOverlay::mouseDown(const juce::MouseEvent& event)
{
    const auto layout = layoutCard();
    const auto position = event.getPosition();

    for (size_t j = 0; j < layout.linkRows.size(); ++j)
    {
        if (!layout.linkRows[j].contains(position))
            continue;
        // Without an address there is nothing to open or copy; the click is not taken as one
        // outside the rows either, so the card stays.
        if (!isOffered(linkList[j]))
            return;
        const auto& url = linkList[j].url;
        // An opener that returns true counts as done; an unset linkOpener or one returning false
        // falls back to the clipboard.
        if (linkOpener && linkOpener(url))
            return;
        // No browser: leave the address where the user can paste it.
        juce::SystemClipboard::copyTextToClipboard(url);
        showFeedback(static_cast<int>(j));
        return;
    }

    if (layout.debugInfo.contains(position))
    {
        juce::SystemClipboard::copyTextToClipboard(buildInfo::clipboardText());
        showFeedback(static_cast<int>(linkList.size()));
        return;
    }

    setVisible(false);
}

// Only the first offered row holding exactly this address gets the notice; an address that no
// offered row holds is ignored.
void InfoOverlay::showLinkFallback(const juce::String& url)
{
    for (size_t j = 0; j < linkList.size(); ++j)
    {
        if (!isOffered(linkList[j]) || linkList[j].url != url)
            continue;
        juce::SystemClipboard::copyTextToClipboard(url);
        showFeedback(static_cast<int>(j));
        return;
    }
}

// The pointing hand appears over exactly the rows mouseDown acts on: the debug row and offered
// link rows.
void InfoOverlay::mouseMove(const juce::MouseEvent& event)
{
    const auto layout = layoutCard();
    const auto position = event.getPosition();
    bool overRow = layout.debugInfo.contains(position);
    for (size_t j = 0; j < layout.linkRows.size(); ++j)
        overRow = overRow || (isOffered(linkList[j]) && layout.linkRows[j].contains(position));
    setMouseCursor(overRow ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
}

void InfoOverlay::mouseExit(const juce::MouseEvent&)
{
    setMouseCursor(juce::MouseCursor::NormalCursor);
}

void InfoOverlay::timerCallback()
{
    // One-shot: the timer stops itself before clearing the notice.
    stopTimer();
    feedbackIndex = -1;
    repaint();
}

void InfoOverlay::visibilityChanged()
{
    // A card opened again must not show a notice left from its last showing.
    if (!isVisible())
        return;
    // Stops a timer left from the last showing so it cannot clear or repaint the new one.
    stopTimer();
    feedbackIndex = -1;
    setMouseCursor(juce::MouseCursor::NormalCursor);
}
} // namespace tormeldrizzek
