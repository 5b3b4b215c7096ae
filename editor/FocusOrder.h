#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// Tab and Shift+Tab over a fixed list of controls, in the list's order. A control is skipped while
// it is hidden, disabled or does not take the keyboard focus. The framework wraps around at
// either end through getAllComponents of the window.
class FocusOrder : public juce::ComponentTraverser
{
public:
    explicit FocusOrder(std::vector<juce::Component*> order);

    juce::Component* getDefaultComponent(juce::Component* parentComponent) override;
    juce::Component* getNextComponent(juce::Component* current) override;
    juce::Component* getPreviousComponent(juce::Component* current) override;
    std::vector<juce::Component*> getAllComponents(juce::Component* parentComponent) override;

    // Whether Tab may stop at the component now.
    static bool canTakeFocus(const juce::Component& component);

private:
    juce::Component* step(juce::Component* current, int direction) const;

    std::vector<juce::Component*> order;
};
