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
        size_t c = 0;
        // Two channels run in one loop, so the processor overlaps their recursions.
        for (; c + 1 < channels; c += 2)
            processChannelPair(states[c], outputBlock.getChannelPointer(c), states[c + 1],
                               outputBlock.getChannelPointer(c + 1), numSamples);
        for (; c < channels; ++c)
            processChannel(states[c], outputBlock.getChannelPointer(c), numSamples);
    }

    // Whether two channels hold the same state, and setting one channel's state to another's (channels
    // that do not exist are ignored).
    bool channelStatesEqual(size_t a, size_t b) const
    {
        return a < states.size() && b < states.size() && states[a].s1 == states[b].s1 &&
               states[a].s2 == states[b].s2;
    }
    void copyChannelState(size_t from, size_t to)
    {
        if (from < states.size() && to < states.size())
            states[to] = states[from];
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
    void processChannelPair(State& stateA, float* samplesA, State& stateB, float* samplesB,
                            size_t numSamples) const;
    static void flushTinyState(State& state);

    std::vector<State> states;
    std::array<double, 5> coefficients{1.0, 0.0, 0.0, 0.0, 0.0};
    float sampleRate = 44100.0f;
};
