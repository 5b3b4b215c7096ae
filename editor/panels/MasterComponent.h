#pragma once

#include "BarStackPanel.h"

// The number of harmonics of every voice and the output level.
class MasterComponent : public BarStackPanel
{
public:
    explicit MasterComponent(QuorvastineAudioProcessor& processor);

    juce::Slider& harmonicsSlider;
    juce::Slider& ampSlider;
};
