#pragma once

#include "ProcessingNode.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <limits>
#include <memory>

// The framework's 24 dB/octave ladder filter (juce::dsp::LadderFilter in mode LPF24 or HPF24, drive
// 1.2), computed the same way sample for sample, but with its state in registers through the block, its
// coefficients worked out once while neither cutoff nor resonance glides, and its channel states open:
// while both channels have the same input and the same state, the second takes the first one's result.
class DualMonoLadder
{
public:
    explicit DualMonoLadder(bool highPass);

    void prepare(const juce::dsp::ProcessSpec& processSpec);
    void reset();
    void setCutoffFrequencyHz(float hz);
    void setResonance(float newResonance);

    // Processes up to two channels of the block in place.
    void process(juce::dsp::AudioBlock<float> block);

    static constexpr float drive = 1.2f;

private:
    static constexpr size_t numStates = 5;
    using State = std::array<float, numStates>;

    template <size_t numChannels> void run(float* const* channels, size_t numSamples);
    void setSampleRate(float newRate);

    float drive2 = 0.0f, gain = 0.0f, gain2 = 0.0f, comp = 0.0f;
    std::array<State, 2> states{};
    State A{};
    juce::SmoothedValue<float> cutoffTransformSmoother, scaledResonanceSmoother;
    juce::dsp::LookupTableTransform<float> saturationLUT{[](float x) { return std::tanh(x); }, -5.0f, 5.0f,
                                                         128};
    float cutoffFreqHz = 200.0f, resonance = 0.0f, cutoffFreqScaler = 0.0f;
};

// A resonant 24 dB/octave ladder filter, low-pass or high-pass. Both ladders are kept configured at
// all times, so switching type needs no allocation; only the selected one runs.
class DroneFilter : public ProcessingNode
{
public:
    // Takes ownership of the input.
    explicit DroneFilter(juce::AudioSource* inputSource);
    ~DroneFilter() override = default;

    // type 0 selects the low-pass, any other value the high-pass. The resonance is kept within 0...1.
    // A change of type clears both ladders, which then start at the current cutoff and resonance.
    void setParameters(int type, float cutoffHz, float resonance);

    int getFilterType() const { return filterType; }

    static constexpr float ladderDrive = DualMonoLadder::drive;

protected:
    void prepareNode(const juce::dsp::ProcessSpec& processSpec) override;
    void processNode(const juce::AudioSourceChannelInfo& info) override;

private:
    DualMonoLadder lowPass{false};
    DualMonoLadder highPass{true};
    int filterType = 0;
    // The cutoff and resonance the ladders were last given (NaN: none yet).
    float appliedCutoff = std::numeric_limits<float>::quiet_NaN();
    float appliedResonance = std::numeric_limits<float>::quiet_NaN();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DroneFilter)
};
