#include "MixerChannelSource.h"

MixerChannelSource::MixerChannelSource(juce::AudioSource* source)
    : ProcessingNode(source)
{
}

void MixerChannelSource::prepareNode(const juce::dsp::ProcessSpec& processSpec)
{
    gain.setRampDurationSeconds(rampSeconds);
    gain.prepare(processSpec);
}

void MixerChannelSource::processNode(const juce::AudioSourceChannelInfo& info)
{
    applyGain(gain, rangeOf(info));
}

void MixerChannelSource::setLevelDecibels(float decibels)
{
    setGainDecibels(gain, appliedDecibels, decibels);
}
