/*
 * Mixes a delayed copy of the input back into the signal with a wet proportion set for each
 * sample. setParameters passes time, feedback and damping straight to the delay line and sets the
 * mix target. processNode works through the range in pieces no longer than the prepared buffers:
 * it copies the dry signal into wetBuffer, runs the line on it, fills mixBuffer and crossfades.
 * prepareNode must size the buffers before any processing.
 */
#include "DelayAudioSource.h"

DelayAudioSource::DelayAudioSource(juce::AudioSource* inputSource, double maxDelaySeconds)
    : ProcessingNode(inputSource)
{
    delayLine.setMaxDelaySeconds((float)maxDelaySeconds);
    // With zero ramp steps, setTargetValue jumps straight to the new value instead of gliding.
    mix.reset(0);
    mix.setCurrentAndTargetValue(0.0f);
}

DelayAudioSource::~DelayAudioSource() = default;

void DelayAudioSource::prepareNode(const juce::dsp::ProcessSpec& processSpec)
{
    const auto blockSize = (int)processSpec.maximumBlockSize;
    delayLine.prepare(processSpec);

    wetBuffer.setSize(numChannels, blockSize + 16);
    mixBuffer.setSize(1, blockSize + 16);
    wetBuffer.clear();
    mixBuffer.clear();
}

void DelayAudioSource::setParameters(const Parameters& p)
{
    delayLine.setDelayTimeMilliseconds(p.time);
    delayLine.setFeedback(p.feedback);
    delayLine.setDampingFrequency(p.damping);
    // A negative mix becomes 0 and anything over 1 becomes 1; NaN fails the >= test and also
    // becomes 0.
    mix.setTargetValue(p.mix >= 0.0f ? juce::jmin(p.mix, 1.0f) : 0.0f);
}

void DelayAudioSource::processNode(const juce::AudioSourceChannelInfo& info)
{
    auto& buffer = *info.buffer;
    const auto channels = juce::jmin(buffer.getNumChannels(), wetBuffer.getNumChannels());
    const auto capacity = wetBuffer.getNumSamples();
    // An unprepared node or a block without channels leaves the signal dry.
    if (channels == 0 || capacity == 0)
        return;

    // The wet and mix buffers hold the prepared block size; a longer range is rendered in pieces.
    for (int done = 0; done < info.numSamples;)
    {
        const auto n = juce::jmin(capacity, info.numSamples - done);
        const auto start = info.startSample + done;

        for (int c = 0; c < channels; ++c)
            wetBuffer.copyFrom(c, 0, buffer, c, start, n);

        delayLine.process(juce::dsp::AudioBlock<float>(wetBuffer)
                              .getSubsetChannelBlock(0, (size_t)channels)
                              .getSubBlock(0, (size_t)n));

        // The mix value is taken once per sample into mixBuffer, so every channel uses the same
        // value at each index.
        auto* m = mixBuffer.getWritePointer(0);
        for (int i = 0; i < n; ++i)
            m[i] = mix.getNextValue();

        // The line computed one channel for all: the dry signal was the same on every channel too.
        const auto mixed = delayLine.channelsShareState() ? 1 : channels;
        for (int c = 0; c < mixed; ++c)
        {
            auto* out = buffer.getWritePointer(c, start);
            const auto* wet = wetBuffer.getReadPointer(c);
            for (int i = 0; i < n; ++i)
                out[i] = (1.0f - m[i]) * out[i] + m[i] * wet[i];
        }
        for (int c = mixed; c < channels; ++c)
            buffer.copyFrom(c, start, buffer, 0, start, n);

        done += n;
    }
}
