/*
 * Runs the output stage in place. It narrows the low frequencies of the side signal to mono,
 * applies the output gain chain and hard-clips every channel to ±ceiling. prepareNode sets up the
 * gain ramp and the chain, then builds the side high-pass stages from monoBassHertz at the current
 * rate with their states cleared.
 */
#include "DroneMaster.h"

DroneMaster::DroneMaster(juce::AudioSource* inputSource)
    : ProcessingNode(inputSource)
{
}

DroneMaster::~DroneMaster() = default;

void DroneMaster::prepareNode(const juce::dsp::ProcessSpec& processSpec)
{
    chain.get<gainIndex>().setRampDurationSeconds(gainRampSeconds);
    // Preparing starts the output at the level last set, without a ramp.
    chain.get<gainIndex>().setGainDecibels(outputDecibels);
    chain.prepare(processSpec);
    chain.reset();

    const auto c = juce::dsp::IIR::Coefficients<double>::makeHighPass(processSpec.sampleRate, monoBassHertz,
                                                                      0.70710678118654752);
    const auto* raw = c->getRawCoefficients(); // b0, b1, b2, a1, a2, normalised
    for (auto& stage : sideHighPass)
        stage = {raw[0], raw[1], raw[2], raw[3], raw[4], 0.0, 0.0};
}

void DroneMaster::centreTheBass(juce::dsp::AudioBlock<float>& block)
{
    // A mono block has no side signal, so it is left untouched.
    if (block.getNumChannels() < 2)
        return;

    auto* left = block.getChannelPointer(0);
    auto* right = block.getChannelPointer(1);
    for (size_t i = 0; i < block.getNumSamples(); ++i)
    {
        // Mid/side split: left = mid + side and right = mid - side. With left 1 and right 0, mid
        // and side are both 0.5, and high-passing only the side leaves the low frequencies equal
        // in both channels.
        const auto mid = 0.5 * ((double)left[i] + (double)right[i]);
        auto side = 0.5 * ((double)left[i] - (double)right[i]);
        for (auto& f : sideHighPass)
        {
            const auto y = f.b0 * side + f.s1;
            f.s1 = f.b1 * side - f.a1 * y + f.s2;
            f.s2 = f.b2 * side - f.a2 * y;
            side = y;
        }
        left[i] = (float)(mid + side);
        right[i] = (float)(mid - side);
    }
    // Keep silence silent: tiny states would otherwise decay through the denormal range.
    for (auto& f : sideHighPass)
    {
        f.s1 = std::abs(f.s1) < 1.0e-15 ? 0.0 : f.s1;
        f.s2 = std::abs(f.s2) < 1.0e-15 ? 0.0 : f.s2;
    }
}

void DroneMaster::processNode(const juce::AudioSourceChannelInfo& info)
{
    // The level written before the block becomes the gain stage's setting here.
    chain.get<gainIndex>().setGainDecibels(outputDecibels);

    auto block = rangeOf(info);
    centreTheBass(block);
    chain.process(juce::dsp::ProcessContextReplacing<float>(block));

    // The clip runs last, so no earlier stage can push the output past ±ceiling.
    for (size_t c = 0; c < block.getNumChannels(); ++c)
        juce::FloatVectorOperations::clip(block.getChannelPointer(c), block.getChannelPointer(c), -ceiling,
                                          ceiling, (int)block.getNumSamples());
}
