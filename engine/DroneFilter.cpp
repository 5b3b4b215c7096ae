#include "DroneFilter.h"

#include <cmath>
#include <cstring>

DualMonoLadder::DualMonoLadder(bool highPass)
{
    // The output gain of 1.2 is folded into the mode's mix of the stages, as the framework does.
    constexpr float outputGain = 1.2f;
    A = highPass ? State{1.0f, -4.0f, 6.0f, -4.0f, 1.0f} : State{0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    comp = highPass ? 0.0f : 0.5f;
    for (auto& a : A)
        a *= outputGain;

    gain = std::pow(drive, -2.642f) * 0.6103f + 0.3903f;
    drive2 = drive * 0.04f + 0.96f;
    gain2 = std::pow(drive2, -2.642f) * 0.6103f + 0.3903f;

    setSampleRate(1000.0f);
    setResonance(0.0f);
}

void DualMonoLadder::setSampleRate(float newRate)
{
    cutoffFreqScaler = (float)(-2.0 * juce::MathConstants<double>::pi) / newRate;
    cutoffTransformSmoother.reset(newRate, 0.05f);
    scaledResonanceSmoother.reset(newRate, 0.05f);
    setCutoffFrequencyHz(cutoffFreqHz);
}

void DualMonoLadder::prepare(const juce::dsp::ProcessSpec& processSpec)
{
    setSampleRate((float)processSpec.sampleRate);
    reset();
}

void DualMonoLadder::reset()
{
    for (auto& s : states)
        s.fill(0.0f);
    cutoffTransformSmoother.setCurrentAndTargetValue(cutoffTransformSmoother.getTargetValue());
    scaledResonanceSmoother.setCurrentAndTargetValue(scaledResonanceSmoother.getTargetValue());
}

void DualMonoLadder::setCutoffFrequencyHz(float hz)
{
    cutoffFreqHz = hz;
    cutoffTransformSmoother.setTargetValue(std::exp(cutoffFreqHz * cutoffFreqScaler));
}

void DualMonoLadder::setResonance(float newResonance)
{
    resonance = newResonance;
    scaledResonanceSmoother.setTargetValue(juce::jmap(resonance, 0.1f, 1.0f));
}

float DualMonoLadder::processSample(float inputValue, State& s) const
{
    const auto a1 = cutoffTransformValue;
    const auto g = a1 * -1.0f + 1.0f;
    const auto b0 = g * 0.76923076923f;
    const auto b1 = g * 0.23076923076f;

    const auto dx = gain * saturationLUT(drive * inputValue);
    const auto a = dx + scaledResonanceValue * -4.0f * (gain2 * saturationLUT(drive2 * s[4]) - dx * comp);

    const auto b = b1 * s[0] + a1 * s[1] + b0 * a;
    const auto c = b1 * s[1] + a1 * s[2] + b0 * b;
    const auto d = b1 * s[2] + a1 * s[3] + b0 * c;
    const auto e = b1 * s[3] + a1 * s[4] + b0 * d;

    s[0] = a;
    s[1] = b;
    s[2] = c;
    s[3] = d;
    s[4] = e;

    return a * A[0] + b * A[1] + c * A[2] + d * A[3] + e * A[4];
}

void DualMonoLadder::process(juce::dsp::AudioBlock<float> block)
{
    const auto numChannels = juce::jmin(block.getNumChannels(), states.size());
    const auto numSamples = block.getNumSamples();
    if (numChannels == 0)
        return;

    auto* first = block.getChannelPointer(0);
    auto* second = numChannels > 1 ? block.getChannelPointer(1) : nullptr;
    const bool dualMono = second != nullptr && states[0] == states[1] &&
                          std::memcmp(first, second, numSamples * sizeof(float)) == 0;

    for (size_t n = 0; n < numSamples; ++n)
    {
        cutoffTransformValue = cutoffTransformSmoother.getNextValue();
        scaledResonanceValue = scaledResonanceSmoother.getNextValue();

        first[n] = processSample(first[n], states[0]);
        if (second != nullptr && !dualMono)
            second[n] = processSample(second[n], states[1]);
    }

    if (dualMono)
    {
        std::memcpy(second, first, numSamples * sizeof(float));
        states[1] = states[0];
    }
}

DroneFilter::DroneFilter(juce::AudioSource* inputSource)
    : ProcessingNode(inputSource)
{
}

void DroneFilter::prepareNode(const juce::dsp::ProcessSpec& processSpec)
{
    lowPass.prepare(processSpec);
    highPass.prepare(processSpec);
}

void DroneFilter::setParameters(int type, float cutoffHz, float resonance)
{
    // The ladder expects a resonance within 0...1 and does not limit it itself.
    const auto clampedResonance = juce::jlimit(0.0f, 1.0f, resonance);

    lowPass.setCutoffFrequencyHz(cutoffHz);
    lowPass.setResonance(clampedResonance);
    highPass.setCutoffFrequencyHz(cutoffHz);
    highPass.setResonance(clampedResonance);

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
    if (filterType != 0)
        highPass.process(block);
    else
        lowPass.process(block);
}
