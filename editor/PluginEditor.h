#pragma once

#include "core/ControlInterfaces.h"
#include "editor/AdditiveColumn.h"
#include "editor/AmpPanel.h"
#include "editor/CharacterPanel.h"
#include "editor/DropOverlay.h"
#include "editor/FilterPanel.h"
#include "editor/FocusRing.h"
#include "editor/GridRow.h"
#include "editor/InfoOverlay.h"
#include "editor/LinkLauncher.h"
#include "editor/ModulePanel.h"
#include "editor/PitchPanel.h"
#include "editor/PluginLookAndFeel.h"
#include "editor/StatusBar.h"
#include "editor/TabEntry.h"
#include "editor/TuningPanel.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <memory>

namespace tormeldrizzek
{
// The plug-in's window: every panel on a fixed 1160 by 504 design canvas scaled as a whole to the
// window's size, wired to the processor's parameter tree and control interfaces and to the
// settings file. It takes dropped Scala and audio files and polls the processor twice a second
// for states applied elsewhere. Message thread only.
class PluginEditor : public juce::AudioProcessorEditor, public juce::FileDragAndDropTarget, public juce::Timer
{
public:
    static constexpr int designWidth = 1160;
    static constexpr int designHeight = 504;

    explicit PluginEditor(EditorControls& processor);
    ~PluginEditor() override;

    void parentHierarchyChanged() override;
    void paint(juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;
    bool isInterestedInFileDrag(const juce::StringArray& files) override;
    void fileDragEnter(const juce::StringArray& files, int x, int y) override;
    void fileDragExit(const juce::StringArray& files) override;
    void filesDropped(const juce::StringArray& files, int x, int y) override;

    // What a Scala chooser does with the file it gave (an empty file: cancelled, nothing).
    void loadChosenTuningFile(const juce::File& file, bool isKbm);

private:
    void layoutCanvas();
    // The size the window takes when asked for width by height: within the resize limits and of
    // the design's ratio.
    juce::Rectangle<int> sizeWithinLimits(int width, int height);
    void fitSectionColumns();
    juce::Rectangle<int> readStoredSize();
    juce::File storedDirectory(const juce::String& key);
    void storeDirectory(const juce::String& key, const juce::File& folder);
    void chooseScaleFile();
    void chooseKeyboardMappingFile();
    void chooseFile(const juce::FileChooser& chooser, bool isKbm);
    void syncAfterStateRestore();
    void refreshChoiceControls();
    void refreshStatus();
    void reportError(const juce::String& text);
    // Clears the message line if it still shows `text`, a sentence that no longer holds.
    void withdrawMessage(const juce::String& text);
    // Clears the message line unless its message has shown for less than five seconds.
    void clearMessageOnceRead();
    void updateAdditiveVisibility(OscillatorType type);
    void wireCallbacks();
    void openDataFolder();
    juce::PropertiesFile* settings();

    // The processor, seen only through what the editor reads from it and asks of it.
    EditorControls& processor;
    PluginLookAndFeel lookAndFeel;
    juce::Component canvas;
    DropOverlay dropOverlay;
    InfoOverlay infoOverlay;
    FocusRing focusRing;
    TabEntry tabEntry{ *this };
    SectionFrame moduleFrame, characterFrame, stretchFrame, conformFrame, offsetFrame, tuningFrame, ampFrame,
        filterFrame, pitchFrame;
    ModulePanel modulePanel;
    TuningPanel tuningPanel;
    StatusBar statusBar;
    AdditiveColumn additiveColumn;
    StatusRow additiveUnavailableRow{ "Overtone controls are unavailable for this oscillator." };
    CharacterPanel characterPanel;
    AmpPanel ampPanel;
    FilterPanel filterPanel;
    PitchPanel pitchPanel;
    std::unique_ptr<juce::FileChooser> scaleChooser, mappingChooser;
    juce::ApplicationProperties appProperties;
    bool settingsReadable = false;
    // The message line's whole sentence, as reported (the line may show it shortened).
    juce::String shownMessage;
    // When the message line's message was shown (the millisecond counter); 0 while it is empty.
    juce::uint32 messageShownAt = 0;
    // True while the poll refreshes the panels after a state applied elsewhere.
    bool refreshingFromProcessor = false;
    // Last, so it stops waiting for openers before anything their failure would reach goes.
    LinkLauncher linkLauncher;
    std::uint64_t lastStateGeneration = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PluginEditor)
};
} // namespace tormeldrizzek
