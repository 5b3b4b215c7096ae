/*
 * Sets up the shared bar-stack panel as the delay: four bars tinted with the effects accent, each
 * captioned and bound to its parameter by index.
 */
#include "DelayComponent.h"

#include "PluginProcessor.h"

using namespace quorvastine;

DelayComponent::DelayComponent(QuorvastineAudioProcessor& processor)
    : BarStackPanel(processor, "DELAY", &ColourPalette::effectsAccent,
                    {{"TIME", ParamIndex::delayTime},
                     {"FEED", ParamIndex::delayFeed},
                     {"DAMPING", ParamIndex::delayDamp},
                     {"MIX", ParamIndex::delayMix}})
{
}
