#pragma once

#include "ColourPalette.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The title strip across the top of a module panel: a small hollow white square followed by the
    panel's name. Panels place it at (0, 0, width, 24). */
class ModuleHeaderBar : public juce::Component
{
public:
    explicit ModuleHeaderBar(const juce::String& title);
    ~ModuleHeaderBar() override;

    void paint(juce::Graphics&) override;
    void resized() override;

private:
    juce::SharedResourcePointer<ColourPalette> palette;
    juce::Label titleLabel;
    int markSize;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ModuleHeaderBar)
};

/** Makes a default slider the standard control of a panel: a horizontal bar in the given colour
    with its read-only value written on the bar, and the caption label above it. */
void setupBarSlider(juce::Slider& slider, juce::Component& parent, const juce::Colour& colour,
                    juce::Label& caption, const juce::String& text);

/** Makes a default slider a rotary knob whose arc and pointer take the given colour. */
void setupRotaryKnob(juce::Slider& slider, juce::Component& parent, const juce::Colour& colour);
