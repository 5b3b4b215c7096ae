#pragma once

#include <juce_dsp/juce_dsp.h>

#include <vector>

// A 5 Hz second-order Butterworth high-pass per channel, used at the end of the drive stage and of
// the master stage to remove DC and sub-audio content. All channel filters share one coefficient
// object, built once per preparation.
//
// The filters run in double precision: at 5 Hz the poles sit so close to 1 that single-precision
// coefficients and state cannot hold them (at 96 kHz the corner moves and a residue of DC and
// roundoff stays in the output).
class DcBlocker
{
public:
    DcBlocker() = default;

    void prepare(const juce::dsp::ProcessSpec& spec);
    void reset();

    template <typename ProcessContext> void process(const ProcessContext& context)
    {
        auto& outputBlock = context.getOutputBlock();
        const auto& inputBlock = context.getInputBlock();

        if (context.usesSeparateInputAndOutputBlocks())
            outputBlock.copyFrom(inputBlock);

        // Channels beyond the prepared ones pass unchanged.
        const auto channels = juce::jmin(outputBlock.getNumChannels(), filters.size());
        const auto numSamples = outputBlock.getNumSamples();
        for (size_t c = 0; c < channels; ++c)
        {
            auto& filter = filters[c];
            auto* samples = outputBlock.getChannelPointer(c);
            for (size_t i = 0; i < numSamples; ++i)
                samples[i] = (float)filter.processSample((double)samples[i]);
            filter.snapToZero();
        }
    }

    float getSampleRate() const { return sampleRate; }
    const juce::dsp::IIR::Coefficients<double>* getCoefficients() const { return coefficients.get(); }

    static constexpr float cutoff = 5.0f;

private:
    std::vector<juce::dsp::IIR::Filter<double>> filters;
    juce::dsp::IIR::Coefficients<double>::Ptr coefficients;
    float sampleRate = 44100.0f;
};
