/*
 * Tab traversal over a fixed list of controls. The constructor stores the list, and every query
 * filters it again through canTakeFocus, so hiding or disabling a control takes effect at the next
 * key press. step finds where the current component sits in the list and walks in one direction to
 * the next control that can take the focus. getAllComponents returns the filtered list, limited to
 * one parent's descendants, and the default component is its first entry.
 */
#include "FocusOrder.h"

#include <algorithm>

FocusOrder::FocusOrder(std::vector<juce::Component*> orderToUse)
    : order(std::move(orderToUse))
{
}

bool FocusOrder::canTakeFocus(const juce::Component& component)
{
    if (!component.getWantsKeyboardFocus() || !component.isEnabled())
        return false;
    // Visible within the window; whether the window itself is on screen is the host's business.
    for (auto* c = &component; c->getParentComponent() != nullptr; c = c->getParentComponent())
        if (!c->isVisible())
            return false;
    return true;
}

juce::Component* FocusOrder::getDefaultComponent(juce::Component* parentComponent)
{
    const auto all = getAllComponents(parentComponent);
    return all.empty() ? nullptr : all.front();
}

juce::Component* FocusOrder::getNextComponent(juce::Component* current)
{
    return step(current, 1);
}

juce::Component* FocusOrder::getPreviousComponent(juce::Component* current)
{
    return step(current, -1);
}

std::vector<juce::Component*> FocusOrder::getAllComponents(juce::Component* parentComponent)
{
    std::vector<juce::Component*> all;
    for (auto* c : order)
        if (canTakeFocus(*c) && (parentComponent == nullptr || parentComponent->isParentOf(c)))
            all.push_back(c);
    return all;
}

juce::Component* FocusOrder::step(juce::Component* current, int direction) const
{
    // From a component inside a control (a slider's text box), go on from that control.
    auto it = order.end();
    // Climbs from the focused component through its parents and stops at the first one in the
    // list, so a slider's text box counts as its slider.
    for (auto* c = current; c != nullptr && it == order.end(); c = c->getParentComponent())
        it = std::find(order.begin(), order.end(), c);
    // A component outside every listed control has no neighbour here.
    if (it == order.end())
        return nullptr;

    auto index = (long)(it - order.begin());
    // Running off either end returns null instead of wrapping.
    for (index += direction; index >= 0 && index < (long)order.size(); index += direction)
        if (canTakeFocus(*order[(size_t)index]))
            return order[(size_t)index];
    return nullptr;
}
