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

void MixerChannelSource::applyGain(juce::dsp::Gain<float>& gainStage, juce::dsp::AudioBlock<float> block)
{
    if (gainStage.isSmoothing())
        gainStage.process(juce::dsp::ProcessContextReplacing<float>(block));
    else
        block.multiplyBy(gainStage.getGainLinear());
}

void MixerChannelSource::setLevelDecibels(float decibels)
{
    setGainDecibels(gain, appliedDecibels, decibels);
}
