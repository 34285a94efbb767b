/*
 * Keeps one ring on whichever control inside its parent has keyboard focus. The desktop reports
 * every focus change to follow, which picks the new target only when it lies inside the ring's
 * parent and listens to it for moves, resizes and visibility changes. Each of those events ends in
 * place, which hides the ring or sets its bounds to the target's area in parent coordinates, grown
 * by margin. The destructor detaches both listeners.
 */
#include "editor/FocusRing.h"

namespace tormeldrizzek
{
namespace
{
constexpr float ringThickness = 1.5f;
constexpr float ringCorner = 3.0f;

// False when c, or any ancestor of c below parent, is hidden; the parent's own visibility is not
// checked.
bool shownWithin(const juce::Component& c, const juce::Component& parent)
{
    for (auto* level = &c; level != nullptr && level != &parent; level = level->getParentComponent())
        if (!level->isVisible())
            return false;
    return true;
}
} // namespace

FocusRing::FocusRing()
{
    setInterceptsMouseClicks(false, false);
    setAccessible(false);
    setVisible(false);
    juce::Desktop::getInstance().addFocusChangeListener(this);
}

FocusRing::~FocusRing()
{
    juce::Desktop::getInstance().removeFocusChangeListener(this);
    if (auto* previous = followed.getComponent())
        previous->removeComponentListener(this);
}

void FocusRing::follow(juce::Component* focused)
{
    // Stop listening to the old target first, so a control that has lost focus no longer moves the
    // ring.
    if (auto* previous = followed.getComponent())
        previous->removeComponentListener(this);
    auto* parent = getParentComponent();
    // The ring itself, null and any control outside the parent all leave no target, so place hides
    // the ring.
    const bool inside = focused != nullptr && focused != this && parent != nullptr && parent->isParentOf(focused);
    followed = inside ? focused : nullptr;
    if (inside)
        focused->addComponentListener(this);
    place();
}

void FocusRing::place()
{
    auto* focused = followed.getComponent();
    auto* parent = getParentComponent();
    if (focused == nullptr || parent == nullptr || !shownWithin(*focused, *parent))
    {
        setVisible(false);
        return;
    }
    // Example: a control at (100, 50), 80 by 20 in parent coordinates, gives the ring (98, 48, 84,
    // 24).
    setBounds(parent->getLocalArea(focused, focused->getLocalBounds()).expanded(margin));
    setVisible(true);
    repaint();
}

void FocusRing::paint(juce::Graphics& g)
{
    // White reads on every accent behind the controls (4.8:1 on the lightest, teal).
    g.setColour(juce::Colours::white);
    // Inset by half the stroke so that the whole line falls inside the ring's bounds.
    g.drawRoundedRectangle(getLocalBounds().toFloat().reduced(ringThickness * 0.5f), ringCorner, ringThickness);
}

void FocusRing::globalFocusChanged(juce::Component* focusedComponent)
{
    follow(focusedComponent);
}

void FocusRing::componentMovedOrResized(juce::Component&, bool, bool)
{
    place();
}

void FocusRing::componentVisibilityChanged(juce::Component&)
{
    place();
}
} // namespace tormeldrizzek
