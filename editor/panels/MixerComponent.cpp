/*
 * Builds a five-bar stack panel in the main accent colour, pairing each caption with the level
 * parameter its bar controls.
 */
#include "MixerComponent.h"

#include "PluginProcessor.h"

using namespace quorvastine;

MixerComponent::MixerComponent(QuorvastineAudioProcessor& processor)
    : BarStackPanel(processor, "MIXER", &ColourPalette::accent,
                    {{"OSC 1", ParamIndex::level0},
                     {"OSC 2", ParamIndex::level1},
                     {"OSC 3", ParamIndex::level2},
                     {"SUB", ParamIndex::subLevel},
                     {"NOISE", ParamIndex::noiseLevel}})
{
}
