#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

// Keeps the window at the proportions of its design size and never smaller than the given width
// (and the height that goes with it). When a drag of the corner, or any new size, changes both
// sides, the side that changed more (in proportion) decides the size and the other follows: the
// corner follows the mouse on that side, dragging it straight left or straight up shrinks the
// window, and a drag past the window's top or left edge stops at the smallest size instead of
// collapsing it.
class WindowConstrainer : public juce::ComponentBoundsConstrainer
{
public:
    WindowConstrainer(int designWidth, int designHeight, int minimumWidth);

    void checkBounds(juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                     const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                     bool isStretchingBottom, bool isStretchingRight) override;

    // Around a drag of the corner resizer: during one the sizes asked for are compared with the
    // size the drag started from.
    void resizeStart() override;
    void resizeEnd() override;

private:
    bool dragging = false;
    std::optional<juce::Rectangle<int>> dragStart;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(WindowConstrainer)
};
