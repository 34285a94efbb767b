// What the overlay cards draw in the accent stays readable on the dark card for every accent.
#include "editor/DropOverlay.h"
#include "editor/InfoOverlay.h"
#include "editor/PluginLookAndFeel.h"
#include "editor/ReadableColour.h"

#include <gtest/gtest.h>

#include <cmath>

namespace td = tormeldrizzek;

namespace
{
const juce::Colour card(0xFF1E1E1E);

// WCAG 2 relative luminance, written out here from its definition.
double luminance(juce::Colour c)
{
    const auto channel = [](juce::uint8 v)
    {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.getRed()) + 0.7152 * channel(c.getGreen()) + 0.0722 * channel(c.getBlue());
}

double contrast(juce::Colour a, juce::Colour b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

class ReadableColourTest : public ::testing::Test
{
protected:
    void TearDown() override { td::setAccentColourIndex(0); }
    juce::ScopedJuceInitialiser_GUI gui;
};
} // namespace

TEST_F(ReadableColourTest, ContrastRatioFollowsTheLuminanceFormula)
{
    EXPECT_NEAR(td::contrastRatio(juce::Colours::white, juce::Colours::black), 21.0f, 0.01f);
    EXPECT_NEAR(td::contrastRatio(card, card), 1.0f, 1e-6f);
    EXPECT_NEAR(td::contrastRatio(juce::Colour(0xFF008080), card), contrast(juce::Colour(0xFF008080), card), 0.01);
}

TEST_F(ReadableColourTest, ColouredAccentsStayAndGreyOrBlackAccentsLightenOnTheCard)
{
    const struct
    {
        int index;
        bool kept;
    } cases[] = { { 0, true }, { 1, true }, { 2, true }, { 3, true },
                  { 4, true }, { 5, true }, { 6, false }, { 7, false } };
    for (const auto& c : cases)
    {
        td::setAccentColourIndex(c.index);
        const auto accent = td::accentColour();
        const auto ink = td::readableOn(accent, card);
        if (c.kept)
        {
            EXPECT_EQ(ink, accent) << c.index;
            continue;
        }
        // The 4.5:1 asked of normal text, reached without going all the way to white.
        EXPECT_GE(contrast(ink, card), 4.5) << c.index;
        EXPECT_LT(contrast(ink, card), 5.5) << c.index;
        // Still a grey, as the accent was.
        EXPECT_EQ(ink.getRed(), ink.getGreen()) << c.index;
        EXPECT_EQ(ink.getGreen(), ink.getBlue()) << c.index;
    }
}

TEST_F(ReadableColourTest, DropLegendAndCardOutlinesAreReadableWithTheBlackAndGreyAccents)
{
    for (const int index : { 6, 7 })
    {
        td::setAccentColourIndex(index);
        td::DropOverlay overlay;
        overlay.setBounds(0, 0, 1160, 504);
        const auto image = overlay.createComponentSnapshot(overlay.getLocalBounds(), true, 1.0f);
        // The card lies at (350, 166), 460 by 172; its left outline, and the destination column
        // (672..792) of the first legend row (227..245).
        EXPECT_GE(contrast(image.getPixelAt(350, 250), card), 4.5) << index;
        double strongest = 1.0;
        for (int y = 227; y < 245; ++y)
            for (int x = 740; x < 792; ++x)
                strongest = std::max(strongest, contrast(image.getPixelAt(x, y), card));
        EXPECT_GE(strongest, 4.5) << index;

        td::InfoOverlay info;
        info.setBounds(0, 0, 1160, 504);
        const auto layout = info.layoutCard();
        const auto infoImage = info.createComponentSnapshot(info.getLocalBounds(), true, 1.0f);
        EXPECT_GE(contrast(infoImage.getPixelAt(layout.card.getX(), layout.card.getCentreY()), card), 4.5) << index;
        EXPECT_GE(contrast(infoImage.getPixelAt(layout.separators[0].getCentreX(), layout.separators[0].getY()), card), 4.5)
            << index;
    }
}
