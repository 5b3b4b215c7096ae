#pragma once

#include "BarStackPanel.h"

// The reverb: room size, damping and mix.
class ReverbComponent : public BarStackPanel
{
public:
    explicit ReverbComponent(QuorvastineAudioProcessor& processor);
};
