#pragma once

#include <juce_dsp/juce_dsp.h>

#include <limits>
#include <vector>

// A multi-channel delay line with a fractional, gliding delay time and a damped, saturated
// feedback path. The delayed signal is read by linear interpolation before the damping filter,
// so the first echo is undamped; the damping low-pass and a tanh saturator act on what is fed
// back into the line only.
class FeedbackDelayLine
{
public:
    FeedbackDelayLine();

    void setMaxDelaySeconds(float seconds) { maxDelaySeconds = seconds; }
    float getMaxDelaySeconds() const { return maxDelaySeconds; }

    // Sizes the buffers for the sample rate, block size and channels, and clears every state. Not for the
    // audio thread.
    void prepare(const juce::dsp::ProcessSpec& processSpec);

    // The new delay time in milliseconds becomes the target of a linear glide of
    // floor(0.6 × sampleRate) samples; it is held between 1 sample and the line's length less one.
    void setDelayTimeMilliseconds(float milliseconds);
    // Feedback proportion, clamped to 0…1.
    void setFeedback(float newFeedback);
    // Cut-off of the first-order damping low-pass in the feedback path. It is held below
    // maxDampingProportion × sampleRate, so that at low sample rates the filter stays a low-pass.
    void setDampingFrequency(float hertz);

    // Delays the block in place: on return every sample holds the interpolated delayed signal.
    // Processes min(block channels, prepared channels) channels, each independently of the others.
    //
    // While every channel has had the same input since prepare(), all of them hold the same state:
    // only the first is computed and its output copied. The others are brought level with it when
    // their input first differs, so the result is the same as computing each channel.
    void process(const juce::dsp::AudioBlock<float>& block) noexcept;

    // True while the channels still share the first channel's state (see process()).
    bool channelsShareState() const { return channelsShared; }

    float getSampleRate() const { return sampleRate; }
    int getLength() const { return buffer.getNumSamples(); }
    float getFeedback() const { return feedback; }
    float getCurrentDelaySamples() const { return delayTime.getCurrentValue(); }
    float getTargetDelaySamples() const { return delayTime.getTargetValue(); }
    const juce::dsp::IIR::Coefficients<float>& getDampingCoefficients() const { return *dampingCoefficients; }

    static constexpr float maxDampingProportion = 0.45f;
    static constexpr double delayRampSeconds = 0.6;

private:
    void processChunk(const juce::dsp::AudioBlock<float>& block, size_t numChannels) noexcept;
    void stopSharingChannels() noexcept;

    float sampleRate = 44100.0f;
    float maxDelaySeconds = 1.0f;
    juce::AudioBuffer<float> buffer;
    std::vector<int> writePositions;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> delayTime{441.0f};
    juce::AudioBuffer<float> delayTimeBuffer;
    float feedback = 0.0f;
    // The damping filter's coefficients, shared by every channel and rewritten in place so that a
    // parameter update never allocates.
    juce::dsp::IIR::Coefficients<float>::Ptr dampingCoefficients;
    // Each channel's damping filter state (a first-order filter has one value).
    std::vector<float> dampingStates;
    // The damping frequency the coefficients were made for (NaN: none since preparation).
    float appliedDamping = std::numeric_limits<float>::quiet_NaN();
    juce::dsp::LookupTableTransform<float> saturator;
    // While set, only the first channel's line, write position and damping state are kept.
    bool channelsShared = true;
};
