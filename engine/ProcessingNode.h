#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <memory>

// The shape every processing node of the graph shares: it owns its input, prepares the input before
// itself, pulls the input before processing the block in place, and passes releaseResources on.
class ProcessingNode : public juce::AudioSource
{
public:
    static constexpr int numChannels = 2;

    // Takes ownership of the input.
    explicit ProcessingNode(juce::AudioSource* inputSource)
        : input(inputSource)
    {
    }

    void prepareToPlay(int samplesPerBlockExpected, double sampleRate) final
    {
        input->prepareToPlay(samplesPerBlockExpected, sampleRate);
        prepareNode(
            {sampleRate, (juce::uint32)juce::jmax(0, samplesPerBlockExpected), (juce::uint32)numChannels});
    }

    void releaseResources() final { input->releaseResources(); }

    void getNextAudioBlock(const juce::AudioSourceChannelInfo& info) final
    {
        input->getNextAudioBlock(info);
        processNode(info);
    }

    juce::AudioSource* getInput() const { return input.get(); }

protected:
    // Prepares the node's own processing for {sampleRate, block size, 2 channels}.
    virtual void prepareNode(const juce::dsp::ProcessSpec& processSpec) = 0;
    // Processes the range of the block in place, after the input has filled it.
    virtual void processNode(const juce::AudioSourceChannelInfo& info) = 0;

    // The block's range [startSample, startSample + numSamples) over at most maxChannels channels.
    static juce::dsp::AudioBlock<float> rangeOf(const juce::AudioSourceChannelInfo& info,
                                                int maxChannels = std::numeric_limits<int>::max())
    {
        const auto channels = juce::jmin(info.buffer->getNumChannels(), maxChannels);
        return juce::dsp::AudioBlock<float>(*info.buffer)
            .getSubsetChannelBlock(0, (size_t)channels)
            .getSubBlock((size_t)info.startSample, (size_t)info.numSamples);
    }

private:
    std::unique_ptr<juce::AudioSource> input;
};
