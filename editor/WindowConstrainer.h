#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Keeps the window at the proportions of its design size and never smaller than the given width
// (and the height that goes with it). A drag of the corner, or any new size that changes both
// sides, takes the size on the design's proportions nearest to the one asked for: dragging the
// corner straight left or straight up shrinks the window, and a drag past the window's top or left
// edge stops at the smallest size instead of collapsing it.
class WindowConstrainer : public juce::ComponentBoundsConstrainer
{
public:
    WindowConstrainer(int designWidth, int designHeight, int minimumWidth);

    void checkBounds(juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                     const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                     bool isStretchingBottom, bool isStretchingRight) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(WindowConstrainer)
};
