/*
 * Builds a two-bar stack panel for harmonics and output level, then binds the named slider
 * references to bars 0 and 1 once the base exists.
 */
#include "MasterComponent.h"

#include "PluginProcessor.h"

using namespace quorvastine;

MasterComponent::MasterComponent(QuorvastineAudioProcessor& processor)
    : BarStackPanel(processor, "MASTER", &ColourPalette::masterAccent,
                    {{"HARMONICS", ParamIndex::numHarmonics}, {"AMP", ParamIndex::outputLevel}})
    , harmonicsSlider(getBar(0))
    , ampSlider(getBar(1))
{
}
