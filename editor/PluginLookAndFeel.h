#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace tormeldrizzek
{
// The accent colour is one value for the whole loaded module, shared by every open editor.
// All of these run on the message thread only.

// The palette colour at the current accent index.
juce::Colour accentColour();
// Moves the accent index on by one (wrapping after the eighth) and returns the new colour.
juce::Colour cycleAccentColour();
// The current accent index, 0..7.
int accentColourIndex();
// Stores index when it is 0..7; anything else stores 0.
void setAccentColourIndex(int index);

// Jost Bold at a height in pixels, with the framework's default metrics.
juce::Font jostFont(float height);

// A drawable from embedded SVG bytes; null when the bytes are not XML.
std::unique_ptr<juce::Drawable> parseIcon(const char* data, int size);

// Dark grey controls with white text, Oxanium for interface text, toggle buttons whose tick box
// and text keep one size whatever the button's height, and icon buttons that answer the mouse.
class PluginLookAndFeel : public juce::LookAndFeel_V4
{
public:
    PluginLookAndFeel();

    // Oxanium Regular at a height in pixels, with this look and feel's default metrics.
    juce::Font oxaniumFont(float height) const;

    juce::Font getTextButtonFont(juce::TextButton&, int buttonHeight) override;
    // The icon buttons carry only a normal image, so hover and press are shown here: a light
    // veil behind the icon, stronger while pressed.
    void drawDrawableButton(juce::Graphics&, juce::DrawableButton&, bool shouldDrawButtonAsHighlighted,
                            bool shouldDrawButtonAsDown) override;
    void drawToggleButton(juce::Graphics&, juce::ToggleButton&, bool shouldDrawButtonAsHighlighted,
                          bool shouldDrawButtonAsDown) override;
    juce::Font getPopupMenuFont() override;
    juce::Font getComboBoxFont(juce::ComboBox&) override;
    void positionComboBoxText(juce::ComboBox&, juce::Label&) override;
    juce::Font getLabelFont(juce::Label&) override;
    // A combo box's text stays on one line, shortened with an ellipsis when it is too long.
    void drawLabel(juce::Graphics&, juce::Label&) override;
    // The empty part of the track is kept visible on every accent.
    void drawLinearSlider(juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                          float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;

    // The framework's own file dialog (where the desktop has no dialog helper) in the product's
    // fonts; a typed path to a file opens it with one Return.
    juce::AttributedString createFileChooserHeaderText(const juce::String& title,
                                                       const juce::String& instructions) override;
    void drawFileBrowserRow(juce::Graphics&, int width, int height, const juce::File&, const juce::String& filename,
                            juce::Image* icon, const juce::String& fileSizeDescription,
                            const juce::String& fileTimeDescription, bool isDirectory, bool isItemSelected,
                            int itemIndex, juce::DirectoryContentsDisplayComponent&) override;
    void layoutFileBrowserComponent(juce::FileBrowserComponent&, juce::DirectoryContentsDisplayComponent*,
                                    juce::FilePreviewComponent*, juce::ComboBox* currentPathBox,
                                    juce::TextEditor* filenameBox, juce::Button* goUpButton) override;
    // The file dialog's prompts (a new folder's name, replacing a file) in the product's look.
    juce::AlertWindow* createAlertWindow(const juce::String& title, const juce::String& message,
                                         const juce::String& button1, const juce::String& button2,
                                         const juce::String& button3, juce::MessageBoxIconType iconType, int numButtons,
                                         juce::Component* associatedComponent) override;
    juce::Font getAlertWindowTitleFont() override;
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getAlertWindowFont() override;
};
} // namespace tormeldrizzek
