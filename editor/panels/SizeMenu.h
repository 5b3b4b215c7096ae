#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The "SIZE" entry of the gear menu: the window at 75 % to 200 % of its design size of 900 × 700,
// the current size ticked. A size chosen there is kept like a size dragged with the corner.
namespace sizemenu
{
constexpr int percentages[] = {75, 100, 125, 150, 200};

// A size's item ID is this plus its percentage, clear of the IDs of the rest of the menu.
constexpr int itemIdBase = 1000;

// Appends "SIZE" to the menu when the component is inside a plug-in window. Sizes larger than the
// screen the window is on are disabled.
void appendTo(juce::PopupMenu& menu, const juce::Component& insideWindow);

// Gives the window the size of the item; false when the ID is no size or there is no window.
bool choose(int itemId, juce::Component& insideWindow);
} // namespace sizemenu
