#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <vector>

// Sums its inputs and gives every output channel the same sum. Everything ahead of the reverb is the
// same in both channels, so each input renders one channel only and the sum is copied once at the
// end: the same samples as mixing every channel of every input, at a fraction of the passes.
// The inputs are summed in the order they were added, as juce::MixerAudioSource does.
class DualMonoMixer : public juce::AudioSource
{
public:
    DualMonoMixer() = default;
    ~DualMonoMixer() override = default;

    // Takes ownership of the input. Not while playing.
    void addInputSource(juce::AudioSource* input);

    void prepareToPlay(int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    // Blocks up to the prepared size; a longer one is rendered in pieces of it.
    void getNextAudioBlock(const juce::AudioSourceChannelInfo& info) override;

private:
    std::vector<std::unique_ptr<juce::AudioSource>> inputs;
    juce::AudioBuffer<float> scratch; // one channel of the prepared size
};
