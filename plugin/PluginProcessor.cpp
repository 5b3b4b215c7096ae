#include "PluginProcessor.h"

QuorvastineAudioProcessor::QuorvastineAudioProcessor()
    : parameters(*this, nullptr, "Quorvastine", quorvastine::createParameterLayout(parameterIds))
{
    trackedNote = 0;

    for (const auto& id : parameterIds)
        rawParameterValues.push_back(parameters.getRawParameterValue(id));
}

QuorvastineAudioProcessor::~QuorvastineAudioProcessor() = default;

void QuorvastineAudioProcessor::prepareToPlay(double, int)
{
    trackedNote = 0;
}

void QuorvastineAudioProcessor::releaseResources() {}

void QuorvastineAudioProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;

    for (auto channel = getTotalNumInputChannels(); channel < getTotalNumOutputChannels(); ++channel)
        buffer.clear(channel, 0, buffer.getNumSamples());

    // The last note-on with non-zero velocity, on any channel, becomes the tracked note. Events too
    // short for a note-on, or with a note number outside 0..127, are skipped.
    for (const auto event : midi)
    {
        const auto* data = event.data;
        if (event.numBytes >= 3 && (data[0] & 0xf0) == 0x90 && data[2] != 0 && data[1] < 128)
            trackedNote.store(data[1], std::memory_order_relaxed);
    }

    buffer.clear();
}

juce::AudioProcessorEditor* QuorvastineAudioProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor(*this);
}

void QuorvastineAudioProcessor::getStateInformation(juce::MemoryBlock&) {}

void QuorvastineAudioProcessor::setStateInformation(const void*, int) {}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new QuorvastineAudioProcessor();
}
