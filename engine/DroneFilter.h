#pragma once

#include "ProcessingNode.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <limits>
#include <memory>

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

    static constexpr float ladderDrive = 1.2f;

protected:
    void prepareNode(const juce::dsp::ProcessSpec& processSpec) override;
    void processNode(const juce::AudioSourceChannelInfo& info) override;

private:
    juce::dsp::LadderFilter<float> lowPass;
    juce::dsp::LadderFilter<float> highPass;
    int filterType = 0;
    // The cutoff and resonance the ladders were last given (NaN: none yet).
    float appliedCutoff = std::numeric_limits<float>::quiet_NaN();
    float appliedResonance = std::numeric_limits<float>::quiet_NaN();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DroneFilter)
};
