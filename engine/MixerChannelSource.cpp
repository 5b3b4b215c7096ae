#include "MixerChannelSource.h"

MixerChannelSource::MixerChannelSource(juce::AudioSource* source)
    : ProcessingNode(source)
{
}

void MixerChannelSource::prepareNode(const juce::dsp::ProcessSpec& spec)
{
    gain.setRampDurationSeconds(rampSeconds);
    gain.prepare(spec);
}

void MixerChannelSource::processNode(const juce::AudioSourceChannelInfo& info)
{
    auto block = rangeOf(info);
    gain.process(juce::dsp::ProcessContextReplacing<float>(block));
}

void MixerChannelSource::setLevelDecibels(float decibels)
{
    gain.setGainDecibels(decibels);
}
