#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Pictures of components, painted in memory: no window and no display are needed. */
namespace snapshot
{
/** Sizes the component to width × height and paints it, with its children, into an ARGB image
    of (width × scale) × (height × scale) pixels. */
juce::Image render(juce::Component& component, int width, int height, float scale = 1.0f);

/** Writes the image as a PNG file, creating the parent folder. Returns false on failure. */
bool savePng(const juce::Image& image, const juce::File& file);

/** render() followed by savePng(); returns the image (invalid if it could not be written). */
juce::Image renderToPng(juce::Component& component, int width, int height, const juce::File& file,
                        float scale = 1.0f);
} // namespace snapshot
