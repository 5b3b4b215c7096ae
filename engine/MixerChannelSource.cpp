/*
 * ProcessingNode renders the owned source first; this node then scales the rendered range by the
 * ramped level.
 */
#include "MixerChannelSource.h"

MixerChannelSource::MixerChannelSource(juce::AudioSource* source)
    : ProcessingNode(source)
{
}

void MixerChannelSource::prepareNode(const juce::dsp::ProcessSpec& processSpec)
{
    // Before prepare, whose reset computes the ramp's steps.
    gain.setRampDurationSeconds(rampSeconds);
    gain.prepare(processSpec);
}

void MixerChannelSource::processNode(const juce::AudioSourceChannelInfo& info)
{
    gain.apply(rangeOf(info));
}

void MixerChannelSource::setLevelDecibels(float decibels)
{
    gain.setGainDecibels(decibels);
}
