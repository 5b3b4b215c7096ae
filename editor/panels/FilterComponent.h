#pragma once

#include "BarStackPanel.h"

// The filter type, cutoff, resonance and drive. The filter type is a toggle button showing the
// low-pass or the high-pass curve, with a rail below it whose lit half follows the parameter.
class FilterComponent : public BarStackPanel
{
public:
    explicit FilterComponent(QuorvastineAudioProcessor& processor);
    ~FilterComponent() override;

    void paint(juce::Graphics& g) override;
    void resized() override;

    juce::DrawableButton filterTypeButton;
    juce::Slider& cutSlider;
    juce::Slider& resSlider;
    juce::Slider& driveSlider;

private:
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> filterTypeAttachment;
};
