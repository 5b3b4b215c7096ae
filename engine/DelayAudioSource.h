#pragma once

#include "FeedbackDelayLine.h"

#include "ProcessingNode.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <memory>

// The feedback echo between the drive stage and the reverb: a gliding fractional delay with a
// damped, saturated feedback path and a linear dry/wet crossfade. Both channels are processed
// identically and independently; while their inputs have always been the same, one is computed and
// copied to the other.
class DelayAudioSource : public ProcessingNode
{
public:
    struct Parameters
    {
        float time = 250.0f;      // milliseconds
        float feedback = 0.0f;    // 0…1
        float damping = 11000.0f; // hertz
        float mix = 0.0f;         // wet proportion, 0…1
    };

    // Takes ownership of input.
    DelayAudioSource(juce::AudioSource* input, double maxDelaySeconds);
    ~DelayAudioSource() override;

    // Called once per block on the audio thread, before rendering.
    void setParameters(const Parameters& p);

    const FeedbackDelayLine& getDelayLine() const { return delayLine; }
    float getMix() const { return mix.getTargetValue(); }

protected:
    void prepareNode(const juce::dsp::ProcessSpec& processSpec) override;
    void processNode(const juce::AudioSourceChannelInfo& info) override;

private:
    FeedbackDelayLine delayLine;
    juce::AudioBuffer<float> wetBuffer;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> mix;
    juce::AudioBuffer<float> mixBuffer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DelayAudioSource)
};
