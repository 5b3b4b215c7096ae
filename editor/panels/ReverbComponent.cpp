#include "ReverbComponent.h"

#include "PluginProcessor.h"

using namespace quorvastine;

ReverbComponent::ReverbComponent(QuorvastineAudioProcessor& processor)
    : BarStackPanel(processor, "REVERB", &ColourPalette::effectsAccent,
                    {{"SIZE", ParamIndex::reverbSize},
                     {"DAMPING", ParamIndex::reverbDamp},
                     {"MIX", ParamIndex::reverbMix}})
{
}
