#pragma once

#include "DcBlocker.h"

#include "ProcessingNode.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <memory>

// The head of the graph: output level, a soft clipper (a rational tanh approximation) and a 5 Hz
// high-pass, so the output stays near ±1 without a hard limiter.
class DroneMaster : public ProcessingNode
{
public:
    // Takes ownership of input.
    explicit DroneMaster(juce::AudioSource* input);
    ~DroneMaster() override;

    // The output level in dB; read at the start of every block (at or below -100 dB: silence).
    void setOutputDecibels(float decibels) { outputDecibels = decibels; }
    float getOutputDecibels() const { return outputDecibels; }

    static constexpr double gainRampSeconds = 0.06;

    // Written by the processor on the audio thread before the block is pulled.
    float outputDecibels = 0.0f;

protected:
    void prepareNode(const juce::dsp::ProcessSpec& processSpec) override;
    void processNode(const juce::AudioSourceChannelInfo& info) override;

private:
    enum ChainIndex
    {
        gainIndex,
        clipperIndex,
        dcBlockerIndex
    };

    juce::dsp::ProcessorChain<juce::dsp::Gain<float>, juce::dsp::WaveShaper<float>, DcBlocker> chain;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DroneMaster)
};
