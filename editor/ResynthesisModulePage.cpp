#include "editor/ResynthesisModulePage.h"

#include "core/ModuleCatalog.h"
#include "editor/DroppedFiles.h"
#include "editor/FileDialogLook.h"
#include "editor/ReadableAudioLoad.h"

#include <utility>

namespace tormeldrizzek
{
namespace
{
const char* const windowNames[] = { "Hann", "Hamming", "Rectangular" };

// A root that the manager does not know yet is shown at the middle of the track.
constexpr double fallbackRootHz = 200.0;

int fftMenuIdFor(int size)
{
    for (std::size_t i = 0; i < ResynthesisFft::sizes.size(); ++i)
        if (ResynthesisFft::sizes[i] == size)
            return (int) i + 1;
    return 1;
}
} // namespace

ResynthesisModulePage::ResynthesisModulePage(juce::AudioProcessorValueTreeState& t, ResynthesisControls& c)
    : tree(t),
      controls(c)
{
    loadButton.onClick = [this] { openFileChooser(); };
    addAndMakeVisible(sampleRow);
    addAndMakeVisible(statusRow);
    displayedStatus = statusRow.label.getText();

    for (int size : ResynthesisFft::sizes)
        fftRow.combo.addItem(juce::String(size), fftRow.combo.getNumItems() + 1);
    fftRow.combo.onChange = [this] {
        const int id = fftRow.combo.getSelectedId();
        if (id > 0 && id <= (int) ResynthesisFft::sizes.size())
            controls.setResynthesisFftSize(ResynthesisFft::sizes[(std::size_t) id - 1]);
    };

    for (int i = 0; i < (int) std::size(windowNames); ++i)
        windowRow.combo.addItem(windowNames[i], i + 1);
    windowRow.combo.onChange = [this] {
        const int id = windowRow.combo.getSelectedId();
        if (id > 0)
            controls.setResynthesisWindow((ResynthesisWindow) (id - 1));
    };
    addAndMakeVisible(fftRow);
    addAndMakeVisible(windowRow);

    // The root is no parameter: it goes to the manager, which may also choose it itself.
    rootRow = std::make_unique<SliderRow>("Root");
    auto& root = rootRow->slider;
    root.setRange(resynthesisLowestRootHz, resynthesisHighestRootHz, 0.0);
    root.setSkewFactorFromMidPoint(fallbackRootHz);
    root.textFromValueFunction = textFromValueFor(ValueFormat::integer);
    root.setTextValueSuffix(" Hz");
    root.updateText();
    root.onValueChange = [this] {
        controls.setResynthesisRootHz(rootRow->slider.getValue());
        // A root set by hand ends a notice about the chosen one: the status line and the message
        // line drop it now, not at the next poll.
        refreshChoices();
    };
    addAndMakeVisible(*rootRow);

    if (const ControlSpec* speed = controlSpecFor("resynthesisSpeed"))
    {
        speedRow = std::make_unique<SliderRow>(
            tree, attachments, juce::String(speed->id), juce::String(speed->shortLabel), true, 53,
            textFromValueFor(speed->valueFormat), juce::String(speed->unitSuffix), speed->snap);
        speedRowNumber = speed->editorRow;
        addAndMakeVisible(*speedRow);
    }

    if (const ControlSpec* loop = controlSpecFor("resynthesisLoop"))
    {
        loopRow.label.setText(loop->shortLabel, juce::dontSendNotification);
        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*>(tree.getParameter(loop->id)))
            for (int k = 0; k < choice->choices.size(); ++k)
                loopRow.combo.addItem(choice->choices[k], k + 1);
        loopAttachment =
            std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment>(tree, loop->id, loopRow.combo);
        loopRowNumber = loop->editorRow;
        addAndMakeVisible(loopRow);
    }

    refreshChoices();
}

ResynthesisModulePage::~ResynthesisModulePage()
{
    stopTimer();
}

void ResynthesisModulePage::visibilityChanged()
{
    if (isVisible())
        startTimerHz(10);
    else
        stopTimer();
}

void ResynthesisModulePage::resized()
{
    statusRow.setBounds(0, 48, 280, 24);
    sampleRow.setBounds(0, 72, 280, 24);
    fftRow.setBounds(0, 96, 280, 24);
    windowRow.setBounds(0, 120, 280, 24);
    rootRow->setBounds(0, 144, 280, 24);
    if (speedRow != nullptr)
        speedRow->setBounds(0, (speedRowNumber - 1) * 24, 280, 24);
    loopRow.setBounds(0, (loopRowNumber - 1) * 24, 280, 24);
}

void ResynthesisModulePage::refreshChoices()
{
    const auto status = controls.getResynthesisStatus();

    fftRow.combo.setSelectedId(fftMenuIdFor(status.fftSize), juce::dontSendNotification);
    windowRow.combo.setSelectedId((int) status.window + 1, juce::dontSendNotification);

    double root = fallbackRootHz;
    if (status.rootHz > 0.0)
        root = status.rootHz;
    else if (status.f0Hz > 0.0)
        root = status.f0Hz;
    // Not sent back: the manager already holds this root.
    rootRow->slider.setValue(juce::jlimit(resynthesisLowestRootHz, resynthesisHighestRootHz, root),
                             juce::dontSendNotification);

    applyEnablement(status);

    lastStatusText = status.text;
    setStatusText(lastStatusText);

    followNotice(status.notice);
}

void ResynthesisModulePage::followNotice(const juce::String& notice)
{
    if (notice == lastNotice)
        return;
    const juce::String withdrawn = std::exchange(lastNotice, notice);
    if (withdrawn.isNotEmpty() && onNoticeWithdrawn)
        onNoticeWithdrawn(withdrawn);
    if (notice.isNotEmpty() && onNotice)
        onNotice(notice);
}

void ResynthesisModulePage::tellCurrentNotice()
{
    if (lastNotice.isNotEmpty() && onNotice)
        onNotice(lastNotice);
}

void ResynthesisModulePage::timerCallback()
{
    // The manager's text changes with every step that matters (start, progress, end, failure),
    // so only then are the menus and the root re-read; the enablement follows every tick.
    const auto status = controls.getResynthesisStatus();
    if (status.text != lastStatusText)
        refreshChoices();
    else
        applyEnablement(status);
}

void ResynthesisModulePage::applyEnablement(const ResynthesisStatus& status)
{
    const bool settled = status.hasAnalysis && status.state != ResynthesisState::analysing;
    const bool canReanalyse = settled && status.sourceAvailable;

    const juce::String buttonText = settled ? "Replace..." : "Load Audio...";
    if (loadButton.getButtonText() != buttonText)
        loadButton.setButtonText(buttonText);
    loadButton.setEnabled(true);

    fftRow.combo.setEnabled(canReanalyse);
    windowRow.combo.setEnabled(canReanalyse);
    rootRow->setEnabled(settled);
    if (speedRow != nullptr)
        speedRow->setEnabled(settled);
    loopRow.combo.setEnabled(settled);
}

void ResynthesisModulePage::openFileChooser()
{
    const juce::File start = initialAudioDirectory ? initialAudioDirectory() : juce::File();
    fileChooser = std::make_unique<juce::FileChooser>("Load audio", start, audioFilePatterns(), true, false, nullptr);
    fileChooser->launchAsync(
        juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
        [safeThis = juce::Component::SafePointer<ResynthesisModulePage>(this)](const juce::FileChooser& chooser) {
            if (safeThis != nullptr)
                safeThis->loadChosenFile(chooser.getResult());
        });
    lookAfterOpenedFileDialog(getLookAndFeel());
}

void ResynthesisModulePage::loadChosenFile(const juce::File& file)
{
    if (file == juce::File())
        return;

    juce::String error;
    const bool loaded = loadResynthesisFileIfReadable(controls, file, error);
    if (loaded)
    {
        // The message line spoke of the file before this one (why it was refused, its notice);
        // that no longer holds. This file's own notice, when its analysis gives one, is told anew.
        lastNotice.clear();
        if (onNotice)
            onNotice({});
    }
    refreshChoices();
    // The error stays until the manager's own text next changes; the message line takes it too,
    // in place of whatever the previous file had to say.
    if (!loaded)
    {
        setStatusText(error);
        if (onNotice)
            onNotice(error);
    }
    else if (onAudioFileLoaded)
        onAudioFileLoaded(file);
}

void ResynthesisModulePage::setStatusText(const juce::String& text)
{
    if (text == displayedStatus)
        return;
    displayedStatus = text;
    statusRow.label.setText(text, juce::dontSendNotification);
}
} // namespace tormeldrizzek
