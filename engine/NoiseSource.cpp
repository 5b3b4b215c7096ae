/*
 * Steps the generator once per sample into channel 0, then copies it to the other channels, so
 * every channel holds the same noise.
 */
#include "NoiseSource.h"

void NoiseSource::getNextAudioBlock(const juce::AudioSourceChannelInfo& info)
{
    auto& buffer = *info.buffer;
    if (buffer.getNumChannels() == 0 || info.numSamples <= 0)
        return;

    constexpr float scale = 1.0f / 2147483648.0f; // 2^-31
    auto* out = buffer.getWritePointer(0, info.startSample);
    for (int i = 0; i < info.numSamples; ++i)
    {
        x1 ^= x2;
        // Signed x2 times 2^-31 lies in [-1, 1).
        out[i] = (float)(std::int32_t)x2 * scale;
        x2 += x1;
    }

    for (int ch = 1; ch < buffer.getNumChannels(); ++ch)
        buffer.copyFrom(ch, info.startSample, buffer, 0, info.startSample, info.numSamples);
}
