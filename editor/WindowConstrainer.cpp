#include "WindowConstrainer.h"

WindowConstrainer::WindowConstrainer(int designWidth, int designHeight, int minimumWidth)
{
    const double ratio = (double)designWidth / (double)designHeight;
    setFixedAspectRatio(ratio);
    setMinimumWidth(minimumWidth);
    setMinimumHeight(juce::roundToInt(minimumWidth / ratio));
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

    // The point on the line of the design's proportions nearest to the size asked for. Sides that
    // went negative (a drag past the opposite edge) count as they are, so they shrink the window.
    const double askedWidth = bounds.getWidth();
    const double askedHeight = bounds.getHeight();
    const double height = (askedWidth * ratio + askedHeight) / (ratio * ratio + 1.0);

    const int minimumWidth = juce::jmax(getMinimumWidth(), juce::roundToInt(getMinimumHeight() * ratio));
    const int maximumWidth = juce::jmin(getMaximumWidth(), juce::roundToInt(getMaximumHeight() * ratio));
    const int width = juce::jlimit(minimumWidth, juce::jmax(minimumWidth, maximumWidth),
                                   juce::roundToInt(juce::jlimit(-1.0e9, 1.0e9, height * ratio)));
    const int newHeight = juce::jmax(getMinimumHeight(), juce::roundToInt(width / ratio));

    const int x = isStretchingLeft ? previousBounds.getRight() - width : bounds.getX();
    const int y = isStretchingTop ? previousBounds.getBottom() - newHeight : bounds.getY();
    bounds = {x, y, width, newHeight};
}
