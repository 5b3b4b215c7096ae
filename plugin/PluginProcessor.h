#pragma once

#include "Parameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <vector>

class QuorvastineAudioProcessor : public juce::AudioProcessor
{
public:
    QuorvastineAudioProcessor();
    ~QuorvastineAudioProcessor() override;

    const juce::String getName() const override { return "Quorvastine"; }

    void prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return {}; }
    void changeProgramName(int, const juce::String&) override {}

    void getStateInformation(juce::MemoryBlock& destData) override;
    void setStateInformation(const void* data, int sizeInBytes) override;

    int getTrackedNote() const { return trackedNote.load(std::memory_order_relaxed); }

    juce::StringArray parameterIds;
    juce::AudioProcessorValueTreeState parameters;

    std::vector<std::atomic<float>*> rawParameterValues;

    // MIDI note number of the last note-on with non-zero velocity; written on the audio thread and
    // by prepareToPlay, read by tests and the user interface.
    std::atomic<int> trackedNote{0};

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(QuorvastineAudioProcessor)
};
