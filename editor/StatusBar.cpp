/*
 * Sets up the bottom strip. It loads the four button icons from embedded SVG data, routes each
 * click to an optional callback, and places the buttons left to right beside a centred preset bar.
 */
#include "editor/StatusBar.h"

#include <IconData.h>

#include "editor/PluginLookAndFeel.h"

namespace tormeldrizzek
{
namespace
{
void setIcon(juce::DrawableButton& button, const char* data, int size)
{
    // An icon that does not parse leaves the button without an image rather than failing.
    if (auto icon = parseIcon(data, size))
        button.setImages(icon.get());
}

void callIfSet(const std::function<void()>& callback)
{
    if (callback)
        callback();
}
} // namespace

StatusBar::StatusBar(PresetControls& controls) : presetBar(controls)
{
    setIcon(paletteButton, IconData::palette_svg, IconData::palette_svgSize);
    setIcon(infoButton, IconData::info_svg, IconData::info_svgSize);
    setIcon(dataFolderButton, IconData::folder_shared_svg, IconData::folder_shared_svgSize);
    setIcon(panicButton, IconData::music_off_svg, IconData::music_off_svgSize);

    // The accent colour is cycled first, so onPalette already sees the new one.
    paletteButton.onClick = [this] {
        cycleAccentColour();
        callIfSet(onPalette);
    };
    infoButton.onClick = [this] { callIfSet(onInfo); };
    dataFolderButton.onClick = [this] { callIfSet(onDataFolder); };
    panicButton.onClick = [this] { callIfSet(onPanic); };

    addAndMakeVisible(presetBar);
    addAndMakeVisible(paletteButton);
    addAndMakeVisible(infoButton);
    addAndMakeVisible(dataFolderButton);
    addAndMakeVisible(panicButton);
}

void StatusBar::resized()
{
    const auto bounds = getLocalBounds();
    const int x = bounds.getX();
    const int w = bounds.getWidth();

    // The row: 8 pixels down, then up to 24 pixels high.
    const int rowTop = bounds.getY() + 8;
    // A height of 40 gives a 24-pixel row, 20 gives 12, and 8 or less gives 0.
    const int rowHeight = juce::jlimit(0, 24, bounds.getHeight() - 8);

    // The preset bar is a fixed 280 by 24, centred across the full width.
    presetBar.setBounds(x + (w - 280) / 2, rowTop + (rowHeight - 24) / 2, 280, 24);

    int left = x;
    int remaining = juce::jmax(0, w);
    // Each button takes 24 pixels plus a 4-pixel gap while the width lasts. Past that, it keeps
    // its 24-pixel size and is shifted left by half the shortfall. At 100 pixels wide, the fourth
    // button has 16 pixels left and sits at x 80.
    for (auto* button : { &paletteButton, &infoButton, &dataFolderButton, &panicButton })
    {
        const int piece = juce::jmin(24, remaining);
        button->setBounds(left + (piece - 24) / 2, rowTop + (rowHeight - 24) / 2, 24, 24);
        const int step = juce::jmin(remaining, piece + 4);
        left += step;
        remaining -= step;
    }
}
} // namespace tormeldrizzek
