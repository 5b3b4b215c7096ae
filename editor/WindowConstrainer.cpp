#include "WindowConstrainer.h"

#include <limits>

WindowConstrainer::WindowConstrainer(int designWidth, int designHeight, int minimumWidth)
{
    const double ratio = (double)designWidth / (double)designHeight;
    setFixedAspectRatio(ratio);
    setMinimumWidth(minimumWidth);
    setMinimumHeight(juce::roundToInt(minimumWidth / ratio));
}

void WindowConstrainer::resizeStart()
{
    dragging = true;
    dragStart.reset();
}

void WindowConstrainer::resizeEnd()
{
    dragging = false;
    dragStart.reset();
}

void WindowConstrainer::checkBounds(juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                                    const juce::Rectangle<int>& limits, bool isStretchingTop,
                                    bool isStretchingLeft, bool isStretchingBottom, bool isStretchingRight)
{
    const double ratio = getFixedAspectRatio();
    const bool vertical = isStretchingTop || isStretchingBottom;
    const bool horizontal = isStretchingLeft || isStretchingRight;

    // One edge dragged: the framework sizes the other side to follow it.
    if (ratio <= 0.0 || vertical != horizontal)
    {
        juce::ComponentBoundsConstrainer::checkBounds(bounds, previousBounds, limits, isStretchingTop,
                                                      isStretchingLeft, isStretchingBottom,
                                                      isStretchingRight);
        return;
    }

    // A drag asks for sizes measured from where it started (the resizer's own bounds are the
    // window's at the start plus the distance dragged); anything else from the current size.
    if (dragging && !dragStart.has_value())
        dragStart = previousBounds;
    const auto reference = dragStart.value_or(previousBounds);

    // How much a side changed, as a factor of one or more either way; a side dragged to or past the
    // opposite edge (the framework gives it zero) changed infinitely.
    const auto change = [](double asked, int from)
    {
        if (asked <= 0.0)
            return std::numeric_limits<double>::infinity();
        const double factor = asked / juce::jmax(1, from);
        return juce::jmax(factor, 1.0 / factor);
    };
    const double askedWidth = bounds.getWidth();
    const double askedHeight = bounds.getHeight();
    const bool widthDecides =
        change(askedWidth, reference.getWidth()) >= change(askedHeight, reference.getHeight());
    const double width = widthDecides ? askedWidth : askedHeight * ratio;

    const int minimumWidth = juce::jmax(getMinimumWidth(), juce::roundToInt(getMinimumHeight() * ratio));
    const int maximumWidth =
        juce::jmax(minimumWidth, juce::jmin(getMaximumWidth(), juce::roundToInt(getMaximumHeight() * ratio)));
    const int newWidth =
        juce::jlimit(minimumWidth, maximumWidth, juce::roundToInt(juce::jlimit(0.0, 1.0e9, width)));
    const int newHeight = juce::jmax(getMinimumHeight(), juce::roundToInt(newWidth / ratio));

    const int x = isStretchingLeft ? previousBounds.getRight() - newWidth : bounds.getX();
    const int y = isStretchingTop ? previousBounds.getBottom() - newHeight : bounds.getY();
    bounds = {x, y, newWidth, newHeight};
}
