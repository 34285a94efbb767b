/*
 * Tests for the product's look: an accent palette of eight colours chosen by a shared index, the
 * colour scheme set at construction, the embedded fonts, toggle and icon drawing, and slider
 * contrast. The accent index is global state, read through accentColour(). The fixture resets it
 * to 0 before and after each test, and the contrast tests set it to each index in turn before
 * drawing. RecordingLookAndFeel captures the tick box rectangle so its geometry can be checked
 * without reading pixels. sliderOnAccent and onEveryAccent draw one slider row over every accent
 * and hand each image to a check.
 */
#include "editor/GuiFonts.h"
#include "editor/PluginLookAndFeel.h"
#include "editor/ReadableColour.h"
#include "editor/SliderWidgets.h"

#include <IconData.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace td = tormeldrizzek;

namespace
{
// Each test starts and ends at accent index 0, so a test that changes the index cannot affect
// later tests.
class LookAndFeelTest : public ::testing::Test
{
protected:
    void SetUp() override { td::setAccentColourIndex(0); }
    void TearDown() override { td::setAccentColourIndex(0); }

    juce::ScopedJuceInitialiser_GUI gui;
};

// Records where the tick box goes, so its geometry can be checked without reading pixels.
class RecordingLookAndFeel : public td::PluginLookAndFeel
{
public:
    // Stores the requested rectangle and draws nothing, so the tests read the geometry
    // drawToggleButton asks for.
    void drawTickBox(juce::Graphics&, juce::Component&, float x, float y, float w, float h, bool, bool, bool,
                     bool) override
    {
        tickBox = { x, y, w, h };
    }
    juce::Rectangle<float> tickBox;
};
} // namespace

TEST_F(LookAndFeelTest, PaletteHoldsTheEightAccentColoursInOrder)
{
    const juce::uint32 expected[] = { 0xFF008080, 0xFF347030, 0xFF706D30, 0xFF703070,
                                      0xFF703030, 0xFF303370, 0xFF3D3D3D, 0xFF000000 };
    // Each index must round-trip through accentColourIndex and give its palette entry.
    for (int i = 0; i < 8; ++i)
    {
        td::setAccentColourIndex(i);
        EXPECT_EQ(td::accentColourIndex(), i);
        EXPECT_EQ(td::accentColour().getARGB(), expected[i]) << "index " << i;
    }
}

// Starting from index 3, each of the next seven cycles is checked against the starting colour, and
// the eighth returns to it. From index 7, the next cycle wraps to index 0.
TEST_F(LookAndFeelTest, CyclingWrapsAfterTheEighthColour)
{
    td::setAccentColourIndex(3);
    const auto start = td::accentColour();
    for (int i = 0; i < 7; ++i)
        EXPECT_NE(td::cycleAccentColour(), start);
    EXPECT_EQ(td::cycleAccentColour(), start);
    EXPECT_EQ(td::accentColourIndex(), 3);

    td::setAccentColourIndex(7);
    EXPECT_EQ(td::cycleAccentColour().getARGB(), 0xFF008080u);
    EXPECT_EQ(td::accentColourIndex(), 0);
}

TEST_F(LookAndFeelTest, OutOfRangeIndicesStoreZero)
{
    for (const int bad : { -1, 8, 1000, std::numeric_limits<int>::min() })
    {
        // Setting 5 first ensures the 0 read back was stored for the bad index and is not a
        // leftover.
        td::setAccentColourIndex(5);
        td::setAccentColourIndex(bad);
        EXPECT_EQ(td::accentColourIndex(), 0) << bad;
    }
}

TEST_F(LookAndFeelTest, ColourSchemeIsSetOnConstruction)
{
    td::PluginLookAndFeel laf;
    const struct
    {
        int id;
        juce::uint32 argb;
    } cases[] = {
        { juce::Label::textColourId, 0xFFFFFFFF },
        { juce::TextButton::buttonColourId, 0xFF2A2A2A },
        { juce::TextButton::textColourOffId, 0xFFFFFFFF },
        { juce::TextButton::buttonOnColourId, 0xFFFFFFFF },
        { juce::TextButton::textColourOnId, 0xFF000000 },
        { juce::ComboBox::backgroundColourId, 0xFF2A2A2A },
        { juce::ComboBox::outlineColourId, 0xFFE8E8E8 },
        { juce::ComboBox::textColourId, 0xFFFFFFFF },
        { juce::ComboBox::arrowColourId, 0xFFFFFFFF },
        { juce::ComboBox::buttonColourId, 0xFFFFFFFF },
        { juce::PopupMenu::backgroundColourId, 0xFF2A2A2A },
        { juce::PopupMenu::textColourId, 0xFFFFFFFF },
        { juce::PopupMenu::highlightedBackgroundColourId, 0xFFFFFFFF },
        { juce::PopupMenu::highlightedTextColourId, 0xFF000000 },
        { juce::Slider::backgroundColourId, 0xFF1E1E1E },
        { juce::Slider::trackColourId, 0xFFFFFFFF },
        { juce::Slider::thumbColourId, 0xFFE0E0E0 },
        { juce::Slider::textBoxOutlineColourId, 0xFFE8E8E8 },
        { juce::ToggleButton::textColourId, 0xFFFFFFFF },
        { juce::ToggleButton::tickColourId, 0xFFFFFFFF },
        { juce::ToggleButton::tickDisabledColourId, 0xFF555555 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(laf.findColour(c.id).getARGB(), c.argb) << std::hex << c.id;
}

TEST_F(LookAndFeelTest, EmbeddedTypefacesAreTheProductFontsAndShared)
{
    ASSERT_NE(td::guiFonts::oxanium(), nullptr);
    ASSERT_NE(td::guiFonts::jost(), nullptr);
    EXPECT_TRUE(td::guiFonts::oxanium()->getName().containsIgnoreCase("Oxanium"));
    EXPECT_TRUE(td::guiFonts::jost()->getName().containsIgnoreCase("Jost"));
    // Two calls return the same typeface pointer, so the font is shared rather than loaded again.
    EXPECT_EQ(td::guiFonts::oxanium().get(), td::guiFonts::oxanium().get());

    const auto heading = td::jostFont(22.0f);
    EXPECT_FLOAT_EQ(heading.getHeight(), 22.0f);
    EXPECT_EQ(heading.getTypefacePtr().get(), td::guiFonts::jost().get());
}

TEST_F(LookAndFeelTest, LabelsWithoutAnOwnFontGetOxaniumTen)
{
    td::PluginLookAndFeel laf;
    juce::Label plain;
    const auto font = laf.getLabelFont(plain);
    EXPECT_EQ(font.getTypefacePtr().get(), td::guiFonts::oxanium().get());
    // A label with no font of its own gets Oxanium at height 10, while a label with its own font
    // keeps it at 785.
    EXPECT_FLOAT_EQ(font.getHeight(), 10.0f);

    juce::Label owned;
    owned.setFont(td::jostFont(17.0f));
    const auto kept = laf.getLabelFont(owned);
    EXPECT_EQ(kept.getTypefacePtr().get(), td::guiFonts::jost().get());
    EXPECT_FLOAT_EQ(kept.getHeight(), 17.0f);
}

TEST_F(LookAndFeelTest, ButtonComboAndMenuFontsAreOxaniumTenAtAnyHeight)
{
    td::PluginLookAndFeel laf;
    juce::TextButton button;
    juce::ComboBox combo;
    for (const int height : { 12, 20, 60 })
    {
        const auto font = laf.getTextButtonFont(button, height);
        // The look ignores the height it is given: 12, 20 and 60 all give a 10-pixel font.
        EXPECT_FLOAT_EQ(font.getHeight(), 10.0f) << height;
        EXPECT_EQ(font.getTypefacePtr().get(), td::guiFonts::oxanium().get());
    }
    EXPECT_FLOAT_EQ(laf.getComboBoxFont(combo).getHeight(), 10.0f);
    EXPECT_FLOAT_EQ(laf.getPopupMenuFont().getHeight(), 10.0f);
    EXPECT_EQ(laf.getPopupMenuFont().getTypefacePtr().get(), td::guiFonts::oxanium().get());
}

TEST_F(LookAndFeelTest, ToggleTickBoxKeepsItsSizeAtEveryHeight)
{
    RecordingLookAndFeel laf;
    juce::ToggleButton toggle("Keytrack");
    toggle.setLookAndFeel(&laf);

    for (const int height : { 20, 40 })
    {
        toggle.setBounds(0, 0, 120, height);
        juce::Image image(juce::Image::ARGB, 120, height, true);
        juce::Graphics g(image);
        laf.drawToggleButton(g, toggle, false, false);
        EXPECT_FLOAT_EQ(laf.tickBox.getX(), 4.0f);
        // The tick box stays 11 by 11 at x 4 and is centred vertically. At height 20, y is (20 -
        // 11) / 2 = 4.5; at 40, it is 14.5.
        EXPECT_FLOAT_EQ(laf.tickBox.getY(), (static_cast<float>(height) - 11.0f) / 2.0f);
        EXPECT_FLOAT_EQ(laf.tickBox.getWidth(), 11.0f);
        EXPECT_FLOAT_EQ(laf.tickBox.getHeight(), 11.0f);
    }
    toggle.setLookAndFeel(nullptr);
}

TEST_F(LookAndFeelTest, ToggleTextStaysTenPixelsHighInATallButton)
{
    // White text on a transparent image: the inked rows show the glyphs' real height, which a
    // font scaled with the button (as the framework's own drawing does) would overshoot.
    td::PluginLookAndFeel laf;
    juce::ToggleButton toggle("HHHH");
    toggle.setLookAndFeel(&laf);
    toggle.setBounds(0, 0, 120, 40);
    juce::Image image(juce::Image::ARGB, 120, 40, true);
    {
        juce::Graphics g(image);
        laf.drawToggleButton(g, toggle, false, false);
    }
    // The bounds start inverted, top past the last row and bottom at -1, so an image with no ink
    // fails the ASSERT_GE below.
    int top = 40, bottom = -1;
    // Columns from x 24 onward cover the text and not the tick box. Only pixels above half alpha
    // count as ink.
    for (int y = 0; y < 40; ++y)
        for (int x = 24; x < 120; ++x)
            if (image.getPixelAt(x, y).getAlpha() > 128)
            {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    ASSERT_GE(bottom, top);
    // The inked height must be between 4 and 10 rows.
    EXPECT_LE(bottom - top + 1, 10);
    EXPECT_GE(bottom - top + 1, 4);
    toggle.setLookAndFeel(nullptr);
}

TEST_F(LookAndFeelTest, ParseIconBuildsEveryEmbeddedIconAndRefusesNonXml)
{
    // Every named resource in the embedded icon list must parse to a non-null drawable.
    for (int i = 0; i < IconData::namedResourceListSize; ++i)
    {
        int size = 0;
        const char* data = IconData::getNamedResource(IconData::namedResourceList[i], size);
        ASSERT_NE(data, nullptr);
        EXPECT_NE(td::parseIcon(data, size), nullptr) << IconData::namedResourceList[i];
    }

    const char notXml[] = "this is not an svg";
    EXPECT_EQ(td::parseIcon(notXml, static_cast<int>(sizeof(notXml) - 1)), nullptr);
    // A size of 0 gives nullptr even though the buffer points at text.
    EXPECT_EQ(td::parseIcon(notXml, 0), nullptr);
}

namespace
{
// A slider row on the window's accent background, as the panels show it.
class AccentBackground : public juce::Component
{
public:
    void paint(juce::Graphics& g) override { g.fillAll(td::accentColour()); }
};
} // namespace

namespace
{
// A row's slider drawn over the accent at `value` (0..1), at design scale.
juce::Image sliderOnAccent(td::PluginLookAndFeel& lookAndFeel, double value, juce::Rectangle<int>& sliderBounds,
                           float& handleX)
{
    // One 280 by 24 row on an accent background, the size the panels use, with a 0..1 range so
    // value is the fraction along the track.
    AccentBackground background;
    background.setLookAndFeel(&lookAndFeel);
    td::SliderRow row("Cutoff");
    row.slider.setRange(0.0, 1.0);
    row.slider.setValue(value, juce::dontSendNotification);
    background.addAndMakeVisible(row);
    background.setBounds(0, 0, 280, 24);
    row.setBounds(0, 0, 280, 24);
    sliderBounds = row.slider.getBounds();
    // The row sits at 0,0 in the background, so the slider's x plus the value's position gives the
    // handle's x in the image.
    handleX = static_cast<float>(sliderBounds.getX()) + row.slider.getPositionOfValue(value);
    auto image = background.createComponentSnapshot(background.getLocalBounds(), true, 1.0f);
    // Detaches the background from the caller's look before the background, and the row inside it,
    // are destroyed on return.
    background.setLookAndFeel(nullptr);
    return image;
}

// Calls check(accent index, image, slider bounds, handle x) for the slider drawn on every accent.
template <typename Check>
void onEveryAccent(double value, Check check)
{
    td::PluginLookAndFeel lookAndFeel;
    for (int index = 0; index < 8; ++index)
    {
        // The index is set before each drawing, so the background and the slider are drawn for
        // that accent.
        td::setAccentColourIndex(index);
        juce::Rectangle<int> track;
        float handleX = 0.0f;
        const auto image = sliderOnAccent(lookAndFeel, value, track, handleX);
        check(index, image, track, handleX);
    }
}
} // namespace

// The empty part of a slider's track (here the whole track, the value being at its minimum) stays
// visible on every accent: at least the 3:1 asked of a control's parts, in its body or its rim.
TEST_F(LookAndFeelTest, EmptySliderTrackStandsOutFromEveryAccent)
{
    onEveryAccent(0.0, [](int index, const juce::Image& image, juce::Rectangle<int> track, float) {
        // Three quarters along the track, across its 5-pixel width; the handle sits at its left end.
        const int x = track.getX() + juce::roundToInt(0.75f * static_cast<float>(track.getWidth() - 52));
        float strongest = 0.0f;
        // Scans four rows around the track's centre and keeps the strongest contrast, so either
        // the track's body or its rim can meet 3:1.
        for (int y = track.getCentreY() - 2; y <= track.getCentreY() + 1; ++y)
            strongest = std::max(strongest, td::contrastRatio(image.getPixelAt(x, y), td::accentColour()));
        EXPECT_GE(strongest, 3.0f) << index;
    });
}

// The filled part, the empty part and the thumb each stand apart, on every accent: fill and
// empty 3:1, the thumb's ring 3:1 from the fill, its disc 3:1 from the empty part and the accent.
TEST_F(LookAndFeelTest, SliderFillEmptyTrackAndThumbStandApartOnEveryAccent)
{
    onEveryAccent(0.5, [](int index, const juce::Image& image, juce::Rectangle<int> track, float handleX) {
        const int y = track.getCentreY();
        const int h = juce::roundToInt(handleX);
        // At the row's centre line, 30 pixels left of the handle falls in the fill and 30 pixels
        // right in the empty track.
        const auto fill = image.getPixelAt(h - 30, y);
        const auto empty = image.getPixelAt(h + 30, y);
        const auto disc = image.getPixelAt(h, y);
        const auto accent = td::accentColour();
        EXPECT_GE(td::contrastRatio(fill, empty), 3.0f) << index;
        EXPECT_GE(td::contrastRatio(fill, accent), 3.0f) << index;
        EXPECT_GE(td::contrastRatio(disc, empty), 3.0f) << index;
        EXPECT_GE(td::contrastRatio(disc, accent), 3.0f) << index;
        // Between the fill and the disc, the thumb's edge.
        float ring = 0.0f;
        // The six pixels just left of the handle's centre cross the thumb's edge. The strongest
        // contrast against the fill stands for the ring.
        for (int x = h - 6; x < h; ++x)
            ring = std::max(ring, td::contrastRatio(image.getPixelAt(x, y), fill));
        EXPECT_GE(ring, 3.0f) << index;
    });
}
