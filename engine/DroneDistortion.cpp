#include "DroneDistortion.h"

#include <cmath>

DroneDistortion::DroneDistortion(juce::AudioSource* inputSource)
    : ProcessingNode(inputSource)
{
    chain.get<shaperIndex>().functionToUse = [](float x) { return std::tanh(x); };
}

void DroneDistortion::prepareNode(const juce::dsp::ProcessSpec& processSpec)
{
    chain.get<preGainIndex>().setGainLinear(preGain);
    chain.get<driveGainIndex>().setRampDurationSeconds(rampSeconds);
    chain.get<shaperIndex>().functionToUse = [](float x) { return std::tanh(x); };

    chain.prepare(processSpec);
    chain.reset();
}

void DroneDistortion::processNode(const juce::AudioSourceChannelInfo& info)
{
    chain.get<driveGainIndex>().setGainDecibels(driveDecibels);

    auto block = rangeOf(info);
    chain.process(juce::dsp::ProcessContextReplacing<float>(block));
}
