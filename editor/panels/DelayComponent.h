#pragma once

#include "BarStackPanel.h"

// The feedback delay: time, feedback, damping and mix.
class DelayComponent : public BarStackPanel
{
public:
    explicit DelayComponent(QuorvastineAudioProcessor& processor);
};
