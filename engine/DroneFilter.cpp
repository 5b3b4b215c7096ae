/*
 * Implements a ladder filter and a node that chooses between a low-pass and a high-pass instance.
 * DualMonoLadder's constructor fixes the stage mix and saturation gains for the constant drive.
 * setSampleRate, setCutoffFrequencyHz and setResonance set targets for two 50 ms smoothers whose
 * values feed each sample step. process decides whether one channel can stand for both, and run
 * keeps the five-value states in locals for the whole block. DroneFilter passes only changed
 * parameters to both ladders and clears them when the type changes.
 */
#include "DroneFilter.h"

#include <cmath>
#include <cstring>

DualMonoLadder::DualMonoLadder(bool highPass)
{
    // The output gain of 1.2 is folded into the mode's mix of the stages, as the framework does.
    constexpr float outputGain = 1.2f;
    // The high-pass weighs the five stage outputs 1, -4, 6, -4, 1, while the low-pass takes only
    // the last stage. The low-pass alone sets comp, which subtracts part of the input inside the
    // feedback.
    A = highPass ? State{1.0f, -4.0f, 6.0f, -4.0f, 1.0f} : State{0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    comp = highPass ? 0.0f : 0.5f;
    for (auto& a : A)
        a *= outputGain;

    // With drive 1.2, pow(1.2, -2.642) is about 0.618, so gain is about 0.767. drive2 is 1.008, so
    // gain2 is about 0.988.
    gain = std::pow(drive, -2.642f) * 0.6103f + 0.3903f;
    drive2 = drive * 0.04f + 0.96f;
    gain2 = std::pow(drive2, -2.642f) * 0.6103f + 0.3903f;

    // Gives the scaler and the smoothers finite values before prepare sets the real rate.
    setSampleRate(1000.0f);
    setResonance(0.0f);
}

void DualMonoLadder::setSampleRate(float newRate)
{
    // The cutoff transform becomes exp(-2π·cutoff/rate): at 48 kHz, a 200 Hz cutoff gives about
    // 0.974.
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
    // Both smoothers jump to their targets, so after a reset the filter starts at the current
    // settings with no glide.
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
    // A resonance of 0 maps to 0.1 and a resonance of 1 maps to 1.0 before it scales the feedback.
    scaledResonanceSmoother.setTargetValue(juce::jmap(resonance, 0.1f, 1.0f));
}

template <size_t numChannels> void DualMonoLadder::run(float* const* channels, size_t numSamples)
{
    std::array<State, numChannels> s;
    for (size_t ch = 0; ch < numChannels; ++ch)
        s[ch] = states[ch];

    // One sample of every channel with the smoothed cutoff transform a1 and scaled resonance.
    const auto step = [&](size_t n, float a1, float scaledResonance)
    {
        // Each one-pole stage uses g = 1 - a1, split 10/13 to the current input and 3/13 to the
        // previous one.
        const auto g = a1 * -1.0f + 1.0f;
        const auto b0 = g * (float)0.76923076923;
        const auto b1 = g * (float)0.23076923076;
        const auto feedbackScale = scaledResonance * -4.0f;
        for (size_t ch = 0; ch < numChannels; ++ch)
        {
            auto& st = s[ch];
            const auto dx = gain * saturationLUT(drive * channels[ch][n]);
            // The saturated last stage, less the compensated input, is fed back with weight -4
            // times the scaled resonance.
            const auto a = dx + feedbackScale * (gain2 * saturationLUT(drive2 * st[4]) - dx * comp);
            const auto b = b1 * st[0] + a1 * st[1] + b0 * a;
            const auto c = b1 * st[1] + a1 * st[2] + b0 * b;
            const auto d = b1 * st[2] + a1 * st[3] + b0 * c;
            const auto e = b1 * st[3] + a1 * st[4] + b0 * d;
            st = {a, b, c, d, e};
            channels[ch][n] = a * A[0] + b * A[1] + c * A[2] + d * A[3] + e * A[4];
        }
    };

    size_t n = 0;
    // Values are fetched from the smoothers sample by sample only while either one is still
    // gliding.
    for (; n < numSamples && (cutoffTransformSmoother.isSmoothing() || scaledResonanceSmoother.isSmoothing());
         ++n)
    {
        const auto a1 = cutoffTransformSmoother.getNextValue();
        step(n, a1, scaledResonanceSmoother.getNextValue());
    }
    // Both settled: the smoothers would return their targets from here on.
    const auto a1 = cutoffTransformSmoother.getTargetValue();
    const auto scaledResonance = scaledResonanceSmoother.getTargetValue();
    for (; n < numSamples; ++n)
        step(n, a1, scaledResonance);

    for (size_t ch = 0; ch < numChannels; ++ch)
        states[ch] = s[ch];
}

void DualMonoLadder::process(juce::dsp::AudioBlock<float> block)
{
    const auto numChannels = juce::jmin(block.getNumChannels(), states.size());
    const auto numSamples = block.getNumSamples();
    if (numChannels == 0 || numSamples == 0)
        return;

    float* channels[2] = {block.getChannelPointer(0), numChannels > 1 ? block.getChannelPointer(1) : nullptr};
    // One computation serves both channels only when their states and their input samples are
    // equal; a single-channel block also runs once.
    const bool dualMono = channels[1] != nullptr && states[0] == states[1] &&
                          std::memcmp(channels[0], channels[1], numSamples * sizeof(float)) == 0;
    if (channels[1] == nullptr || dualMono)
        run<1>(channels, numSamples);
    else
        run<2>(channels, numSamples);

    if (dualMono)
    {
        std::memcpy(channels[1], channels[0], numSamples * sizeof(float));
        // Copying the state keeps the channels identical for the next block's test.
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

    // Both ladders are cleared on any change of type, so the newly selected ladder starts from
    // silence.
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
