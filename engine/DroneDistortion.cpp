#include "DroneDistortion.h"

#include <cmath>

DroneDistortion::DroneDistortion(juce::AudioSource* inputSource)
    : input(inputSource)
{
    chain.get<shaperIndex>().functionToUse = [](float x) { return std::tanh(x); };
}

void DroneDistortion::prepareToPlay(int samplesPerBlockExpected, double sampleRate)
{
    input->prepareToPlay(samplesPerBlockExpected, sampleRate);

    chain.get<preGainIndex>().setGainLinear(preGain);
    chain.get<driveGainIndex>().setRampDurationSeconds(rampSeconds);
    chain.get<shaperIndex>().functionToUse = [](float x) { return std::tanh(x); };

    chain.prepare(
        {sampleRate, (juce::uint32)juce::jmax(0, samplesPerBlockExpected), (juce::uint32)numChannels});
    chain.reset();
}

void DroneDistortion::releaseResources()
{
    input->releaseResources();
}

void DroneDistortion::getNextAudioBlock(const juce::AudioSourceChannelInfo& info)
{
    input->getNextAudioBlock(info);

    chain.get<driveGainIndex>().setGainDecibels(driveDecibels);

    auto block = juce::dsp::AudioBlock<float>(*info.buffer)
                     .getSubBlock((size_t)info.startSample, (size_t)info.numSamples);
    chain.process(juce::dsp::ProcessContextReplacing<float>(block));
}
