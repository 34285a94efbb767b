#include "editor/PluginLookAndFeel.h"

#include "editor/FileDialogLook.h"
#include "editor/GuiFonts.h"
#include "editor/ReadableColour.h"

#include <algorithm>
#include <array>

namespace tormeldrizzek
{
namespace
{
constexpr std::array<juce::uint32, 8> accentPalette{ 0xFF008080, 0xFF347030, 0xFF706D30, 0xFF703070,
                                                     0xFF703030, 0xFF303370, 0xFF3D3D3D, 0xFF000000 };

// Module-wide, message thread only: the last editor opened or the last palette click decides.
int accentIndex = 0;

constexpr float interfaceTextHeight = 10.0f;
constexpr float tickBoxSize = 11.0f;
constexpr float hoverVeil = 0.16f;
constexpr float pressedVeil = 0.32f;
constexpr float veilCornerRadius = 3.0f;
constexpr float fileDialogTitleHeight = 22.0f;
// The width of the icon column of a file list row, as the framework lays it out.
constexpr int fileIconColumn = 32;
constexpr float fileDetailOpacity = 0.7f;
// The room the framework's alert adds around its laid-out text, and how far down it moves the
// buttons into it.
constexpr int alertMargin = 25;
constexpr int alertButtonDrop = 40;

constexpr float grooveRimWidth = 1.5f;
constexpr float thumbRingWidth = 1.5f;
} // namespace

juce::Colour accentColour()
{
    return juce::Colour(accentPalette[static_cast<size_t>(accentIndex)]);
}

juce::Colour cycleAccentColour()
{
    accentIndex = (accentIndex + 1) % static_cast<int>(accentPalette.size());
    return accentColour();
}

int accentColourIndex()
{
    return accentIndex;
}

void setAccentColourIndex(int index)
{
    accentIndex = (index >= 0 && index < static_cast<int>(accentPalette.size())) ? index : 0;
}

juce::Font jostFont(float height)
{
    return juce::Font(juce::FontOptions(guiFonts::jost()).withHeight(height));
}

std::unique_ptr<juce::Drawable> parseIcon(const char* data, int size)
{
    if (data == nullptr || size <= 0)
        return nullptr;

    const auto text = juce::String::fromUTF8(data, size);
    const auto xml = juce::XmlDocument::parse(text);
    if (xml == nullptr)
        return nullptr;

    return juce::Drawable::createFromSVG(*xml);
}

PluginLookAndFeel::PluginLookAndFeel()
{
    const juce::Colour white(0xFFFFFFFF);
    const juce::Colour black(0xFF000000);
    const juce::Colour controlGrey(0xFF2A2A2A);
    const juce::Colour outline(0xFFE8E8E8);

    setColour(juce::Label::textColourId, white);
    setColour(juce::TextButton::buttonColourId, controlGrey);
    setColour(juce::TextButton::textColourOffId, white);
    setColour(juce::TextButton::buttonOnColourId, white);
    setColour(juce::TextButton::textColourOnId, black);
    setColour(juce::ComboBox::backgroundColourId, controlGrey);
    setColour(juce::ComboBox::outlineColourId, outline);
    setColour(juce::ComboBox::textColourId, white);
    setColour(juce::ComboBox::arrowColourId, white);
    setColour(juce::ComboBox::buttonColourId, white);
    setColour(juce::PopupMenu::backgroundColourId, controlGrey);
    setColour(juce::PopupMenu::textColourId, white);
    setColour(juce::PopupMenu::highlightedBackgroundColourId, white);
    setColour(juce::PopupMenu::highlightedTextColourId, black);
    setColour(juce::Slider::backgroundColourId, juce::Colour(0xFF1E1E1E));
    setColour(juce::Slider::trackColourId, white);
    setColour(juce::Slider::thumbColourId, juce::Colour(0xFFE0E0E0));
    setColour(juce::Slider::textBoxOutlineColourId, outline);
    setColour(juce::ToggleButton::textColourId, white);
    setColour(juce::ToggleButton::tickColourId, white);
    setColour(juce::ToggleButton::tickDisabledColourId, juce::Colour(0xFF555555));

    // The file dialog: the product's dark controls and cards with white text, instead of the
    // framework's blue-grey.
    const juce::Colour card(0xFF1E1E1E);
    setColour(juce::ResizableWindow::backgroundColourId, card);
    setColour(juce::AlertWindow::backgroundColourId, card);
    setColour(juce::AlertWindow::textColourId, white);
    setColour(juce::AlertWindow::outlineColourId, outline);
    setColour(juce::FileChooserDialogBox::titleTextColourId, white);
    setColour(juce::ListBox::backgroundColourId, card);
    setColour(juce::ListBox::outlineColourId, outline);
    setColour(juce::ListBox::textColourId, white);
    setColour(juce::DirectoryContentsDisplayComponent::highlightColourId, white);
    setColour(juce::DirectoryContentsDisplayComponent::textColourId, white);
    setColour(juce::DirectoryContentsDisplayComponent::highlightedTextColourId, black);
    setColour(juce::FileBrowserComponent::currentPathBoxBackgroundColourId, controlGrey);
    setColour(juce::FileBrowserComponent::currentPathBoxTextColourId, white);
    setColour(juce::FileBrowserComponent::currentPathBoxArrowColourId, white);
    setColour(juce::FileBrowserComponent::filenameBoxBackgroundColourId, controlGrey);
    setColour(juce::FileBrowserComponent::filenameBoxTextColourId, white);
    setColour(juce::TextEditor::backgroundColourId, controlGrey);
    setColour(juce::TextEditor::textColourId, white);
    setColour(juce::TextEditor::highlightColourId, white.withAlpha(0.3f));
    setColour(juce::TextEditor::highlightedTextColourId, white);
    setColour(juce::TextEditor::outlineColourId, outline);
    setColour(juce::TextEditor::focusedOutlineColourId, white);
    setColour(juce::CaretComponent::caretColourId, white);
    setColour(juce::ScrollBar::thumbColourId, juce::Colour(0xFFE0E0E0));
}

juce::Font PluginLookAndFeel::oxaniumFont(float height) const
{
    return juce::Font(withDefaultMetrics(juce::FontOptions(guiFonts::oxanium()).withHeight(height)));
}

juce::Font PluginLookAndFeel::getTextButtonFont(juce::TextButton&, int)
{
    return oxaniumFont(interfaceTextHeight);
}

void PluginLookAndFeel::drawDrawableButton(juce::Graphics& g, juce::DrawableButton& button,
                                           bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    juce::LookAndFeel_V4::drawDrawableButton(g, button, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
    if (!button.isEnabled() || !(shouldDrawButtonAsHighlighted || shouldDrawButtonAsDown))
        return;
    // White icons on the accent or on the dark bar: a white veil shows on both.
    g.setColour(juce::Colours::white.withAlpha(shouldDrawButtonAsDown ? pressedVeil : hoverVeil));
    g.fillRoundedRectangle(button.getLocalBounds().toFloat(), veilCornerRadius);
}

void PluginLookAndFeel::drawToggleButton(juce::Graphics& g, juce::ToggleButton& button,
                                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // Rows are 20 pixels high, but a toggle stretched taller must not grow its box or text.
    drawTickBox(g, button, 4.0f, (static_cast<float>(button.getHeight()) - tickBoxSize) / 2.0f, tickBoxSize,
                tickBoxSize, button.getToggleState(), button.isEnabled(), shouldDrawButtonAsHighlighted,
                shouldDrawButtonAsDown);

    g.setColour(button.findColour(juce::ToggleButton::textColourId));
    g.setFont(oxaniumFont(interfaceTextHeight));

    if (!button.isEnabled())
        g.setOpacity(0.5f);

    g.drawFittedText(button.getButtonText(), button.getLocalBounds().withTrimmedLeft(21).withTrimmedRight(2),
                     juce::Justification::centredLeft, 10);
}

juce::Font PluginLookAndFeel::getPopupMenuFont()
{
    return oxaniumFont(interfaceTextHeight);
}

juce::Font PluginLookAndFeel::getComboBoxFont(juce::ComboBox&)
{
    return oxaniumFont(interfaceTextHeight);
}

void PluginLookAndFeel::positionComboBoxText(juce::ComboBox& box, juce::Label& label)
{
    juce::LookAndFeel_V4::positionComboBoxText(box, label);
    // The framework keeps 30 pixels at the right for the arrow but draws it from 3 pixels in; the
    // text may run up to 2 pixels short of it, so "4-pole Ladder LPF" shows whole in its
    // 120-pixel box instead of ending in an ellipsis.
    label.setSize(std::max(0, box.getWidth() - 26), label.getHeight());
}

void PluginLookAndFeel::drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                         float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                                         juce::Slider& slider)
{
    if (style != juce::Slider::LinearHorizontal)
    {
        juce::LookAndFeel_V4::drawLinearSlider(g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style,
                                               slider);
        return;
    }
    // The framework's geometry. The filled part (white) and the empty groove (dark) stand 3:1
    // apart on every accent; where the accent is too dark for the groove to show against it, the
    // groove gets a light rim. The thumb is a light disc (apart from the groove and the accent)
    // in a dark ring (apart from the fill).
    const auto colours = sliderTrackColoursOn(accentColour(), slider.findColour(juce::Slider::trackColourId),
                                              slider.findColour(juce::Slider::backgroundColourId));
    const float trackWidth = std::min(6.0f, static_cast<float>(height) * 0.25f);
    const float centreY = static_cast<float>(y) + static_cast<float>(height) * 0.5f;
    const juce::Point<float> start(static_cast<float>(x), centreY);
    const juce::Point<float> end(static_cast<float>(x + width), centreY);
    const juce::Point<float> handle(sliderPos, centreY);
    const auto stroke = [](float w) {
        return juce::PathStrokeType(w, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    };

    juce::Path emptyTrack;
    emptyTrack.startNewSubPath(start);
    emptyTrack.lineTo(end);
    if (colours.rim)
    {
        g.setColour(*colours.rim);
        g.strokePath(emptyTrack, stroke(trackWidth));
        g.setColour(colours.groove);
        g.strokePath(emptyTrack, stroke(std::max(1.0f, trackWidth - 2.0f * grooveRimWidth)));
    }
    else
    {
        g.setColour(colours.groove);
        g.strokePath(emptyTrack, stroke(trackWidth));
    }

    juce::Path valueTrack;
    valueTrack.startNewSubPath(start);
    valueTrack.lineTo(handle);
    g.setColour(colours.fill);
    g.strokePath(valueTrack, stroke(trackWidth));

    const auto thumbWidth = static_cast<float>(getSliderThumbRadius(slider));
    const auto thumb = juce::Rectangle<float>(thumbWidth, thumbWidth).withCentre(handle);
    g.setColour(colours.groove);
    g.fillEllipse(thumb);
    g.setColour(slider.findColour(juce::Slider::thumbColourId));
    g.fillEllipse(thumb.reduced(thumbRingWidth));
}

juce::AttributedString PluginLookAndFeel::createFileChooserHeaderText(const juce::String& title,
                                                                      const juce::String& instructions)
{
    juce::AttributedString text;
    text.setJustification(juce::Justification::centredLeft);
    const auto colour = findColour(juce::FileChooserDialogBox::titleTextColourId);
    text.append(title.toUpperCase(), jostFont(fileDialogTitleHeight), colour);
    if (instructions.isNotEmpty())
        text.append("\n" + instructions, oxaniumFont(interfaceTextHeight), colour);
    return text;
}

void PluginLookAndFeel::drawFileBrowserRow(juce::Graphics& g, int width, int height, const juce::File&,
                                           const juce::String& filename, juce::Image* icon,
                                           const juce::String& fileSizeDescription,
                                           const juce::String& fileTimeDescription, bool isDirectory,
                                           bool isItemSelected, int, juce::DirectoryContentsDisplayComponent& list)
{
    auto* listComponent = dynamic_cast<juce::Component*>(&list);
    const auto colourOf = [this, listComponent](int id) {
        return listComponent != nullptr ? listComponent->findColour(id) : findColour(id);
    };

    if (isItemSelected)
        g.fillAll(colourOf(juce::DirectoryContentsDisplayComponent::highlightColourId));

    const juce::Rectangle<float> iconArea(2.0f, 2.0f, fileIconColumn - 4.0f, static_cast<float>(height) - 4.0f);
    const auto placement = juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize;
    if (icon != nullptr && icon->isValid())
        g.drawImage(*icon, iconArea, placement);
    else if (auto* image = isDirectory ? getDefaultFolderImage() : getDefaultDocumentFileImage())
        image->drawWithin(g, iconArea, placement, 1.0f);

    const auto ink = colourOf(isItemSelected ? juce::DirectoryContentsDisplayComponent::highlightedTextColourId
                                             : juce::DirectoryContentsDisplayComponent::textColourId);
    g.setFont(oxaniumFont(interfaceTextHeight));
    g.setColour(ink);
    // Size and date only where the row is wide enough for them beside the name.
    const bool showDetails = width > 450 && !isDirectory;
    const int nameEnd = showDetails ? juce::roundToInt(static_cast<float>(width) * 0.7f) : width - 4;
    g.drawFittedText(filename, fileIconColumn, 0, nameEnd - fileIconColumn, height, juce::Justification::centredLeft,
                     1);
    if (!showDetails)
        return;
    const int dateStart = juce::roundToInt(static_cast<float>(width) * 0.8f);
    g.setColour(ink.withMultipliedAlpha(fileDetailOpacity));
    g.drawFittedText(fileSizeDescription, nameEnd, 0, dateStart - nameEnd - 8, height,
                     juce::Justification::centredRight, 1);
    g.drawFittedText(fileTimeDescription, dateStart, 0, width - 8 - dateStart, height,
                     juce::Justification::centredRight, 1);
}

void PluginLookAndFeel::layoutFileBrowserComponent(juce::FileBrowserComponent& browser,
                                                   juce::DirectoryContentsDisplayComponent* fileList,
                                                   juce::FilePreviewComponent* preview, juce::ComboBox* currentPathBox,
                                                   juce::TextEditor* filenameBox, juce::Button* goUpButton)
{
    juce::LookAndFeel_V4::layoutFileBrowserComponent(browser, fileList, preview, currentPathBox, filenameBox,
                                                     goUpButton);
    if (filenameBox == nullptr)
        return;
    // A text editor keeps the font it was made with; typed text takes the product's.
    filenameBox->setFont(oxaniumFont(interfaceTextHeight));
    filenameBox->applyFontToAllText(oxaniumFont(interfaceTextHeight));
    openTypedFilePathOnReturn(browser, *filenameBox);
}

juce::AlertWindow* PluginLookAndFeel::createAlertWindow(const juce::String& title, const juce::String& message,
                                                        const juce::String& button1, const juce::String& button2,
                                                        const juce::String& button3, juce::MessageBoxIconType iconType,
                                                        int numButtons, juce::Component* associatedComponent)
{
    auto* alert = juce::LookAndFeel_V4::createAlertWindow(title, message, button1, button2, button3, iconType,
                                                          numButtons, associatedComponent);
    // An alert is a window of its own: made here, it would still be drawn in the default look.
    // Taking this one lays it out afresh, so the margin the base adds around its text and buttons
    // is added again.
    applyPromptLook(*alert, *this);
    alert->setBounds(alert->getBounds().withSizeKeepingCentre(alert->getWidth() + alertMargin * 2,
                                                              alert->getHeight() + alertMargin * 2));
    for (auto* child : alert->getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*>(child))
            button->setBounds(button->getBounds() + juce::Point<int>(alertMargin, alertButtonDrop));
    return alert;
}

juce::Font PluginLookAndFeel::getAlertWindowTitleFont()
{
    return jostFont(fileDialogTitleHeight);
}

juce::Font PluginLookAndFeel::getAlertWindowMessageFont()
{
    return oxaniumFont(interfaceTextHeight);
}

juce::Font PluginLookAndFeel::getAlertWindowFont()
{
    return oxaniumFont(interfaceTextHeight);
}

void PluginLookAndFeel::drawLabel(juce::Graphics& g, juce::Label& label)
{
    if (label.isBeingEdited() || dynamic_cast<juce::ComboBox*>(label.getParentComponent()) == nullptr)
    {
        juce::LookAndFeel_V4::drawLabel(g, label);
        return;
    }
    // The framework fits as many lines as the box is tall: in a 24-pixel box a long preset name
    // wraps onto two lines that touch the border. One line, unsqueezed, ending in an ellipsis.
    const float alpha = label.isEnabled() ? 1.0f : 0.5f;
    g.fillAll(label.findColour(juce::Label::backgroundColourId));
    g.setColour(label.findColour(juce::Label::textColourId).withMultipliedAlpha(alpha));
    g.setFont(getLabelFont(label));
    g.drawFittedText(label.getText(), getLabelBorderSize(label).subtractedFrom(label.getLocalBounds()),
                     label.getJustificationType(), 1, 1.0f);
    g.setColour(label.findColour(juce::Label::outlineColourId).withMultipliedAlpha(alpha));
    g.drawRect(label.getLocalBounds());
}

juce::Font PluginLookAndFeel::getLabelFont(juce::Label& label)
{
    // A label whose owner never set a font still carries the framework's sans-serif placeholder.
    if (label.getFont().getTypefaceName() == juce::Font::getDefaultSansSerifFontName())
        return oxaniumFont(interfaceTextHeight);
    return label.getFont();
}
} // namespace tormeldrizzek
