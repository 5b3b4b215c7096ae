#include "MixerChannelSource.h"

MixerChannelSource::MixerChannelSource(juce::AudioSource* source)
    : input(source)
{
}

void MixerChannelSource::prepareToPlay(int samplesPerBlockExpected, double sampleRate)
{
    input->prepareToPlay(samplesPerBlockExpected, sampleRate);

    gain.setRampDurationSeconds(rampSeconds);
    gain.prepare(
        {sampleRate, (juce::uint32)juce::jmax(0, samplesPerBlockExpected), (juce::uint32)numChannels});
}

void MixerChannelSource::releaseResources()
{
    input->releaseResources();
}

void MixerChannelSource::getNextAudioBlock(const juce::AudioSourceChannelInfo& info)
{
    input->getNextAudioBlock(info);

    auto block = juce::dsp::AudioBlock<float>(*info.buffer)
                     .getSubBlock((size_t)info.startSample, (size_t)info.numSamples);
    gain.process(juce::dsp::ProcessContextReplacing<float>(block));
}

void MixerChannelSource::setLevelDecibels(float decibels)
{
    gain.setGainDecibels(decibels);
}
