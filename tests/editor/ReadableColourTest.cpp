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
    const auto channel = [](juce::uint8 v) {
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

TEST_F(ReadableColourTest, EveryAccentIsLightenedJustEnoughToReadOnTheCard)
{
    for (int index = 0; index < 8; ++index)
    {
        td::setAccentColourIndex(index);
        const auto accent = td::accentColour();
        const auto ink = td::readableOn(accent, card);
        // The 4.5:1 asked of normal text, reached without going all the way to white.
        EXPECT_GE(contrast(ink, card), 4.5) << index;
        EXPECT_LT(contrast(ink, card), 5.0) << index;
        // Still the accent's colour: a grey stays grey, a hue keeps its hue.
        if (accent.getSaturation() == 0.0f)
            EXPECT_EQ(ink.getSaturation(), 0.0f) << index;
        else
            EXPECT_NEAR(ink.getHue(), accent.getHue(), 0.02f) << index;
    }
}

TEST_F(ReadableColourTest, AColourThatAlreadyReadsIsKeptAndTheAskedContrastIsMet)
{
    EXPECT_EQ(td::readableOn(juce::Colours::white, card), juce::Colours::white);
    EXPECT_EQ(td::readableOn(card, juce::Colours::black, 1.0f), card);
    // On black the card's own grey is too dark for a control's 3:1; on white it darkens instead.
    EXPECT_GE(contrast(td::readableOn(card, juce::Colours::black, 3.0f), juce::Colours::black), 3.0);
    EXPECT_GE(contrast(td::readableOn(juce::Colour(0xFFDDDDDD), juce::Colours::white, 4.5f), juce::Colours::white),
              4.5);
}

// Everything the two cards draw in the accent (outlines, separators, the legend's destinations)
// against the card, for every accent.
TEST_F(ReadableColourTest, DropLegendAndCardLinesAreReadableWithEveryAccent)
{
    for (int index = 0; index < 8; ++index)
    {
        td::setAccentColourIndex(index);
        td::DropOverlay overlay;
        overlay.setBounds(0, 0, 1160, 504);
        const auto image = overlay.createComponentSnapshot(overlay.getLocalBounds(), true, 1.0f);
        // The card lies at (350, 160), 460 by 184: its left outline, its two separators (18 + 24 + 8
        // and then 10 + 2 x 18 + 30 + 10 below its top, inside the padding), and the destination
        // column (672..792) of each legend row (221..239, 239..257, 257..287).
        EXPECT_GE(contrast(image.getPixelAt(350, 250), card), 4.5) << index;
        EXPECT_GE(contrast(image.getPixelAt(580, 210), card), 4.5) << index;
        EXPECT_GE(contrast(image.getPixelAt(580, 297), card), 4.5) << index;
        for (const int top : { 221, 239, 257 })
        {
            double strongest = 1.0;
            for (int y = top; y < top + 18; ++y)
                for (int x = 700; x < 792; ++x)
                    strongest = std::max(strongest, contrast(image.getPixelAt(x, y), card));
            EXPECT_GE(strongest, 4.5) << index << " row " << top;
        }

        td::InfoOverlay info;
        info.setBounds(0, 0, 1160, 504);
        const auto layout = info.layoutCard();
        const auto infoImage = info.createComponentSnapshot(info.getLocalBounds(), true, 1.0f);
        EXPECT_GE(contrast(infoImage.getPixelAt(layout.card.getX(), layout.card.getCentreY()), card), 4.5) << index;
        for (const auto& separator : layout.separators)
            EXPECT_GE(contrast(infoImage.getPixelAt(separator.getCentreX(), separator.getY()), card), 4.5) << index;
    }
}
