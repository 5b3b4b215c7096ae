#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Draws the window's thin lines and marks on whole pixels of the screen (or image) at whatever scale
// the window has, so that they stay sharp instead of smearing over two half-lit pixels. Lines are
// one design pixel wide (at least one screen pixel) and have square ends, so that lines meeting at
// a corner join without a notch.
class CrispLines
{
public:
    CrispLines(juce::Graphics& g, const juce::Component& component);

    // A line from (x1, y1) to (x2, y2); the two points share x or y.
    void draw(float x1, float y1, float x2, float y2);
    // A rectangle with its edges moved to the nearest whole pixels, at least one pixel each way.
    void fill(juce::Rectangle<float> area);

    // Screen pixels per design pixel.
    float getScale() const { return scale; }

private:
    float snap(float v, float origin) const;

    juce::Graphics& g;
    float scale = 1.0f;
    juce::Point<float> origin; // where the component's (0, 0) lands, in screen pixels
};
