#include "editor/PresetSelector.h"

namespace tormeldrizzek
{
namespace
{
// The other drop-downs are 20-pixel boxes, whose menus take the height of the box's text, 18
// pixels, for their rows; the selector is as tall as the bar, but its rows match theirs.
constexpr int menuRowHeight = 18;
} // namespace

PresetSelector::PresetSelector(PresetManager& manager) : juce::ComboBox(juce::String()), presetManager(manager)
{
    // Stepping through presets is the bar's buttons' job; a stray wheel must not load one.
    setScrollWheelEnabled(false);
}

juce::PopupMenu PresetSelector::buildMenu()
{
    presetManager.rescan();
    const juce::ValueTree defaultNode = defaultPresetProvider ? defaultPresetProvider() : juce::ValueTree();

    juce::PopupMenu menu;
    // The menu opens in a window of its own, which inherits nothing from the editor: without this
    // it would be drawn in the framework's default look, unlike every other menu of the window.
    menu.setLookAndFeel(&getLookAndFeel());
    addEntriesToMenu(menu, presetManager.getTree().children, defaultNode);

    if (presetManager.getCurrentPreset().has_value())
    {
        menu.addSeparator();
        juce::PopupMenu::Item item("Set current to default");
        item.itemID = menu.getNumItems() + 1;
        item.action = [safeThis = juce::Component::SafePointer<PresetSelector>(this)] {
            if (safeThis != nullptr)
                safeThis->setCurrentAsDefault();
        };
        menu.addItem(std::move(item));
    }
    return menu;
}

void PresetSelector::showPopup()
{
    auto menu = buildMenu();
    if (menu.getNumItems() == 0)
    {
        hidePopup();
        return;
    }

    // Closing the menu, chosen or not, makes the combo box ready to open again.
    menu.showMenuAsync(popupOptions(), [safeThis = juce::Component::SafePointer<PresetSelector>(this)](int) {
        if (safeThis != nullptr)
            safeThis->hidePopup();
    });
}

juce::PopupMenu::Options PresetSelector::popupOptions()
{
    // As wide as the selector at least, as the other drop-downs are as wide as their box, and
    // with their row height: without one the framework makes rows fit the font, and squeezes the
    // text into them.
    return juce::PopupMenu::Options()
        .withTargetComponent(this)
        .withMinimumWidth(getWidth())
        .withStandardItemHeight(menuRowHeight);
}

void PresetSelector::addEntriesToMenu(juce::PopupMenu& menu, const std::vector<PresetManager::Entry>& entries,
                                      const juce::ValueTree& defaultNode)
{
    for (const auto& entry : entries)
    {
        if (!entry.children.empty())
        {
            juce::PopupMenu sub;
            addEntriesToMenu(sub, entry.children, defaultNode);
            menu.addSubMenu(entry.name, sub, true);
            continue;
        }

        juce::String text = entry.name;
        if (PresetManager::matchesIdentity(entry, defaultNode))
            text << " (default)";

        juce::PopupMenu::Item item(text);
        // Ids restart in each submenu; the choice is delivered by the action, not by the id.
        item.itemID = menu.getNumItems() + 1;
        item.isTicked = presetManager.isCurrent(entry);
        // A copy taken now, so a rescan before the click does not change what loads.
        item.action = [safeThis = juce::Component::SafePointer<PresetSelector>(this), chosen = entry] {
            if (safeThis != nullptr && safeThis->onPresetChosen)
                safeThis->onPresetChosen(chosen);
        };
        menu.addItem(std::move(item));
    }
}

void PresetSelector::setCurrentAsDefault()
{
    if (!onStoreDefaultPreset)
        return;
    const juce::ValueTree node = presetManager.captureCurrentPreset();
    if (node.isValid())
        onStoreDefaultPreset(node);
}
} // namespace tormeldrizzek
