#include "DroneFilter.h"

DroneFilter::DroneFilter(juce::AudioSource* inputSource)
    : input(inputSource)
{
}

void DroneFilter::prepareToPlay(int samplesPerBlockExpected, double sampleRate)
{
    input->prepareToPlay(samplesPerBlockExpected, sampleRate);

    const juce::dsp::ProcessSpec spec{sampleRate, (juce::uint32)juce::jmax(0, samplesPerBlockExpected),
                                      (juce::uint32)numChannels};

    lowPass.setMode(juce::dsp::LadderFilterMode::LPF24);
    lowPass.setDrive(ladderDrive);
    lowPass.prepare(spec);
    lowPass.reset();

    highPass.setMode(juce::dsp::LadderFilterMode::HPF24);
    highPass.setDrive(ladderDrive);
    highPass.prepare(spec);
    highPass.reset();
}

void DroneFilter::releaseResources()
{
    input->releaseResources();
}

void DroneFilter::setParameters(int type, float cutoffHz, float resonance)
{
    // The ladder filter expects a resonance within 0...1 and does not limit it itself.
    const auto clampedResonance = juce::jlimit(0.0f, 1.0f, resonance);

    lowPass.setCutoffFrequencyHz(cutoffHz);
    lowPass.setResonance(clampedResonance);
    highPass.setCutoffFrequencyHz(cutoffHz);
    highPass.setResonance(clampedResonance);

    if (type != filterType)
    {
        filterType = type;
        lowPass.reset();
        highPass.reset();
    }
}

void DroneFilter::getNextAudioBlock(const juce::AudioSourceChannelInfo& info)
{
    input->getNextAudioBlock(info);

    // The ladders hold state for two channels; any further channel passes unchanged.
    const auto channels = juce::jmin(info.buffer->getNumChannels(), numChannels);
    auto block = juce::dsp::AudioBlock<float>(*info.buffer)
                     .getSubsetChannelBlock(0, (size_t)channels)
                     .getSubBlock((size_t)info.startSample, (size_t)info.numSamples);
    juce::dsp::ProcessContextReplacing<float> context(block);

    if (filterType != 0)
        highPass.process(context);
    else
        lowPass.process(context);
}
