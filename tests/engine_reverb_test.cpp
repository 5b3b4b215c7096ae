// The chunked reverb against the framework's own juce::Reverb: the same parameter sequence must give
// the same floats, sample for sample.
#include "DroneReverb.h"

#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <vector>

namespace
{
// Bursts of noise and tones, then silence long enough for the tails to decay towards the denormal
// range, so the lines' undenormalising arithmetic is exercised.
std::vector<float> testSignal(double rate, int numSamples, juce::int64 seed)
{
    juce::Random random(seed);
    std::vector<float> signal((size_t)numSamples);
    const auto burst = (int)(rate * 0.4);
    for (int i = 0; i < numSamples; ++i)
    {
        const auto section = (i / burst) % 4;
        float value = 0.0f;
        if (section == 0)
            value = random.nextFloat() * 2.0f - 1.0f;
        else if (section == 1)
            value = 0.7f * (float)std::sin(2.0 * juce::MathConstants<double>::pi * 220.0 * i / rate);
        signal[(size_t)i] = value;
    }
    return signal;
}

juce::Reverb::Parameters randomParameters(juce::Random& random)
{
    juce::Reverb::Parameters p;
    p.roomSize = random.nextFloat();
    p.damping = random.nextFloat();
    p.wetLevel = random.nextFloat();
    p.dryLevel = random.nextFloat();
    p.width = random.nextFloat();
    p.freezeMode = random.nextInt(5) == 0 ? 1.0f : random.nextFloat() * 0.49f;
    return p;
}

struct Case
{
    double rate;
    int blockSize;
};

// Renders seconds of signal through both reverbs in blocks, changing every parameter at some block
// boundaries (freezing now and then) and clearing both once, and compares every sample.
void expectSameAsFramework(const Case& c, bool stereo)
{
    SCOPED_TRACE(testing::Message() << c.rate << " Hz, blocks of " << c.blockSize
                                    << (stereo ? ", stereo" : ", mono"));
    const int numSamples = (int)(c.rate * 3.5);
    auto left = testSignal(c.rate, numSamples, 1);
    auto right = testSignal(c.rate, numSamples, 2);
    auto expectedLeft = left, expectedRight = right;

    juce::Reverb reference;
    DroneReverb reverb(nullptr);
    reference.setSampleRate(c.rate);
    reverb.setSampleRate(c.rate);

    juce::Random random(c.blockSize * 7 + (int)c.rate);
    const auto changeEvery = (int)(c.rate * 0.15);
    int nextChange = 0;
    bool cleared = false;
    for (int start = 0; start < numSamples; start += c.blockSize)
    {
        if (start >= nextChange)
        {
            const auto p = randomParameters(random);
            reference.setParameters(p);
            reverb.setParameters(p);
            nextChange += changeEvery / 2 + random.nextInt(changeEvery);
        }
        if (!cleared && start >= numSamples / 2)
        {
            reference.reset();
            reverb.reset();
            cleared = true;
        }
        const int n = juce::jmin(c.blockSize, numSamples - start);
        if (stereo)
        {
            reference.processStereo(expectedLeft.data() + start, expectedRight.data() + start, n);
            reverb.processStereo(left.data() + start, right.data() + start, n);
        }
        else
        {
            reference.processMono(expectedLeft.data() + start, n);
            reverb.processMono(left.data() + start, n);
        }
    }

    for (int i = 0; i < numSamples; ++i)
    {
        ASSERT_EQ(left[(size_t)i], expectedLeft[(size_t)i]) << "left, sample " << i;
        if (stereo)
        {
            ASSERT_EQ(right[(size_t)i], expectedRight[(size_t)i]) << "right, sample " << i;
        }
    }
}

// Fills each block with a fixed stereo signal, for the reverb as a node of the graph.
class StereoSignal : public juce::AudioSource
{
public:
    StereoSignal(std::vector<float> l, std::vector<float> r)
        : left(std::move(l))
        , right(std::move(r))
    {
    }
    void prepareToPlay(int, double) override {}
    void releaseResources() override {}
    void getNextAudioBlock(const juce::AudioSourceChannelInfo& info) override
    {
        for (int i = 0; i < info.numSamples; ++i, ++position)
        {
            info.buffer->setSample(0, info.startSample + i, left[position % left.size()]);
            info.buffer->setSample(1, info.startSample + i, right[position % right.size()]);
        }
    }

private:
    std::vector<float> left, right;
    size_t position = 0;
};
} // namespace

TEST(DroneReverb, EveryRateAndBlockSizeMatchesTheFrameworkSampleForSample)
{
    for (const double rate : {44100.0, 48000.0, 96000.0})
        for (const int blockSize : {1, 7, 512, 4096})
            expectSameAsFramework({rate, blockSize}, true);
}

TEST(DroneReverb, EveryInstructionSetMatchesTheFramework)
{
    // The combs run on the widest vectors the processor has; every narrower set must give the same.
    for (const auto target : hwy::SupportedAndGeneratedTargets())
    {
        SCOPED_TRACE(hwy::TargetName(target));
        hwy::SetSupportedTargetsForTest(target);
        expectSameAsFramework({44100.0, 300}, true);
        expectSameAsFramework({48000.0, 7}, false);
    }
    hwy::SetSupportedTargetsForTest(0);
}

TEST(DroneReverb, TheMonoPathMatchesTheFrameworkSampleForSample)
{
    for (const int blockSize : {1, 300, 4096})
        expectSameAsFramework({48000.0, blockSize}, false);
}

TEST(DroneReverb, AsAGraphNodeItMatchesTheFrameworkAfterARateChange)
{
    // As the plug-in drives it: prepared (twice, the second time at another rate), parameters set
    // before each block, rendering into a range of a larger buffer.
    auto signalLeft = testSignal(48000.0, 48000, 3), signalRight = testSignal(48000.0, 48000, 4);
    DroneReverb reverb(new StereoSignal(signalLeft, signalRight));
    juce::ReverbAudioSource reference(new StereoSignal(signalLeft, signalRight), true);

    juce::Random random(5);
    for (const double rate : {44100.0, 96000.0})
    {
        reverb.prepareToPlay(512, rate);
        reference.prepareToPlay(512, rate);
        juce::AudioBuffer<float> buffer(2, 600), expected(2, 600);
        for (int block = 0; block < 400; ++block)
        {
            const auto p = randomParameters(random);
            reverb.setParameters(p);
            reference.setParameters(p);
            const int n = 1 + random.nextInt(512);
            reverb.getNextAudioBlock({&buffer, 37, n});
            reference.getNextAudioBlock({&expected, 37, n});
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 37; i < 37 + n; ++i)
                    ASSERT_EQ(buffer.getSample(channel, i), expected.getSample(channel, i))
                        << rate << " Hz, block " << block << ", channel " << channel << ", sample " << i;
        }
    }
}
