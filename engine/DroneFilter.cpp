#include "DroneFilter.h"

DroneFilter::DroneFilter(juce::AudioSource* inputSource)
    : ProcessingNode(inputSource)
{
}

void DroneFilter::prepareNode(const juce::dsp::ProcessSpec& processSpec)
{
    lowPass.setMode(juce::dsp::LadderFilterMode::LPF24);
    lowPass.setDrive(ladderDrive);
    lowPass.prepare(processSpec);
    lowPass.reset();

    highPass.setMode(juce::dsp::LadderFilterMode::HPF24);
    highPass.setDrive(ladderDrive);
    highPass.prepare(processSpec);
    highPass.reset();
}

void DroneFilter::setParameters(int type, float cutoffHz, float resonance)
{
    // The ladder filter expects a resonance within 0...1 and does not limit it itself.
    const auto clampedResonance = juce::jlimit(0.0f, 1.0f, resonance);

    // Values arrive on every block; the ladders only hear of changes (a new cutoff costs an exp).
    if (cutoffHz != appliedCutoff)
    {
        appliedCutoff = cutoffHz;
        lowPass.setCutoffFrequencyHz(cutoffHz);
        highPass.setCutoffFrequencyHz(cutoffHz);
    }
    if (clampedResonance != appliedResonance)
    {
        appliedResonance = clampedResonance;
        lowPass.setResonance(clampedResonance);
        highPass.setResonance(clampedResonance);
    }

    if (type != filterType)
    {
        filterType = type;
        lowPass.reset();
        highPass.reset();
    }
}

void DroneFilter::processNode(const juce::AudioSourceChannelInfo& info)
{
    // The ladders hold state for two channels; any further channel passes unchanged.
    auto block = rangeOf(info, numChannels);
    juce::dsp::ProcessContextReplacing<float> context(block);

    if (filterType != 0)
        highPass.process(context);
    else
        lowPass.process(context);
}
