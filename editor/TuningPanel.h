#pragma once
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

#include "core/ControlInterfaces.h"
#include "editor/GridRow.h"

namespace tormeldrizzek
{
// Where pitches come from (Scala files or an MTS-ESP master), the tuning lock, loading and
// resetting the Scala files, the tuning status, and the window's one message line. Owns no
// state: everything goes through TuningControls.
class TuningPanel : public juce::Component
{
public:
    explicit TuningPanel(TuningControls& controls);
    ~TuningPanel() override;

    // Set by the editor; the "Load .scl" and "Load .kbm" buttons call them.
    std::function<void()> onLoadScl, onLoadKbm;

    // Shows the processor's source again, with its buttons and status, without change handlers.
    void refresh();
    // The status line follows the processor (an MTS-ESP master may come or go).
    void refreshStatus();
    // Shows a message on the message line; an empty text clears it.
    void reportError(const juce::String& text);
    // The load buttons hide under MTS-ESP, "Reset" shows only for Scala files.
    void updateButtonVisibility();

    void paint(juce::Graphics& g) override;
    void resized() override;
    void lookAndFeelChanged() override;

private:
    void applyButtonVisibility();
    int messageTop() const;
    // The height the message line may take: what lies between its top and the panel's outline.
    int messageRoom() const;

    TuningControls& controls;
    WheelComboBox sourceBox;
    HeadingRow heading;
    juce::DrawableButton lockButton{ {}, juce::DrawableButton::ImageFitted };
    juce::TextButton loadSclButton{ "Load .scl" }, loadKbmButton{ "Load .kbm" }, resetButton{ "Reset" };
    ButtonRow buttonRow;
    StatusRow statusRow{ juce::String() };
    juce::Label messageLabel;
    // The status text as the processor gave it, before it was shortened to one line.
    juce::String lastStatusText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TuningPanel)
};
} // namespace tormeldrizzek
