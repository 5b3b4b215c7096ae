#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <memory>

// A resonant 24 dB/octave ladder filter, low-pass or high-pass. Both ladders are kept configured at
// all times, so switching type needs no allocation; only the selected one runs.
class DroneFilter : public juce::AudioSource
{
public:
    // Takes ownership of the input.
    explicit DroneFilter(juce::AudioSource* inputSource);
    ~DroneFilter() override = default;

    void prepareToPlay(int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock(const juce::AudioSourceChannelInfo& info) override;

    // type 0 selects the low-pass, any other value the high-pass. The resonance is kept within 0...1.
    // A change of type clears both ladders, which then start at the current cutoff and resonance.
    void setParameters(int type, float cutoffHz, float resonance);

    int getFilterType() const { return filterType; }

    static constexpr int numChannels = 2;
    static constexpr float ladderDrive = 1.2f;

private:
    std::unique_ptr<juce::AudioSource> input;
    juce::dsp::LadderFilter<float> lowPass;
    juce::dsp::LadderFilter<float> highPass;
    int filterType = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DroneFilter)
};
