#pragma once

#include "ProcessingNode.h"
#include "RampedGain.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <limits>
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

    // Applies a gain stage to the block: sample by sample while its gain ramps, as one multiplication
    // of the whole block while it holds steady.
    static void applyGain(RampedGain& gainStage, juce::dsp::AudioBlock<float> block)
    {
        gainStage.apply(block);
    }

    // Gives a gain stage a new level in dB, unless it is the level it was given last (appliedDecibels,
    // NaN for none): levels arrive on every block, and most blocks bring the same one.
    static void setGainDecibels(RampedGain& gainStage, float& appliedDecibels, float decibels)
    {
        if (decibels == appliedDecibels)
            return;
        appliedDecibels = decibels;
        gainStage.setGainDecibels(decibels);
    }

protected:
    void prepareNode(const juce::dsp::ProcessSpec& processSpec) override;
    void processNode(const juce::AudioSourceChannelInfo& info) override;

private:
    RampedGain gain;
    float appliedDecibels = std::numeric_limits<float>::quiet_NaN();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MixerChannelSource)
};
