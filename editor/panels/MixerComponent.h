#pragma once

#include "BarStackPanel.h"

// The levels of the three voices, the sub oscillator and the noise.
class MixerComponent : public BarStackPanel
{
public:
    explicit MixerComponent(QuorvastineAudioProcessor& processor);
};
