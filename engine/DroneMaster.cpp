#include "DroneMaster.h"

DroneMaster::DroneMaster(juce::AudioSource* inputSource)
    : ProcessingNode(inputSource)
{
    chain.get<clipperIndex>().functionToUse = juce::dsp::FastMathApproximations::tanh<float>;
}

DroneMaster::~DroneMaster() = default;

void DroneMaster::prepareNode(const juce::dsp::ProcessSpec& processSpec)
{
    chain.get<gainIndex>().setRampDurationSeconds(gainRampSeconds);
    chain.prepare(processSpec);
    chain.reset();
}

void DroneMaster::processNode(const juce::AudioSourceChannelInfo& info)
{
    chain.get<gainIndex>().setGainDecibels(outputDecibels);

    auto block = rangeOf(info);
    chain.process(juce::dsp::ProcessContextReplacing<float>(block));
}
