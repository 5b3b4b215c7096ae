#pragma once

#include "DcBlocker.h"

#include "ProcessingNode.h"
#include "RampedGain.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <memory>

// Shapes every sample in place with a function that works on several samples per instruction: a
// processor for a juce::dsp::ProcessorChain.
template <void (*shapeInPlace)(float* samples, size_t numSamples)> class VectorShaper
{
public:
    void prepare(const juce::dsp::ProcessSpec&) {}
    void reset() {}

    template <typename ProcessContext> void process(const ProcessContext& context)
    {
        auto& outputBlock = context.getOutputBlock();
        if (context.usesSeparateInputAndOutputBlocks())
            outputBlock.copyFrom(context.getInputBlock());
        for (size_t c = 0; c < outputBlock.getNumChannels(); ++c)
            processSamples(outputBlock.getChannelPointer(c), outputBlock.getNumSamples());
    }

    static void processSamples(float* samples, size_t numSamples) { shapeInPlace(samples, numSamples); }
};

namespace vectorshapes
{
// y = tanh(x), within a few units in the last place of the standard single-precision tanh.
void tanh(float* samples, size_t numSamples);
// y = juce::dsp::FastMathApproximations::tanh(x): the same rational function, evaluated the same way.
// It is within 1e-6 of tanh up to |x| = 3, passes ±1 near |x| = 5 and keeps growing slowly beyond.
void rationalTanh(float* samples, size_t numSamples);
} // namespace vectorshapes

using VectorTanh = VectorShaper<vectorshapes::tanh>;
using VectorRationalTanh = VectorShaper<vectorshapes::rationalTanh>;

// The drive stage: a fixed attenuation of 0.125, the drive gain (dB, ramped over 60 ms), tanh, and a
// 5 Hz high-pass to remove the DC the shaper can leave. Nothing in the chain is ever bypassed.
//
// While both channels carry the same signal (as they do in the plug-in, where everything before the
// reverb is dual mono) and the high-pass holds the same state for both, the chain runs on the first
// channel only and the result is copied: the output is the same, at half the work.
class DroneDistortion : public ProcessingNode
{
public:
    // Takes ownership of the input.
    explicit DroneDistortion(juce::AudioSource* inputSource);
    ~DroneDistortion() override = default;

    // The drive in dB, written before each block (audio thread) and read at the start of the block.
    float driveDecibels = 0.0f;

    // Read-only view of the drive gain stage, for tests.
    const RampedGain& getDriveGain() const { return chain.get<driveGainIndex>(); }

    static constexpr float preGain = 0.125f;
    static constexpr double rampSeconds = 0.06;

    enum ChainIndex
    {
        preGainIndex,
        driveGainIndex,
        shaperIndex,
        dcBlockerIndex
    };

protected:
    void prepareNode(const juce::dsp::ProcessSpec& processSpec) override;
    void processNode(const juce::AudioSourceChannelInfo& info) override;

private:
    juce::dsp::ProcessorChain<RampedGain, RampedGain, VectorTanh, DcBlocker> chain;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DroneDistortion)
};
