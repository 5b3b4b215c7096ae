#include "DroneMaster.h"

DroneMaster::DroneMaster(juce::AudioSource* inputSource)
    : input(inputSource)
{
    chain.get<clipperIndex>().functionToUse = juce::dsp::FastMathApproximations::tanh<float>;
}

DroneMaster::~DroneMaster() = default;

void DroneMaster::prepareToPlay(int samplesPerBlockExpected, double sampleRate)
{
    input->prepareToPlay(samplesPerBlockExpected, sampleRate);

    chain.get<gainIndex>().setRampDurationSeconds(gainRampSeconds);
    chain.prepare(
        {sampleRate, (juce::uint32)juce::jmax(0, samplesPerBlockExpected), (juce::uint32)numChannels});
    chain.reset();
}

void DroneMaster::releaseResources()
{
    input->releaseResources();
}

void DroneMaster::getNextAudioBlock(const juce::AudioSourceChannelInfo& info)
{
    input->getNextAudioBlock(info);

    chain.get<gainIndex>().setGainDecibels(outputDecibels);

    auto block = juce::dsp::AudioBlock<float>(*info.buffer)
                     .getSubBlock((size_t)info.startSample, (size_t)info.numSamples);
    chain.process(juce::dsp::ProcessContextReplacing<float>(block));
}
