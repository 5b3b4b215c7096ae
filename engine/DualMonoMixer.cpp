/*
 * Sums the owned inputs into the output's first channel, then copies that channel to every other
 * one. prepareToPlay must run first: it sizes the one-channel scratch that takes each input after
 * the first, and a block longer than the scratch is rendered in pieces of its size.
 */
#include "DualMonoMixer.h"

void DualMonoMixer::addInputSource(juce::AudioSource* input)
{
    inputs.emplace_back(input);
}

void DualMonoMixer::prepareToPlay(int samplesPerBlockExpected, double sampleRate)
{
    // At least one sample, so capacity is never zero and the render loop always advances.
    scratch.setSize(1, juce::jmax(1, samplesPerBlockExpected));
    scratch.clear();
    for (auto& input : inputs)
        input->prepareToPlay(samplesPerBlockExpected, sampleRate);
}

void DualMonoMixer::releaseResources()
{
    for (auto& input : inputs)
        input->releaseResources();
}

void DualMonoMixer::getNextAudioBlock(const juce::AudioSourceChannelInfo& info)
{
    auto& out = *info.buffer;
    if (out.getNumChannels() == 0 || info.numSamples <= 0)
        return;
    if (inputs.empty())
    {
        info.clearActiveBufferRegion();
        return;
    }

    const auto capacity = scratch.getNumSamples();
    for (int done = 0; done < info.numSamples;)
    {
        // With capacity 512 and 1200 samples the pieces are 512, 512 and 176.
        const auto length = juce::jmin(capacity, info.numSamples - done);
        // The first channel of the output, as a buffer of its own (no allocation: it refers to it).
        float* first = out.getWritePointer(0, info.startSample + done);
        juce::AudioBuffer<float> sum(&first, 1, length);
        inputs.front()->getNextAudioBlock({&sum, 0, length});
        for (size_t i = 1; i < inputs.size(); ++i)
        {
            inputs[i]->getNextAudioBlock({&scratch, 0, length});
            juce::FloatVectorOperations::add(first, scratch.getReadPointer(0), length);
        }
        done += length;
    }
    for (int c = 1; c < out.getNumChannels(); ++c)
        out.copyFrom(c, info.startSample, out, 0, info.startSample, info.numSamples);
}
