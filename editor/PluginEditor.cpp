#include "editor/PluginEditor.h"

#include "base/ExternalXml.h"
#include "core/SettingsFile.h"
#include "base/XmlValueTree.h"
#include "editor/ComponentSearch.h"
#include "editor/DroppedFiles.h"
#include "editor/FileDialogLook.h"
#include "editor/ReadableAudioLoad.h"

#include <IconData.h>

#include <algorithm>
#include <vector>

namespace tormeldrizzek
{
namespace
{
constexpr int minimumWidth = PluginEditor::designWidth / 2;
constexpr int maximumWidth = PluginEditor::designWidth * 2;
constexpr int pollMilliseconds = 500;
constexpr int windowIconSize = 256;
// Long enough to read a sentence on the message line.
constexpr juce::uint32 minimumMessageMilliseconds = 5000;

bool runsOnPartialRenderer(OscillatorType type)
{
    return type == OscillatorType::classic || type == OscillatorType::geometric || type == OscillatorType::arithmetic
           || type == OscillatorType::resynthesis;
}
} // namespace

PluginEditor::PluginEditor(EditorControls& p)
    : juce::AudioProcessorEditor(p.getAudioProcessor()),
      processor(p),
      modulePanel(p.getParameterTree(), p, p),
      tuningPanel(p),
      statusBar(p),
      additiveColumn(p.getParameterTree()),
      characterPanel(p.getParameterTree(), p),
      ampPanel(p.getParameterTree()),
      filterPanel(p.getParameterTree(), p, p.getSpectrumTap()),
      pitchPanel(p.getParameterTree())
{
    setLookAndFeel(&lookAndFeel);

    canvas.setSize(designWidth, designHeight);
    addAndMakeVisible(canvas);

    // Frames first, so that they lie behind the panels drawn over them.
    for (auto* child : std::initializer_list<juce::Component*>{
             &moduleFrame, &characterFrame, &stretchFrame, &conformFrame, &offsetFrame, &tuningFrame, &ampFrame,
             &filterFrame, &pitchFrame, &modulePanel, &tuningPanel, &additiveColumn, &additiveUnavailableRow,
             &characterPanel, &ampPanel, &filterPanel, &pitchPanel, &statusBar })
        canvas.addAndMakeVisible(child);

    canvas.sendLookAndFeelChange();

    // Tab walks the window as it reads: down the first column (oscillator, then character), the
    // overtone column, the tuning and amplifier, the pitch column, the filter below the last two,
    // and the status bar; inside a panel, row by row.
    int focusOrder = 0;
    for (auto* panel :
         std::initializer_list<juce::Component*>{ &modulePanel, &characterPanel, &additiveColumn, &tuningPanel,
                                                  &ampPanel, &pitchPanel, &filterPanel, &statusBar })
        panel->setExplicitFocusOrder(++focusOrder);

    canvas.addChildComponent(focusRing);
    canvas.addChildComponent(dropOverlay);
    canvas.addChildComponent(infoOverlay);

    wireCallbacks();
    statusBar.presetBar.refreshSelectorText();

    layoutCanvas();
    fitSectionColumns();
    updateAdditiveVisibility(processor.getOscillatorType());

    setResizeLimits(minimumWidth, designHeight / 2, maximumWidth, designHeight * 2);
    // The ratio is taken in single precision, as the constrainer has always been given it.
    getConstrainer()->setFixedAspectRatio(
        static_cast<double>(static_cast<float>(designWidth) / static_cast<float>(designHeight)));
    // Resizable by the host as well as by the corner grip: a host that asks through the plug-in
    // view (checkSizeConstraint, then onSize) is answered with the limits and ratio above.
    setResizable(true, true);

    appProperties.setStorageParameters(settingsFile::options(false));
    settingsReadable = settingsFile::isReadable();
    juce::StringArray droppedSettings;
    if (auto* file = settings())
    {
        droppedSettings = settingsFile::removeUnwritableValues(*file);
        setAccentColourIndex(file->getIntValue("accentIndex", 0));
        for (const auto* key : { "sclDir", "kbmDir", "audioDir" })
            if (!file->containsKey(key))
                file->setValue(key, juce::String());
        file->saveIfNeeded();
    }

    modulePanel.setInitialAudioDirectory([this] { return storedDirectory("audioDir"); });
    // The audio chooser opens where the last audio file came from, as the Scala choosers do.
    modulePanel.setAudioFileLoadedHandler(
        [this](const juce::File& file) { storeDirectory("audioDir", file.getParentDirectory()); });
    modulePanel.setResynthesisNoticeHandlers([this](const juce::String& text) { reportError(text); },
                                             [this](const juce::String& text) { withdrawMessage(text); });

    const auto size = readStoredSize();
    setSize(size.getWidth(), size.getHeight());

    startTimer(pollMilliseconds);
    refreshStatus();
    if (!settingsReadable)
        reportError("The settings file cannot be read; settings are not kept until it is replaced.");
    else if (!droppedSettings.isEmpty())
        reportError("Settings that could not be read were removed: " + droppedSettings.joinIntoString(", ") + ".");
}

PluginEditor::~PluginEditor()
{
    stopTimer();
    if (auto* file = settings())
    {
        file->setValue("editorWidth", getWidth());
        file->setValue("editorHeight", getHeight());
        file->saveIfNeeded();
    }
    setLookAndFeel(nullptr);
}

juce::PropertiesFile* PluginEditor::settings()
{
    // An unreadable file is never opened: the framework's reader could hang on it, and saving
    // would replace what the user may still want to repair.
    return settingsReadable ? appProperties.getUserSettings() : nullptr;
}

void PluginEditor::wireCallbacks()
{
    statusBar.onPalette = [this] {
        if (auto* file = settings())
        {
            file->setValue("accentIndex", accentColourIndex());
            file->saveIfNeeded();
        }
        repaint();
        canvas.repaint();
    };
    statusBar.onInfo = [this] {
        infoOverlay.toFront(false);
        infoOverlay.setVisible(true);
    };
    statusBar.onDataFolder = [this] { openDataFolder(); };
    statusBar.onPanic = [this] {
        processor.requestAllNotesOff();
        // Silence alone is easily missed (nothing may have been sounding): say what happened.
        reportError("All notes off.");
    };

    infoOverlay.linkOpener = [this](const juce::String& url) {
        return linkLauncher.open(url, [overlay = juce::Component::SafePointer<InfoOverlay>(&infoOverlay), url] {
            if (overlay != nullptr)
                overlay->showLinkFallback(url);
        });
    };

    tuningPanel.onLoadScl = [this] { chooseScaleFile(); };
    tuningPanel.onLoadKbm = [this] { chooseKeyboardMappingFile(); };

    auto& presetBar = statusBar.presetBar;
    presetBar.onMessage = [this](const juce::String& text) { reportError(text); };
    presetBar.onPresetLoaded = [this] {
        // The bar has refreshed and said what the preset left out; the poll need not again.
        lastStateGeneration = static_cast<std::uint64_t>(processor.getStateGeneration());
        tuningPanel.refresh();
        modulePanel.refreshChoices();
        characterPanel.refresh();
        filterPanel.refresh();
    };
    presetBar.defaultPresetProvider = [this] {
        auto* file = settings();
        if (file == nullptr)
            return juce::ValueTree();
        const auto text = file->getValue("defaultPreset");
        if (text.isEmpty())
            return juce::ValueTree();
        if (const auto xml = parseExternalXml(text))
            return valueTreeFromXml(*xml);
        return juce::ValueTree();
    };
    presetBar.onStoreDefaultPreset = [this](const juce::ValueTree& tree) {
        auto* file = settings();
        if (!tree.isValid() || file == nullptr)
            return;
        if (const auto xml = tree.createXml())
        {
            file->setValue("defaultPreset", xml->toString());
            file->saveIfNeeded();
        }
    };

    modulePanel.onTypeChanged = [this](OscillatorType type) {
        // The poll's refresh reports the type too, but that is no act of the user's: a message
        // shown just before (say, the notice of a preset from a newer version) must stay readable.
        if (refreshingFromProcessor)
            clearMessageOnceRead();
        else
            reportError({});
        updateAdditiveVisibility(type);
    };
    // Any edit of these choices clears the message line.
    modulePanel.onWaveformChanged = [this] { reportError({}); };
    characterPanel.onQualityChanged = [this] { reportError({}); };
    filterPanel.onTypeChanged = [this] { reportError({}); };
}

void PluginEditor::layoutCanvas()
{
    const struct
    {
        juce::Component* component;
        juce::Rectangle<int> bounds;
    } placements[] = {
        { &modulePanel, { 8, 8, 280, 360 } },
        { &moduleFrame, { 8, 8, 280, 360 } },
        { &characterPanel, { 8, 368, 280, 96 } },
        { &characterFrame, { 8, 368, 280, 96 } },
        { &additiveColumn, { 296, 8, 280, 456 } },
        { &stretchFrame, { 296, 8, 280, 168 } },
        { &conformFrame, { 296, 200, 280, 192 } },
        { &offsetFrame, { 296, 416, 280, 48 } },
        { &additiveUnavailableRow, { 296, 224, 280, 24 } },
        { &tuningPanel, { 584, 8, 280, 96 } },
        { &tuningFrame, { 584, 8, 280, 96 } },
        { &ampPanel, { 584, 128, 280, 144 } },
        { &ampFrame, { 584, 128, 280, 144 } },
        { &filterPanel, { 584, 296, 568, 168 } },
        { &filterFrame, { 584, 296, 568, 168 } },
        { &pitchPanel, { 872, 8, 280, 264 } },
        { &pitchFrame, { 872, 8, 280, 264 } },
        { &statusBar, { 8, 464, 1144, 40 } },
    };
    for (const auto& placement : placements)
        placement.component->setBounds(placement.bounds);

    dropOverlay.setBounds(canvas.getLocalBounds());
    infoOverlay.setBounds(canvas.getLocalBounds());
}

void PluginEditor::fitSectionColumns()
{
    // Each section, and each oscillator page, shares one caption and one value column, wide enough
    // for its longest caption ("Mod. Release") and value ("1000.00 Hz") in the interface font.
    std::vector<juce::Component*> sections{ &additiveColumn, &characterPanel, &ampPanel, &filterPanel, &pitchPanel };
    for (auto* child : modulePanel.getChildren())
        if (dynamic_cast<ModulePage*>(child) != nullptr)
            sections.push_back(child);
    for (auto* section : sections)
        fitRowColumns(descendantsOf<SliderRow>(*section));
}

juce::Rectangle<int> PluginEditor::readStoredSize()
{
    const juce::Rectangle<int> designSize(designWidth, designHeight);
    auto* file = settings();
    if (file == nullptr)
        return designSize;

    const int w = file->getIntValue("editorWidth", designWidth);
    const int h = file->getIntValue("editorHeight", designHeight);
    const auto heightFor = [](int width) {
        return juce::roundToInt(width * static_cast<double>(designHeight) / static_cast<double>(designWidth));
    };

    // A stored size of the wrong shape is not trusted at all; the height always follows the width.
    if (w <= 0 || h <= 0 || std::abs(h - heightFor(w)) > 1)
        return designSize;

    const int width = std::clamp(w, minimumWidth, maximumWidth);
    return { width, heightFor(width) };
}

void PluginEditor::paint(juce::Graphics& g)
{
    g.fillAll(accentColour());
}

juce::Rectangle<int> PluginEditor::sizeWithinLimits(int width, int height)
{
    // As the view's size check answers a host: the largest size of the fixed ratio inside the
    // one asked for, within the limits.
    auto* constrainer = getConstrainer();
    const double ratio = constrainer->getFixedAspectRatio();
    const auto limitWidth = [&](double w) {
        return std::clamp(w, (double) constrainer->getMinimumWidth(), (double) constrainer->getMaximumWidth());
    };
    const auto limitHeight = [&](double h) {
        return std::clamp(h, (double) constrainer->getMinimumHeight(), (double) constrainer->getMaximumHeight());
    };
    double w = limitWidth(width);
    double h = limitHeight(height);
    if (w / h > ratio)
        w = limitWidth(h * ratio);
    h = w / ratio;
    if (h != limitHeight(h))
    {
        h = limitHeight(h);
        w = h * ratio;
    }
    return { juce::roundToInt(w), juce::roundToInt(h) };
}

void PluginEditor::resized()
{
    // A host may set the view's size without asking first (VST3 onSize alone); the window takes
    // what the corner grip could give instead, and the view then reports that size to the host.
    const auto allowed = sizeWithinLimits(getWidth(), getHeight());
    if (std::abs(allowed.getWidth() - getWidth()) > 1 || std::abs(allowed.getHeight() - getHeight()) > 1)
    {
        setSize(allowed.getWidth(), allowed.getHeight());
        return;
    }
    const float scale = std::min(static_cast<float>(getHeight()) / static_cast<float>(designHeight),
                                 static_cast<float>(getWidth()) / static_cast<float>(designWidth));
    canvas.setTransform(juce::AffineTransform::scale(scale));
}

void PluginEditor::timerCallback()
{
    syncAfterStateRestore();
    // Every tick: the status follows an MTS-ESP master that comes or goes.
    refreshStatus();
}

void PluginEditor::syncAfterStateRestore()
{
    const auto generation = static_cast<std::uint64_t>(processor.getStateGeneration());
    if (generation == lastStateGeneration)
        return;
    lastStateGeneration = generation;
    const juce::ScopedValueSetter<bool> refreshing(refreshingFromProcessor, true);
    tuningPanel.refresh();
    filterPanel.refresh();
    modulePanel.refreshChoices();
    characterPanel.refresh();
    statusBar.presetBar.refreshSelectorText();
    if (const auto leftOut = processor.describeLeftOut("The restored state"); leftOut.isNotEmpty())
        reportError(leftOut);
}

void PluginEditor::refreshChoiceControls()
{
    filterPanel.refresh();
    modulePanel.refreshChoices();
    characterPanel.refresh();
}

void PluginEditor::refreshStatus()
{
    tuningPanel.refreshStatus();
}

void PluginEditor::reportError(const juce::String& text)
{
    tuningPanel.reportError(text);
    shownMessage = text;
    messageShownAt = text.isEmpty() ? 0 : juce::Time::getMillisecondCounter();
}

void PluginEditor::withdrawMessage(const juce::String& text)
{
    if (text.isNotEmpty() && shownMessage == text)
        reportError({});
}

void PluginEditor::clearMessageOnceRead()
{
    if (messageShownAt != 0 && juce::Time::getMillisecondCounter() - messageShownAt < minimumMessageMilliseconds)
        return;
    reportError({});
}

void PluginEditor::updateAdditiveVisibility(OscillatorType type)
{
    const bool additive = runsOnPartialRenderer(type);
    additiveColumn.setVisible(additive);
    stretchFrame.setVisible(additive);
    conformFrame.setVisible(additive);
    offsetFrame.setVisible(additive);
    additiveUnavailableRow.setVisible(!additive);
}

bool PluginEditor::isInterestedInFileDrag(const juce::StringArray& files)
{
    return std::any_of(files.begin(), files.end(), [](const juce::String& path) {
        return droppedFileKindFor(juce::File(path)) != DroppedFileKind::none;
    });
}

void PluginEditor::fileDragEnter(const juce::StringArray&, int, int)
{
    dropOverlay.setVisible(true);
}

void PluginEditor::fileDragExit(const juce::StringArray&)
{
    dropOverlay.setVisible(false);
}

void PluginEditor::filesDropped(const juce::StringArray& files, int, int)
{
    dropOverlay.setVisible(false);

    std::vector<juce::File> scales, mappings, audio;
    for (const auto& path : files)
    {
        const juce::File file(path);
        switch (droppedFileKindFor(file))
        {
            case DroppedFileKind::scale:
                scales.push_back(file);
                break;
            case DroppedFileKind::mapping:
                mappings.push_back(file);
                break;
            case DroppedFileKind::audio:
            case DroppedFileKind::unreadableAudio:
                audio.push_back(file);
                break;
            case DroppedFileKind::none:
                break;
        }
    }

    if (scales.size() > 1 || mappings.size() > 1)
    {
        reportError("Drop one .scl and one .kbm file at a time.");
        return;
    }

    if (!scales.empty() || !mappings.empty())
    {
        const juce::File* scale = scales.empty() ? nullptr : &scales.front();
        const juce::File* mapping = mappings.empty() ? nullptr : &mappings.front();
        juce::String error;
        if (!processor.loadTuningFiles(scale, mapping, error))
        {
            reportError(error);
            return;
        }
        processor.setTuningSource(TuningSource::scala);
        if (scale != nullptr)
            storeDirectory("sclDir", scale->getParentDirectory());
        if (mapping != nullptr)
            storeDirectory("kbmDir", mapping->getParentDirectory());
        reportError({});
        tuningPanel.refresh();
    }

    if (audio.size() > 1)
    {
        reportError("Drop one audio file at a time.");
        return;
    }

    if (audio.size() == 1 && droppedFileKindFor(audio.front()) == DroppedFileKind::unreadableAudio)
    {
        reportError(unreadableAudioMessage(audio.front()));
        return;
    }

    if (audio.size() == 1)
    {
        // Only a file that reads switches the model: one that does not would leave every note silent.
        juce::String error;
        if (!loadResynthesisFileIfReadable(processor, audio.front(), error))
        {
            reportError(error);
            return;
        }
        processor.setOscillatorType(OscillatorType::resynthesis);
        storeDirectory("audioDir", audio.front().getParentDirectory());
        modulePanel.refreshChoices();
    }
}

juce::File PluginEditor::storedDirectory(const juce::String& key)
{
    auto* file = settings();
    if (file == nullptr)
        return {};
    const auto text = file->getValue(key);
    // Only an absolute path can name a folder; anything else is no folder at all.
    if (text.isEmpty() || !juce::File::isAbsolutePath(text))
        return {};
    const juce::File folder(text);
    return folder.isDirectory() ? folder : juce::File();
}

void PluginEditor::storeDirectory(const juce::String& key, const juce::File& folder)
{
    if (auto* file = settings())
    {
        file->setValue(key, folder.getFullPathName());
        file->saveIfNeeded();
    }
}

void PluginEditor::chooseScaleFile()
{
    scaleChooser = std::make_unique<juce::FileChooser>("Select a Scala scale", storedDirectory("sclDir"), "*.scl", true,
                                                       false, nullptr);
    scaleChooser->launchAsync(juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                              [this](const juce::FileChooser& chooser) { chooseFile(chooser, false); });
    lookAfterOpenedFileDialog(lookAndFeel);
}

void PluginEditor::chooseKeyboardMappingFile()
{
    mappingChooser = std::make_unique<juce::FileChooser>("Select a Scala keyboard mapping", storedDirectory("kbmDir"),
                                                         "*.kbm", true, false, nullptr);
    mappingChooser->launchAsync(juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                [this](const juce::FileChooser& chooser) { chooseFile(chooser, true); });
    lookAfterOpenedFileDialog(lookAndFeel);
}

void PluginEditor::chooseFile(const juce::FileChooser& chooser, bool isKbm)
{
    loadChosenTuningFile(chooser.getResult(), isKbm);
}

void PluginEditor::loadChosenTuningFile(const juce::File& file, bool isKbm)
{
    if (file == juce::File())
        return;

    juce::String error;
    if (processor.loadTuningFile(isKbm, file, error))
    {
        reportError({});
        storeDirectory(isKbm ? "kbmDir" : "sclDir", file.getParentDirectory());
        // Under the built-in tuning a loaded file would change nothing audible: the user loaded it
        // to play it, so the source moves to the Scala files, as a drop does. Under the Scala source
        // it is already in use; under MTS-ESP the load buttons are hidden.
        if (processor.getTuningSource() == TuningSource::twelveEd2)
        {
            processor.setTuningSource(TuningSource::scala);
            tuningPanel.refresh();
        }
    }
    else
    {
        reportError(error);
    }
    refreshStatus();
}

void PluginEditor::openDataFolder()
{
    // The data folder proper, not a TD_SETTINGS_DIR stand-in: this is where the user's files live.
    const auto folder =
        juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory).getChildFile("Halvek/TormelDrizzek");
    if (!folder.isDirectory() && !folder.createDirectory().wasOk())
        return;
    // The framework's own launch forks a shell that nothing waits for and counts as opened
    // whatever then happens; the launcher waits for the opener, so a folder that nothing could
    // open is at least named on the message line.
    const auto path = folder.getFullPathName();
    const auto sayWhere = [editor = juce::Component::SafePointer<PluginEditor>(this), path] {
        if (editor != nullptr)
            editor->reportError("The data folder " + path + " could not be opened.");
    };
    if (!linkLauncher.open(path, sayWhere))
        sayWhere();
}

void PluginEditor::parentHierarchyChanged()
{
    tabEntry.attach();
    // Embedded in the host's own window there is no framework window to give an icon to.
    auto* window = dynamic_cast<juce::TopLevelWindow*>(getTopLevelComponent());
    if (window == nullptr)
        return;
    auto* peer = window->getPeer();
    if (peer == nullptr)
        return;

    const auto logo = parseIcon(IconData::TormelDrizzek_svg, IconData::TormelDrizzek_svgSize);
    if (logo == nullptr)
        return;

    juce::Image icon(juce::Image::ARGB, windowIconSize, windowIconSize, true);
    {
        juce::Graphics g(icon);
        logo->drawWithin(g, icon.getBounds().toFloat(), juce::RectanglePlacement::centred, 1.0f);
    }
    peer->setIcon(icon);
}
} // namespace tormeldrizzek
