#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <vector>

// A 5 Hz second-order Butterworth high-pass per channel, used at the end of the drive stage and of
// the master stage to remove DC and sub-audio content. The coefficients are built once per
// preparation and shared by all channels. The filter runs in double precision: with its poles this
// close to 1, single-precision state leaves a DC residue of up to a few percent.
class DcBlocker
{
public:
    DcBlocker() = default;

    void prepare(const juce::dsp::ProcessSpec& processSpec);
    void reset();

    template <typename ProcessContext> void process(const ProcessContext& context)
    {
        auto& outputBlock = context.getOutputBlock();
        if (context.usesSeparateInputAndOutputBlocks())
            outputBlock.copyFrom(context.getInputBlock());

        const auto channels = juce::jmin(outputBlock.getNumChannels(), states.size());
        const auto numSamples = outputBlock.getNumSamples();
        for (size_t c = 0; c < channels; ++c)
            processChannel(states[c], outputBlock.getChannelPointer(c), numSamples);
    }

    float getSampleRate() const { return sampleRate; }
    // b0, b1, b2, a1, a2 (a0 normalised to 1).
    const std::array<double, 5>& getCoefficients() const { return coefficients; }

    static constexpr float cutoff = 5.0f;

private:
    struct State
    {
        double s1 = 0.0, s2 = 0.0;
    };

    void processChannel(State& state, float* samples, size_t numSamples) const;

    std::vector<State> states;
    std::array<double, 5> coefficients{1.0, 0.0, 0.0, 0.0, 0.0};
    float sampleRate = 44100.0f;
};
