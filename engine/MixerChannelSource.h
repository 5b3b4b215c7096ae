#pragma once

#include "ProcessingNode.h"
#include "RampedGain.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <memory>

// One channel of the mixer: owns its source and applies a level in dB, ramped linearly over 60 ms.
class MixerChannelSource : public ProcessingNode
{
public:
    // Takes ownership of the source.
    explicit MixerChannelSource(juce::AudioSource* source);
    ~MixerChannelSource() override = default;

    // At or below -100 dB the gain is 0, otherwise 10^(dB / 20). Once prepared the gain ramps to the
    // new value; before preparation it applies at once. Audio thread (or before rendering starts).
    void setLevelDecibels(float decibels);

    // The gain's target, linear.
    float getGainLinear() const { return gain.getGainLinear(); }

    static constexpr double rampSeconds = 0.06;

protected:
    void prepareNode(const juce::dsp::ProcessSpec& processSpec) override;
    void processNode(const juce::AudioSourceChannelInfo& info) override;

private:
    RampedGain gain;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MixerChannelSource)
};
