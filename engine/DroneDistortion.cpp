/*
 * Runs the drive chain in place on the requested range: fixed pre-gain, ramped drive gain, vector
 * tanh and then the DC blocker. When both channels match, only the first channel is processed.
 */
#include "DroneDistortion.h"

#include <cstring>

DroneDistortion::DroneDistortion(juce::AudioSource* inputSource)
    : ProcessingNode(inputSource)
{
}

void DroneDistortion::prepareNode(const juce::dsp::ProcessSpec& processSpec)
{
    chain.get<preGainIndex>().setGainLinear(preGain);
    chain.get<driveGainIndex>().setRampDurationSeconds(rampSeconds);
    // Preparing starts the drive at the value last set, without a ramp.
    chain.get<driveGainIndex>().setGainDecibels(driveDecibels);

    chain.prepare(processSpec);
    chain.reset();
}

void DroneDistortion::processNode(const juce::AudioSourceChannelInfo& info)
{
    // The drive is handed to the gain stage at the start of every block, so a value written
    // between blocks takes effect here.
    chain.get<driveGainIndex>().setGainDecibels(driveDecibels);

    auto block = rangeOf(info);
    auto& dcBlocker = chain.get<dcBlockerIndex>();
    const auto numSamples = block.getNumSamples();
    // Equal input is not enough on its own; the DC blocker's two states must also match, or the
    // two channels' outputs could differ.
    const bool dualMono =
        block.getNumChannels() == 2 && dcBlocker.channelStatesEqual(0, 1) &&
        std::memcmp(block.getChannelPointer(0), block.getChannelPointer(1), numSamples * sizeof(float)) == 0;
    auto processed = dualMono ? block.getSingleChannelBlock(0) : block;
    chain.get<preGainIndex>().apply(processed);
    chain.get<driveGainIndex>().apply(processed);
    const juce::dsp::ProcessContextReplacing<float> context(processed);
    chain.get<shaperIndex>().process(context);
    dcBlocker.process(context);

    if (dualMono)
    {
        block.getSingleChannelBlock(1).copyFrom(processed);
        // Channel 1's filter state is matched to channel 0's, so the next block can pass the
        // dual-mono test again.
        dcBlocker.copyChannelState(0, 1);
    }
}
