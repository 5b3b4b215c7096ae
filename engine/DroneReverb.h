#pragma once

#include "ProcessingNode.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstddef>
#include <vector>

// The room after the delay: the framework's Freeverb-style reverb (eight damped combs and four
// all-passes per channel, a stereo spread, smoothed gains), rendered in chunks so that the sixteen
// combs run side by side and the all-passes run along time. For the same parameter sequence its
// output is sample for sample that of juce::Reverb: the same operations on the same floats, in the
// same order, only scheduled differently.
//
// Every comb and all-pass is at least one chunk long, so within a chunk each line reads only what
// was written before the chunk: the reads of a chunk can be gathered first and the writes scattered
// after. No lock is taken; setParameters is called on the audio thread before each block.
namespace dronereverb
{
// samples[i * 16 + lane] = rows[lane][i] for numLanes lanes (a multiple of 4) and numSamples samples,
// and back (vector instructions chosen at run time).
void gatherLanes(const float* const* rows, size_t numLanes, float* samples, size_t numSamples);
void scatterLanes(const float* samples, size_t numLanes, float* const* rows, size_t numSamples);
// The comb recursion of numLanes (8 or 16) lanes over rows of 16 floats, one row per sample, with each
// sample's damping, feedback and input; last holds each lane's filter state and is updated.
void combLanes(int numLanes, float* rows, size_t numSamples, const float* damp, const float* feedback,
               const float* input, float* last);
} // namespace dronereverb

class DroneReverb : public ProcessingNode
{
public:
    // Takes ownership of input.
    explicit DroneReverb(juce::AudioSource* input);

    void setParameters(const juce::Reverb::Parameters& newParameters);
    const juce::Reverb::Parameters& getParameters() const { return parameters; }

    // Sizes the lines for the rate and clears them; allocates, so not on the audio thread.
    void setSampleRate(double sampleRate);
    // Clears the lines.
    void reset();

    void processStereo(float* left, float* right, int numSamples) noexcept;
    void processMono(float* samples, int numSamples) noexcept;

protected:
    void prepareNode(const juce::dsp::ProcessSpec& processSpec) override;
    void processNode(const juce::AudioSourceChannelInfo& info) override;

private:
    static constexpr int numCombs = 8, numAllPasses = 4, numLanes = 2 * numCombs;
    static constexpr int maxChunk = 256;

    struct Line
    {
        std::vector<float> buffer;
        int size = 0, index = 0;

        void setSize(int newSize);
        void clear() { std::fill(buffer.begin(), buffer.end(), 0.0f); }
    };

    template <int lanes> void renderChunk(int numSamples) noexcept;
    void runAllPasses(int channel, float* samples, int numSamples) noexcept;
    void fillGains(int numSamples) noexcept;

    juce::Reverb::Parameters parameters;
    float gain = 0.015f;

    // Lanes 0..7 are the left channel's combs, 8..15 the right's.
    std::array<Line, numLanes> combs;
    alignas(64) std::array<float, numLanes> combLast{};
    std::array<std::array<Line, numAllPasses>, 2> allPasses;
    int chunkLength = 1;

    juce::SmoothedValue<float> damping, feedback, dryGain, wetGain1, wetGain2;

    // Per-chunk work space, sized once.
    alignas(64) float input[maxChunk]{};
    alignas(64) float dampValues[maxChunk]{}, feedbackValues[maxChunk]{};
    alignas(64) float dryValues[maxChunk]{}, wet1Values[maxChunk]{}, wet2Values[maxChunk]{};
    alignas(64) float outputs[2][maxChunk]{};
    // The chunk's comb samples as one row per sample (the recursion runs across the combs); a comb
    // whose chunk wraps round the end of its line is copied into a straight row first and back after.
    alignas(64) float combRows[numLanes][maxChunk]{};
    alignas(64) float lanes[maxChunk][numLanes]{};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DroneReverb)
};
