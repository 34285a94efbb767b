#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace tormeldrizzek
{
// The information card: the product's name, credits, version, system and processor lines, a row
// that copies a debug summary and rows that open web pages. The window shows it; a click outside
// its rows hides it. Message thread.
class InfoOverlay : public juce::Component, public juce::Timer
{
public:
    struct Link
    {
        juce::String caption;
        juce::String url;
    };

    // Every rectangle of the card, in the overlay's coordinates.
    struct CardLayout
    {
        juce::Rectangle<int> card;
        juce::Rectangle<int> title, credits, version, system, processor, debugInfo;
        juce::Rectangle<int> separators[3];
        std::vector<juce::Rectangle<int>> linkRows;
    };

    // The card with the link rows of the build's configuration.
    InfoOverlay();
    // The card with these link rows instead.
    explicit InfoOverlay(std::vector<Link> linkRows);
    ~InfoOverlay() override;

    // A row whose address is empty is not offered as a link: drawn dimmed, it ignores clicks.
    static bool isOffered(const Link& link) { return link.url.trim().isNotEmpty(); }

    const std::vector<Link>& links() const noexcept { return linkList; }
    // Oxanium 10 with the component's default metrics.
    juce::Font rowFont() const;
    CardLayout layoutCard() const;

    int getCardWidth() const noexcept { return cardWidth; }
    // -1 none, 0..n-1 a link row, n the debug-info row.
    int getFeedbackIndex() const noexcept { return feedbackIndex; }

    void mouseMove(const juce::MouseEvent&) override;
    void mouseExit(const juce::MouseEvent&) override;
    void mouseDown(const juce::MouseEvent&) override;
    void visibilityChanged() override;
    void paint(juce::Graphics&) override;
    void timerCallback() override;

    // Set by the window: opens a URL in the default browser and says whether that could start.
    std::function<bool(const juce::String& url)> linkOpener;
    // For an opener that fails after it started: puts the address on the clipboard and shows
    // "Link copied" in its row, as when the opener fails at once.
    void showLinkFallback(const juce::String& url);

private:
    void showFeedback(int index);

    std::vector<Link> linkList;
    juce::String versionText, authorText, osText, cpuText;
    int cardWidth = 0;
    int feedbackIndex = -1;
    std::unique_ptr<juce::Drawable> copyIcon, linkIcon;
};
} // namespace tormeldrizzek
