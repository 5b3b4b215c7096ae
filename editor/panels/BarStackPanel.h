#pragma once

#include "ColourPalette.h"
#include "ModuleHeaderBar.h"
#include "PanelParts.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <initializer_list>
#include <memory>
#include <vector>

class QuorvastineAudioProcessor;

// The pattern of the mixer, filter, delay, reverb and master panels: a title bar, a stack of bar
// sliders centred in equal rows below it, each bound to a parameter, and a bus line on the left
// that feeds every row.
class BarStackPanel : public juce::Component
{
public:
    struct Bar
    {
        const char* caption;
        int parameterIndex;
    };

    // The colour is the palette entry that tints the bars.
    BarStackPanel(QuorvastineAudioProcessor& processor, const juce::String& title,
                  juce::Colour ColourPalette::*colour, std::initializer_list<Bar> bars);
    ~BarStackPanel() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override
    {
        return panelparts::createGroupHandler(*this);
    }

    int getNumBars() const { return (int)rows.size(); }
    juce::Slider& getBar(int index) { return rows[(size_t)index]->slider; }
    juce::Label& getCaption(int index) { return rows[(size_t)index]->caption; }

protected:
    QuorvastineAudioProcessor& audioProcessor;
    ModuleHeaderBar header;
    juce::SharedResourcePointer<ColourPalette> palette;

private:
    struct Row
    {
        juce::Slider slider;
        juce::Label caption;
        std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
    };
    std::vector<std::unique_ptr<Row>> rows;
    std::vector<const juce::Slider*> bars;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(BarStackPanel)
};
