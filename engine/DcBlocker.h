#pragma once

#include <juce_dsp/juce_dsp.h>

#include <vector>

// A 5 Hz second-order Butterworth high-pass per channel, used at the end of the drive stage and of
// the master stage to remove DC and sub-audio content. All channel filters share one coefficient
// object, built once per preparation.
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
        const auto channels = juce::jmin(outputBlock.getNumChannels(), filters.size());

        if (!context.usesSeparateInputAndOutputBlocks())
        {
            for (size_t c = 0; c < channels; ++c)
            {
                auto channelBlock = outputBlock.getSingleChannelBlock(c);
                filters[c].process(juce::dsp::ProcessContextReplacing<float>(channelBlock));
            }
            return;
        }

        outputBlock.copyFrom(inputBlock);
        for (size_t c = 0; c < channels; ++c)
        {
            auto channelBlock = outputBlock.getSingleChannelBlock(c);
            filters[c].process(juce::dsp::ProcessContextReplacing<float>(channelBlock));
        }
    }

    float getSampleRate() const { return sampleRate; }
    const juce::dsp::IIR::Coefficients<float>* getCoefficients() const { return coefficients.get(); }

    static constexpr float cutoff = 5.0f;

private:
    std::vector<juce::dsp::IIR::Filter<float>> filters;
    juce::dsp::IIR::Coefficients<float>::Ptr coefficients;
    float sampleRate = 44100.0f;
};
