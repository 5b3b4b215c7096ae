#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

// Full-scale white noise from a two-word xor/add generator, the same signal on every channel. The
// generator state is set only on construction, so the sequence runs on across blocks and
// re-preparations.
class NoiseSource : public juce::AudioSource
{
public:
    NoiseSource() = default;
    ~NoiseSource() override = default;

    void prepareToPlay(int, double) override {}
    void releaseResources() override {}
    void getNextAudioBlock(const juce::AudioSourceChannelInfo& info) override;

private:
    // Held unsigned so that the addition wraps around; the output reads x2 as a signed word.
    std::uint32_t x1 = 0x67452301u;
    std::uint32_t x2 = 0xefcdab89u;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(NoiseSource)
};
