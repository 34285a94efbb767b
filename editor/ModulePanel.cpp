/*
 * Builds one page per oscillator type from the module catalogue, adds them all as hidden children
 * and shows only the current type's page. Menu ids are type + 1, so id 0 (nothing selected) never
 * names a type. Choosing an item writes the type through ModuleControls, then shows the page of
 * whatever type the controls report back. refreshChoices resyncs the menu without notification and
 * refreshes every page. The Resynthesis setters hand their handlers on only when that slot holds a
 * ResynthesisModulePage.
 */
#include "editor/ModulePanel.h"

#include "editor/ClassicModulePage.h"
#include "editor/GenericModulePage.h"
#include "editor/ResynthesisModulePage.h"

namespace tormeldrizzek
{
namespace
{
struct TypeItem
{
    const char* text;
    OscillatorType type;
};

// Menu order; the id of each item is its type + 1.
const TypeItem typeItems[] = {
    { "Classic", OscillatorType::classic },       { "Resynthesis", OscillatorType::resynthesis },
    { "Modulation", OscillatorType::modulation }, { "Geometric", OscillatorType::geometric },
    { "Arithmetic", OscillatorType::arithmetic }, { "Split String", OscillatorType::splitString }
};

int menuIdFor(OscillatorType type)
{
    return (int) type + 1;
}
} // namespace

ModulePanel::ModulePanel(juce::AudioProcessorValueTreeState& tree, ModuleControls& c, ResynthesisControls& resynthesis)
    : controls(c),
      heading("Oscillator", &typeBox, 120)
{
    for (int t = 0; t < numOscillatorTypes; ++t)
    {
        const auto type = (OscillatorType) t;
        const ModuleSpec& spec = moduleSpecFor(type);
        // An entry with editorPage 0 gets a generic page; a nonzero one gets a dedicated page only
        // for Classic or Resynthesis, so any other such type leaves its slot empty, which every
        // loop over pages checks.
        if (spec.editorPage == 0)
            pages[(size_t) t] = std::make_unique<GenericModulePage>(tree, spec);
        else if (type == OscillatorType::classic)
            pages[(size_t) t] = std::make_unique<ClassicModulePage>(tree, controls);
        else if (type == OscillatorType::resynthesis)
            pages[(size_t) t] = std::make_unique<ResynthesisModulePage>(tree, resynthesis);
    }

    // Forwarded through the panel so the window may set its callback at any time.
    if (auto* classic = dynamic_cast<ClassicModulePage*>(pages[0].get()))
        classic->onWaveformChanged = [this] {
            if (onWaveformChanged)
                onWaveformChanged();
        };

    for (auto& page : pages)
        if (page != nullptr)
            addChildComponent(*page);
    addAndMakeVisible(heading);

    for (const auto& item : typeItems)
        typeBox.addItem(item.text, menuIdFor(item.type));
    // Sets the starting selection without firing onChange.
    typeBox.setSelectedId(menuIdFor(controls.getOscillatorType()), juce::dontSendNotification);

    typeBox.onChange = [this] {
        const int id = typeBox.getSelectedId();
        // Id 0 means no selection; an id past the last type falls back to type 0.
        if (id <= 0)
            return;
        int t = id - 1;
        if (t >= numOscillatorTypes)
            t = 0;
        controls.setOscillatorType((OscillatorType) t);
        // Reads the type back from controls instead of using t, so the visible page matches what
        // the controls stored.
        setModule(controls.getOscillatorType());
    };

    // Shows the starting page; onTypeChanged is still unset here, so nothing is reported yet.
    setModule(controls.getOscillatorType());
}

juce::Rectangle<int> ModulePanel::pageBounds() const
{
    // Pages fill a fixed 336-pixel-high area under the 24-pixel heading, across the panel's width.
    return { 0, 24, juce::jmax(0, getWidth()), 336 };
}

void ModulePanel::setModule(OscillatorType type)
{
    const int t = (int) type;
    // A type outside the enum's range shows slot 0, yet onTypeChanged still receives the original
    // value.
    const int shown = (t >= 0 && t < numOscillatorTypes) ? t : 0;

    for (int i = 0; i < numOscillatorTypes; ++i)
        if (auto& page = pages[(size_t) i])
        {
            // Bounds are set here as well as in resized, so a page shown before the first layout
            // already has its size.
            page->setBounds(pageBounds());
            // Showing or hiding the Resynthesis page starts or stops its status poll.
            page->setVisible(i == shown);
        }

    if (onTypeChanged)
        onTypeChanged(type);
}

void ModulePanel::refreshChoices()
{
    // Without notification, so following a restored state does not write the type back through
    // onChange.
    typeBox.setSelectedId(menuIdFor(controls.getOscillatorType()), juce::dontSendNotification);
    setModule(controls.getOscillatorType());
    // Hidden pages refresh too, so a later type switch shows current choices.
    for (auto& page : pages)
        if (page != nullptr)
            page->refreshChoices();
}

void ModulePanel::setInitialAudioDirectory(std::function<juce::File()> provider)
{
    // The catalogue always gives Resynthesis a page of its own; the cast only guards a catalogue
    // that one day says otherwise.
    if (auto* page = dynamic_cast<ResynthesisModulePage*>(pages[(size_t) OscillatorType::resynthesis].get()))
        page->initialAudioDirectory = std::move(provider);
}

void ModulePanel::setAudioFileLoadedHandler(std::function<void(const juce::File&)> handler)
{
    if (auto* page = dynamic_cast<ResynthesisModulePage*>(pages[(size_t) OscillatorType::resynthesis].get()))
        page->onAudioFileLoaded = std::move(handler);
}

void ModulePanel::setResynthesisNoticeHandlers(std::function<void(const juce::String&)> told,
                                               std::function<void(const juce::String&)> withdrawn)
{
    if (auto* page = dynamic_cast<ResynthesisModulePage*>(pages[(size_t) OscillatorType::resynthesis].get()))
    {
        page->onNotice = std::move(told);
        page->onNoticeWithdrawn = std::move(withdrawn);
        // A state restored before the window opened (a project reopened) has its notice already.
        page->tellCurrentNotice();
    }
}

void ModulePanel::resized()
{
    // The heading row is a fixed 280 by 24 pixels at the panel's top left.
    heading.setBounds(0, 0, 280, 24);
    for (auto& page : pages)
        if (page != nullptr)
            page->setBounds(pageBounds());
}
} // namespace tormeldrizzek
