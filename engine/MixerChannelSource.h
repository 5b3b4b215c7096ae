#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <memory>

// One channel of the mixer: owns its source and applies a level in dB, ramped linearly over 60 ms.
class MixerChannelSource : public juce::AudioSource
{
public:
    // Takes ownership of the source.
    explicit MixerChannelSource(juce::AudioSource* source);
    ~MixerChannelSource() override = default;

    void prepareToPlay(int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock(const juce::AudioSourceChannelInfo& info) override;

    // At or below -100 dB the gain is 0, otherwise 10^(dB / 20). Once prepared the gain ramps to the
    // new value; before preparation it applies at once. Audio thread (or before rendering starts).
    void setLevelDecibels(float decibels);

    // The gain's target, linear.
    float getGainLinear() const { return gain.getGainLinear(); }
    juce::AudioSource* getSource() const { return input.get(); }

    static constexpr int numChannels = 2;
    static constexpr double rampSeconds = 0.06;

private:
    std::unique_ptr<juce::AudioSource> input;
    juce::dsp::Gain<float> gain;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MixerChannelSource)
};
