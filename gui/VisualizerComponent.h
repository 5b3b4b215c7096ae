#pragma once

#include "ColourPalette.h"

#include <juce_gui_basics/juce_gui_basics.h>

class QuorvastineAudioProcessor;

// The display panel: one row of bars per voice, one bar per sounding partial, each as tall and as
// bright as that partial was loud in the last rendered block, under a teal-to-purple tint.
// It keeps nothing between paints; the owner repaints it regularly.
class VisualizerComponent : public juce::Component
{
public:
    explicit VisualizerComponent(QuorvastineAudioProcessor& processor);
    ~VisualizerComponent() override = default;

    void paint(juce::Graphics& g) override;
    void resized() override {}

    // A picture to a screen reader: its title and description say what it shows.
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override
    {
        return std::make_unique<juce::AccessibilityHandler>(*this, juce::AccessibilityRole::image);
    }

private:
    QuorvastineAudioProcessor& processor;
    juce::SharedResourcePointer<ColourPalette> palette;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VisualizerComponent)
};
