#pragma once

#include "ColourPalette.h"
#include "ModuleHeaderBar.h"
#include "PanelParts.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

class QuorvastineAudioProcessor;

// The pitches of the three voices: the note of OSC 1, the offsets and detunes of OSC 2 and OSC 3,
// the scale root, the scale and key tracking. Behind the controls a wiring diagram runs from a bus
// into the three oscillator rows and from there into the scale root.
class NotesComponent : public juce::Component
{
public:
    explicit NotesComponent(QuorvastineAudioProcessor& processor);
    ~NotesComponent() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override
    {
        return panelparts::createGroupHandler(*this);
    }

    QuorvastineAudioProcessor& audioProcessor;
    ModuleHeaderBar header;
    juce::Slider osc1NoteSlider;
    juce::Slider osc2NoteSlider;
    juce::Slider osc2DetuneKnob;
    juce::Slider osc3NoteSlider;
    juce::Slider osc3DetuneKnob;
    juce::Slider scaleRootSlider;
    juce::ComboBox scaleBox;
    juce::DrawableButton keyTrackButton;
    juce::Label osc1Caption;
    juce::Label osc2Caption;
    juce::Label osc3Caption;
    juce::Label scaleRootCaption;

private:
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    std::array<std::unique_ptr<SliderAttachment>, 6> sliderAttachments;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> scaleAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> keyTrackAttachment;
    juce::SharedResourcePointer<ColourPalette> palette;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(NotesComponent)
};
