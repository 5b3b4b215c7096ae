/*
 * Snaps lines and rectangles to whole screen pixels. The constructor works out how many screen
 * pixels one unit of the component covers and where the component's origin falls on the screen.
 * snap() rounds a component coordinate to the nearest pixel boundary relative to that origin.
 * draw() and fill() build rectangles from snapped edges and paint them through the Graphics passed
 * to the constructor.
 */
#include "CrispLines.h"

#include <cmath>

CrispLines::CrispLines(juce::Graphics& graphics, const juce::Component& component)
    : g(graphics)
{
    // The context knows how many screen pixels a unit is; where the component's origin falls on the
    // screen follows from its place in the window, taking the window's transforms into account.
    scale = juce::jmax(1.0e-3f, g.getInternalContext().getPhysicalPixelScaleFactor());
    const auto* window = component.getTopLevelComponent();
    const auto topLeft = window->getLocalPoint(&component, juce::Point<float>());
    // How many window units one unit of the component spans, so that its window position can be
    // turned into screen pixels. The guard keeps a collapsed transform from causing a division by
    // a value near zero.
    const auto unit = window->getLocalPoint(&component, juce::Point<float>(1.0f, 0.0f)).x - topLeft.x;
    origin = topLeft * (unit > 1.0e-6f ? scale / unit : scale);
}

float CrispLines::snap(float v, float originOnScreen) const
{
    // Rounds the position on the screen, not v itself. For example, with scale 1.5, origin 10.2
    // and v 3: 10.2 + 4.5 = 14.7, which rounds to 15, and (15 - 10.2) / 1.5 gives 3.2.
    return (std::floor(originOnScreen + v * scale + 0.5f) - originOnScreen) / scale;
}

void CrispLines::draw(float x1, float y1, float x2, float y2)
{
    // A whole number of screen pixels, expressed in design units. At scale 1.5 the width is 2 /
    // 1.5 ≈ 1.33 units, which is 2 screen pixels.
    const float width = juce::jmax(1.0f, std::round(scale)) / scale;
    const auto line = [&](float across, float from, float to, float originAcross, float originAlong)
    {
        const float start = snap(across - 0.5f, originAcross);
        const float a = snap(juce::jmin(from, to) - 0.5f, originAlong);
        // Both ends reach half a pixel past the endpoints. This gives the square caps, and the max
        // keeps a zero-length line at least one line width long.
        const float b = juce::jmax(snap(juce::jmax(from, to) + 0.5f, originAlong), a + width);
        return std::pair{juce::Range<float>(start, start + width), juce::Range<float>(a, b)};
    };
    // Only a vertical line is tested for. Any other line is drawn horizontally at y1, and y2 is
    // not read.
    if (x1 == x2)
    {
        const auto [xs, ys] = line(x1, y1, y2, origin.x, origin.y);
        g.fillRect(juce::Rectangle<float>(xs.getStart(), ys.getStart(), xs.getLength(), ys.getLength()));
    }
    else
    {
        const auto [ys, xs] = line(y1, x1, x2, origin.y, origin.x);
        g.fillRect(juce::Rectangle<float>(xs.getStart(), ys.getStart(), xs.getLength(), ys.getLength()));
    }
}

void CrispLines::fill(juce::Rectangle<float> area)
{
    // One screen pixel in design units. It is the minimum size on each axis, so that a sliver that
    // would round to nothing still shows.
    const float pixel = 1.0f / scale;
    const float left = snap(area.getX(), origin.x);
    const float top = snap(area.getY(), origin.y);
    const float right = juce::jmax(snap(area.getRight(), origin.x), left + pixel);
    const float bottom = juce::jmax(snap(area.getBottom(), origin.y), top + pixel);
    g.fillRect(juce::Rectangle<float>::leftTopRightBottom(left, top, right, bottom));
}
