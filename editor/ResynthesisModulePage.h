#pragma once
// The Resynthesis model's page: loading the audio file to analyse, the analysis status, the
// analysis settings (FFT size, window), the root frequency and the two playback parameters.
// The file, its analysis and settings live in the processor's resynthesis manager; the analysis
// finishes on a worker thread, so the page polls the manager's status snapshot ten times a
// second while it is visible.
#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

#include "core/ControlInterfaces.h"
#include "editor/GridRow.h"
#include "editor/ModulePage.h"
#include "editor/SliderWidgets.h"

namespace tormeldrizzek
{
class ResynthesisModulePage : public ModulePage, public juce::Timer
{
public:
    ResynthesisModulePage(juce::AudioProcessorValueTreeState& tree, ResynthesisControls& controls);
    ~ResynthesisModulePage() override;

    // Starts the poll when the page becomes visible and stops it when it is hidden.
    void visibilityChanged() override;
    void resized() override;
    // Full update of the menus, the root, the enablement and the status line from a fresh snapshot.
    void refreshChoices() override;

    // Load and settings controls are usable only while an analysis is held and none is running;
    // the analysis settings also need the source file, since only it can be analysed again.
    void applyEnablement(const ResynthesisStatus& status);
    // Opens the asynchronous audio chooser.
    void openFileChooser();
    // What the chooser does with its result: an empty file (cancelled) changes nothing.
    void loadChosenFile(const juce::File& file);
    // Tells onNotice the notice the page shows now, if any.
    void tellCurrentNotice();
    // Shows `text` in the status row when it differs from what is shown.
    void setStatusText(const juce::String& text);
    // The poll: a full refresh when the manager's text changed, else only the enablement.
    void timerCallback() override;

    // Gives the chooser's start folder; empty until the window sets it.
    std::function<juce::File()> initialAudioDirectory;
    // Told of each file the chooser loaded, so the window can keep its folder for next time.
    std::function<void(const juce::File&)> onAudioFileLoaded;
    // Told once of each sentence for the window's message line: each new notice of the manager's
    // status (a sample without a clear pitch), and why the Load button's file was refused. An
    // empty text, when the Load button's file loaded, clears the line of what it said before.
    std::function<void(const juce::String&)> onNotice;
    // Told of a notice that no longer holds (its root was set, another file came), so that the
    // message line drops it together with the status line.
    std::function<void(const juce::String&)> onNoticeWithdrawn;

private:
    // Passes a changed notice on: the old one withdrawn, the new one told.
    void followNotice(const juce::String& notice);

    juce::AudioProcessorValueTreeState& tree;
    ResynthesisControls& controls;

public:
    juce::TextButton loadButton{ "Load Audio..." };
    LabelledButtonRow sampleRow{ "Sample", loadButton };
    StatusRow statusRow{ "No sample loaded." };
    ComboRow fftRow{ "FFT" };
    ComboRow windowRow{ "Window" };
    std::unique_ptr<SliderRow> rootRow;
    std::unique_ptr<SliderRow> speedRow;
    ComboRow loopRow{ "Loop" };
    int speedRowNumber = 8;
    int loopRowNumber = 9;

private:
    // Declared after the rows they refer to, so they are destroyed before them.
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> loopAttachment;
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>> attachments;
    std::unique_ptr<juce::FileChooser> fileChooser;
    juce::String displayedStatus;
    juce::String lastStatusText;
    juce::String lastNotice;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ResynthesisModulePage)
};
} // namespace tormeldrizzek
