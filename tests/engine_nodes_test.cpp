/*
 * Checks the audio nodes against fixed expectations and against JUCE's own processors: a noise
 * generator, a level stage, a ladder filter, a distortion stage, a ramped gain, a DC blocker and a
 * mono mixer. Each test builds a node over a ProbeSource or another input, prepares it, then
 * drives it through pull and reads peaks with peakFrom. pull asks for consecutive blocks at
 * advancing start samples of one long buffer. Three tests compare sample for sample with
 * juce::dsp::LadderFilter, juce::dsp::Gain and juce::MixerAudioSource fed identical inputs, so
 * they demand exact equality rather than a tolerance.
 */
#include "DcBlocker.h"
#include "DroneDistortion.h"
#include "DroneFilter.h"
#include "DualMonoMixer.h"
#include "MixerChannelSource.h"
#include "NoiseSource.h"
#include "RampedGain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace
{
// A test input: writes signal(n) for its running sample position n to every channel of the range it is
// asked for, and records what the node above it passes down.
class ProbeSource : public juce::AudioSource
{
public:
    explicit ProbeSource(std::function<float(juce::int64)> signalToUse)
        : signal(std::move(signalToUse))
    {
    }

    void prepareToPlay(int blockSize, double rate) override
    {
        preparedBlockSize = blockSize;
        preparedRate = rate;
    }
    void releaseResources() override { ++releases; }
    void getNextAudioBlock(const juce::AudioSourceChannelInfo& info) override
    {
        for (int i = 0; i < info.numSamples; ++i)
        {
            const auto value = signal(position++);
            // The same value goes to every channel, so a node's two outputs can differ only if the
            // node treats its channels differently.
            for (int ch = 0; ch < info.buffer->getNumChannels(); ++ch)
                info.buffer->setSample(ch, info.startSample + i, value);
        }
    }

    std::function<float(juce::int64)> signal;
    // These hold the arguments of the last prepareToPlay and the count of releaseResources calls,
    // which tests read back to confirm that a node forwards them.
    int preparedBlockSize = 0, releases = 0;
    double preparedRate = 0.0;
    // This counts every sample produced across all calls, so the signal continues across blocks
    // and tests can check how many samples a node pulled.
    juce::int64 position = 0;
};

std::function<float(juce::int64)> sine(double frequency, double rate, float amplitude)
{
    return [=](juce::int64 n) {
        // The value is computed in double and narrowed at the end; for example, 1000 Hz at 48000
        // Hz repeats every 48 samples.
        return amplitude * (float)std::sin(juce::MathConstants<double>::twoPi * frequency * (double)n / rate);
    };
}

std::function<float(juce::int64)> constant(float value)
{
    return [=](juce::int64) { return value; };
}

// Pulls a node in consecutive blocks into one long buffer, so every block has its own start sample.
juce::AudioBuffer<float> pull(juce::AudioSource& node, int numSamples, int blockSize, int numChannels = 2)
{
    juce::AudioBuffer<float> out(numChannels, numSamples);
    out.clear();
    // For example, 4096 samples in blocks of 512 take eight calls starting at 0, 512, ..., 3584;
    // the min trims a final partial block.
    for (int start = 0; start < numSamples; start += blockSize)
        node.getNextAudioBlock({&out, start, std::min(blockSize, numSamples - start)});
    return out;
}

float peakFrom(const juce::AudioBuffer<float>& buffer, int channel, int start)
{
    // This is the peak absolute value from start to the end of the buffer; tests pass a late start
    // to skip a filter's transient.
    return buffer.getMagnitude(channel, start, buffer.getNumSamples() - start);
}
} // namespace

TEST(NoiseSource, FollowsItsGeneratorOnEveryChannelAcrossBlocks)
{
    NoiseSource noise;
    noise.prepareToPlay(4, 48000.0);
    juce::AudioBuffer<float> first(2, 3);
    noise.getNextAudioBlock({&first, 0, 3});

    EXPECT_FLOAT_EQ(first.getSample(0, 0), -271733879.0f / 2147483648.0f);
    EXPECT_NEAR(first.getSample(0, 0), -0.126536f, 1.0e-6f);
    EXPECT_NEAR(first.getSample(0, 1), 0.940131f, 1.0e-6f);
    EXPECT_NEAR(first.getSample(0, 2), 0.821928f, 1.0e-6f);

    // Preparing again does not restart the sequence; a fresh source does.
    noise.prepareToPlay(512, 44100.0);
    // After the first 3 samples, the source is prepared again with another block size and rate,
    // then read as eight blocks of 512.
    const auto later = pull(noise, 4096, 512);
    NoiseSource fresh;
    // A new source is read as one block of 4099 samples. Matching later sample i with its sample
    // i+3 shows that neither preparing again nor block size alters the sequence, and that every
    // fresh source starts identically.
    const auto reference = pull(fresh, 3 + 4096, 4096 + 3);
    for (int i = 0; i < later.getNumSamples(); ++i)
    {
        ASSERT_EQ(later.getSample(0, i), reference.getSample(0, i + 3)) << i;
        // Both channels carry the same value, and every value lies in [-1, 1).
        ASSERT_EQ(later.getSample(1, i), later.getSample(0, i)) << i;
        ASSERT_GE(later.getSample(0, i), -1.0f);
        ASSERT_LT(later.getSample(0, i), 1.0f);
    }
}

// Every processing node prepares and releases its input and touches only the range it is asked for.
TEST(ProcessingNodes, ForwardPrepareAndReleaseAndProcessOnlyTheirRange)
{
    // Each maker wraps the probe in one kind of node; the level stage is set to -6 dB so its
    // output differs from its input.
    const std::function<std::unique_ptr<juce::AudioSource>(juce::AudioSource*)> makers[] = {
        [](juce::AudioSource* in)
        {
            auto channel = std::make_unique<MixerChannelSource>(in);
            channel->setLevelDecibels(-6.0f);
            return std::unique_ptr<juce::AudioSource>(std::move(channel));
        },
        [](juce::AudioSource* in) { return std::unique_ptr<juce::AudioSource>(new DroneFilter(in)); },
        [](juce::AudioSource* in) { return std::unique_ptr<juce::AudioSource>(new DroneDistortion(in)); },
    };

    for (size_t kind = 0; kind < std::size(makers); ++kind)
    {
        auto* probe = new ProbeSource(constant(0.5f));
        auto node = makers[kind](probe);

        node->prepareToPlay(480, 44100.0);
        EXPECT_EQ(probe->preparedBlockSize, 480) << kind;
        EXPECT_EQ(probe->preparedRate, 44100.0) << kind;

        constexpr float sentinel = 7.0f;
        juce::AudioBuffer<float> buffer(2, 600);
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill(buffer.getWritePointer(ch), sentinel, 600);
        // This asks for 496 samples from start 40, which is 16 more than the 480 given to
        // prepareToPlay, so a node may not assume a block fits the prepared size.
        node->getNextAudioBlock({&buffer, 40, 480 + 16});

        EXPECT_EQ(probe->position, 480 + 16) << kind;
        for (int ch = 0; ch < 2; ++ch)
        {
            EXPECT_EQ(buffer.getMagnitude(ch, 0, 40), sentinel) << kind;
            // The input is 0.5, and a sentinel of 7 left in the requested range would fail this
            // bound, so every requested sample must be overwritten.
            EXPECT_LT(buffer.getMagnitude(ch, 40, 480 + 16), 1.0f) << kind;
            // These are the 600 - 40 - 496 = 64 samples after the range, which must still hold the
            // sentinel.
            EXPECT_EQ(buffer.findMinMax(ch, 40 + 480 + 16, 600 - 480 - 16 - 40),
                      juce::Range<float>(sentinel, sentinel))
                << kind;
        }

        node->releaseResources();
        EXPECT_EQ(probe->releases, 1) << kind;
    }
}

TEST(MixerChannelSource, RampsLevelChangesLinearlyOver60Milliseconds)
{
    MixerChannelSource channel(new ProbeSource(constant(1.0f)));
    channel.setLevelDecibels(-6.0f); // before preparation: applies at once
    channel.prepareToPlay(512, 44100.0);

    // This is about 0.501187.
    const auto minus6 = std::pow(10.0f, -6.0f / 20.0f);
    auto out = pull(channel, 512, 512);
    EXPECT_FLOAT_EQ(out.getSample(0, 0), minus6);
    EXPECT_FLOAT_EQ(out.getSample(1, 511), minus6);

    channel.setLevelDecibels(0.0f);
    // Eight blocks of 512 are pulled, so the 2646-sample ramp ends inside the sixth block.
    out = pull(channel, 4096, 512);

    constexpr int rampSamples = 2646; // floor(0.06 * 44100)
    // The ramp lands exactly on 1 at index 2645 and is still below 1 one sample earlier.
    EXPECT_LT(out.getSample(0, rampSamples - 2), 1.0f);
    EXPECT_EQ(out.getSample(0, rampSamples - 1), 1.0f);
    EXPECT_EQ(out.getSample(1, 4095), 1.0f);
    // The ramp is linear from about 0.5012 to 1, so at index 1322, halfway, the value is near
    // their mean, about 0.7506.
    EXPECT_NEAR(out.getSample(0, rampSamples / 2 - 1), 0.5f * (1.0f + minus6), 1.0e-4f);
}

TEST(MixerChannelSource, MapsDecibelsToGain)
{
    struct Case
    {
        float decibels, gain;
    };
    // Both -100 and -250 dB must give exactly 0; -70 dB is 10^(-3.5), and +6 dB is about 1.995.
    for (const auto& c : {Case{-100.0f, 0.0f}, Case{-250.0f, 0.0f}, Case{-70.0f, 3.1622776e-4f},
                          Case{0.0f, 1.0f}, Case{6.0f, 1.9952623f}})
    {
        MixerChannelSource channel(new ProbeSource(constant(1.0f)));
        channel.setLevelDecibels(c.decibels);
        channel.prepareToPlay(256, 48000.0);
        const auto out = pull(channel, 256, 256);
        EXPECT_FLOAT_EQ(out.getSample(0, 255), c.gain) << c.decibels;
    }
}

TEST(DroneFilter, AttenuatesOnTheStopSide)
{
    constexpr double rate = 48000.0;
    struct Case
    {
        int type;
        float cutoff;
        double frequency;
        bool passes;
    };
    // Type 0 is checked as a low-pass and type 1 as a high-pass, each with one tone well below and
    // one well above the cutoff.
    const Case cases[] = {
        {0, 500.0f, 100.0, true},
        {0, 500.0f, 8000.0, false},
        {1, 2000.0f, 200.0, false},
        {1, 2000.0f, 12000.0, true},
    };

    for (const auto& c : cases)
    {
        DroneFilter filter(new ProbeSource(sine(c.frequency, rate, 0.25f)));
        filter.setParameters(c.type, c.cutoff, 0.0f);
        filter.prepareToPlay(512, rate);
        const auto out = pull(filter, 48000, 512);

        // This takes the peak over the second half, after 24000 samples at 48 kHz, divided by the
        // 0.25 input amplitude.
        const auto gain = peakFrom(out, 0, 24000) / 0.25f;
        if (c.passes)
            EXPECT_GT(gain, 0.5f) << c.type << " " << c.frequency;
        else
            EXPECT_LT(gain, 0.01f) << c.type << " " << c.frequency;
        // The probe feeds both channels the same sine, so the two output peaks must be equal.
        EXPECT_EQ(peakFrom(out, 1, 0), peakFrom(out, 0, 0));
    }
}

TEST(DroneFilter, ResonanceIsKeptWithinZeroAndOne)
{
    struct Case
    {
        float resonance, sameAs;
    };
    for (const auto& c : {Case{5.0f, 1.0f}, Case{-3.0f, 0.0f}})
    {
        // Two fresh noise sources produce the same sequence, so the two filters differ only in
        // resonance.
        DroneFilter clamped(new NoiseSource()), reference(new NoiseSource());
        clamped.setParameters(0, 800.0f, c.resonance);
        reference.setParameters(0, 800.0f, c.sameAs);
        clamped.prepareToPlay(512, 48000.0);
        reference.prepareToPlay(512, 48000.0);

        const auto a = pull(clamped, 8192, 512);
        const auto b = pull(reference, 8192, 512);
        for (int i = 0; i < a.getNumSamples(); ++i)
            ASSERT_EQ(a.getSample(0, i), b.getSample(0, i)) << c.resonance << " at " << i;
        // A resonance of 5 held at 1 must still give finite output over 8192 samples.
        EXPECT_TRUE(std::isfinite(a.getMagnitude(0, 0, 8192)));
    }
}

// The filter computes the framework's ladder sample for sample: against juce::dsp::LadderFilter set up
// the same way, through cutoff and resonance glides (also cut short by new values), a type switch, and
// inputs whose two channels are first the same, then different, then the same again (where the filter
// computes one channel for both), at several rates and block sizes.
TEST(DroneFilter, MatchesTheFrameworkLadderExactly)
{
    struct Case
    {
        double rate;
        int blockSize;
    };
    for (const auto c : {Case{44100.0, 300}, Case{48000.0, 7}, Case{96000.0, 1}, Case{48000.0, 512}})
    {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, blocks of " << c.blockSize);
        const auto input = sine(220.0, c.rate, 0.9f);

        // The filter's input: a copy of the next block's two channels.
        struct BlockSource : juce::AudioSource
        {
            // next holds two channels of one block. getNextAudioBlock copies from its sample 0
            // into the requested start, so the test refills it before each call.
            explicit BlockSource(int size)
                : next(2, size)
            {
            }
            juce::AudioBuffer<float> next;
            void prepareToPlay(int, double) override {}
            void releaseResources() override {}
            void getNextAudioBlock(const juce::AudioSourceChannelInfo& info) override
            {
                for (int ch = 0; ch < 2; ++ch)
                    info.buffer->copyFrom(ch, info.startSample, next, ch, 0, info.numSamples);
            }
        };
        auto* source = new BlockSource(c.blockSize);
        DroneFilter filter(source);
        // There is one framework ladder per type; both get every parameter change, but only the
        // selected one processes.
        juce::dsp::LadderFilter<float> lowPass, highPass;
        for (auto* ladder : {&lowPass, &highPass})
        {
            ladder->setMode(ladder == &lowPass ? juce::dsp::LadderFilterMode::LPF24
                                               : juce::dsp::LadderFilterMode::HPF24);
            // Sharing the filter's own drive constant keeps the reference set up identically.
            ladder->setDrive(DroneFilter::ladderDrive);
            ladder->prepare({c.rate, (juce::uint32)c.blockSize, 2});
            ladder->reset();
        }
        filter.prepareToPlay(c.blockSize, c.rate);

        struct Step
        {
            int type;
            float cutoff, resonance;
            bool channelsDiffer;
        };
        const Step steps[] = {{0, 800.0f, 0.2f, false}, {0, 5000.0f, 0.9f, false}, {0, 300.0f, 0.5f, true},
                              {0, 300.0f, 0.5f, false}, {1, 1200.0f, 1.0f, false}, {1, 60.0f, 0.0f, true},
                              {1, 9000.0f, 0.7f, false}};
        // Each step lasts long enough for a glide of 50 ms to finish at the larger block sizes; at the
        // smaller ones the next step interrupts it.
        const int blocksPerStep = juce::jmax(12, 1200 / c.blockSize);
        // blocksPerStep gives 12 blocks of 512 at 48 kHz, which is 6144 samples or 128 ms, but 171
        // blocks of 7, only 1197 samples or about 25 ms. position runs on across steps so the sine
        // stays continuous.
        juce::int64 position = 0;
        int previousType = 0;
        for (const auto& step : steps)
            for (int block = 0; block < blocksPerStep; ++block)
            {
                auto& next = source->next;
                for (int i = 0; i < c.blockSize; ++i, ++position)
                {
                    next.setSample(0, i, input(position));
                    // When the channels differ, channel 1 carries the sine 7 samples ahead at half
                    // level.
                    next.setSample(1, i, step.channelsDiffer ? 0.5f * input(position + 7) : input(position));
                }
                juce::AudioBuffer<float> buffer(2, c.blockSize), expected;
                expected.makeCopyOf(next);

                // Parameters are set before every block, even when unchanged within a step, so the
                // match also covers repeated identical settings.
                filter.setParameters(step.type, step.cutoff, step.resonance);
                for (auto* ladder : {&lowPass, &highPass})
                {
                    ladder->setCutoffFrequencyHz(step.cutoff);
                    ladder->setResonance(step.resonance);
                    // The reference ladders are cleared on a type change, so the filter must also
                    // start the new type from silence.
                    if (step.type != previousType)
                        ladder->reset();
                }
                previousType = step.type;
                // Only the ladder for the current type processes the expected copy.
                juce::dsp::AudioBlock<float> expectedBlock(expected);
                (step.type != 0 ? highPass : lowPass)
                    .process(juce::dsp::ProcessContextReplacing<float>(expectedBlock));

                filter.getNextAudioBlock({&buffer, 0, c.blockSize});

                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < c.blockSize; ++i)
                        ASSERT_EQ(buffer.getSample(ch, i), expected.getSample(ch, i))
                            << "type " << step.type << ", cutoff " << step.cutoff << ", channel " << ch
                            << ", sample " << i;
            }
    }
}

// With the input silent, a ladder's output is its stored state ringing out; a type switch must start
// the newly selected ladder from silence.
TEST(DroneFilter, TypeSwitchClearsTheLadders)
{
    auto* probe = new ProbeSource(sine(300.0, 48000.0, 0.5f));
    DroneFilter filter(probe);
    filter.setParameters(0, 1000.0f, 0.9f);
    filter.prepareToPlay(512, 48000.0);

    pull(filter, 2048, 512); // low-pass holds state
    filter.setParameters(1, 1000.0f, 0.9f);
    pull(filter, 2048, 512); // high-pass holds state

    // From here the input is silent, so any output comes from state stored in a ladder.
    probe->signal = constant(0.0f);

    // Without a switch, the silent input still rings out of the high-pass.
    EXPECT_GT(peakFrom(pull(filter, 64, 64), 0, 0), 1.0e-4f);

    filter.setParameters(0, 1000.0f, 0.9f);
    EXPECT_EQ(filter.getFilterType(), 0);
    // The output must be exactly zero, meaning the low-pass did not resume the state it held
    // before the switch to high-pass.
    EXPECT_EQ(peakFrom(pull(filter, 512, 512), 0, 0), 0.0f);

    probe->signal = sine(300.0, 48000.0, 0.5f);
    pull(filter, 2048, 512);
    probe->signal = constant(0.0f);
    filter.setParameters(1, 1000.0f, 0.9f);
    // The same holds in the other direction, checked here on channel 1.
    EXPECT_EQ(peakFrom(pull(filter, 512, 512), 1, 0), 0.0f);
}

// Every gain stage ramps as the framework's juce::dsp::Gain does, to the float: new levels mid-ramp, a
// level set twice, ramps that end inside a block, a change of ramp length and a second preparation, in
// one and two channels and blocks of several sizes.
TEST(RampedGain, MatchesTheFrameworkGainSampleForSample)
{
    for (const int numChannels : {1, 2})
        for (const int blockSize : {1, 7, 300, 600})
        {
            SCOPED_TRACE(testing::Message() << numChannels << " channels, blocks of " << blockSize);
            RampedGain gain;
            juce::dsp::Gain<float> reference;
            // The generator is seeded from the case, so each case draws a repeatable run of levels
            // and samples.
            juce::Random random(blockSize + numChannels);
            int block = 0;
            for (const double rate : {44100.0, 96000.0})
            {
                // block keeps counting across both rates. With blocks of 300, the first rate runs
                // 40000/300 + 20 = 153 blocks, an odd count, so the second preparation uses 0.01
                // s; the other sizes run even counts and stay at 0.06 s.
                gain.setRampDurationSeconds(block % 2 == 0 ? 0.06 : 0.01);
                reference.setRampDurationSeconds(block % 2 == 0 ? 0.06 : 0.01);
                gain.prepare({rate, (juce::uint32)blockSize, (juce::uint32)numChannels});
                reference.prepare({rate, (juce::uint32)blockSize, (juce::uint32)numChannels});
                for (int n = 0; n < 40000 / blockSize + 20; ++n, ++block)
                {
                    // About one block in three gets a new level, drawn from [-24, 6) dB.
                    if (random.nextInt(3) == 0)
                    {
                        const auto decibels = random.nextFloat() * 30.0f - 24.0f;
                        gain.setGainDecibels(decibels);
                        reference.setGainDecibels(decibels);
                    }
                    juce::AudioBuffer<float> buffer(numChannels, blockSize);
                    for (int c = 0; c < numChannels; ++c)
                        for (int i = 0; i < blockSize; ++i)
                            buffer.setSample(c, i, random.nextFloat() * 2.0f - 1.0f);
                    juce::AudioBuffer<float> expected;
                    expected.makeCopyOf(buffer);

                    gain.apply(juce::dsp::AudioBlock<float>(buffer));
                    juce::dsp::AudioBlock<float> expectedBlock(expected);
                    reference.process(juce::dsp::ProcessContextReplacing<float>(expectedBlock));

                    // The smoothing flag and the current linear gain must also agree after every
                    // block, not just the samples.
                    ASSERT_EQ(gain.isSmoothing(), reference.isSmoothing()) << "block " << block;
                    ASSERT_EQ(gain.getGainLinear(), reference.getGainLinear());
                    for (int c = 0; c < numChannels; ++c)
                        for (int i = 0; i < blockSize; ++i)
                            ASSERT_EQ(buffer.getSample(c, i), expected.getSample(c, i))
                                << "block " << block << ", channel " << c << ", sample " << i;
                }
            }
        }
}

TEST(DroneDistortion, AttenuatesAUnitSineAtZeroDrive)
{
    DroneDistortion drive(new ProbeSource(sine(1000.0, 48000.0, 1.0f)));
    drive.prepareToPlay(512, 48000.0);
    const auto out = pull(drive, 48000, 512);

    for (int ch = 0; ch < 2; ++ch)
        EXPECT_NEAR(peakFrom(out, ch, 24000), std::tanh(0.125f), 1.0e-3f) << ch;
}

TEST(DroneDistortion, DriveChangesRampOver60Milliseconds)
{
    for (const auto rate : {44100.0, 48000.0, 96000.0})
    {
        constexpr float amplitude = 0.1f;
        auto* probe = new ProbeSource(sine(1000.0, rate, amplitude));
        DroneDistortion drive(probe);
        drive.prepareToPlay(512, rate);
        pull(drive, (int)rate, 512); // settled at 0 dB

        // This is 2646 samples at 44.1 kHz, 2880 at 48 kHz and 5760 at 96 kHz; the ramp must still
        // run one sample before that count and be done at it.
        const auto rampSamples = (int)std::floor(0.06 * rate);
        drive.driveDecibels = 12.0f;
        pull(drive, rampSamples - 1, rampSamples - 1);
        EXPECT_TRUE(drive.getDriveGain().isSmoothing()) << rate;
        pull(drive, 1, 1);
        EXPECT_FALSE(drive.getDriveGain().isSmoothing()) << rate;

        const auto out = pull(drive, (int)rate / 10, 512);
        // This is tanh(0.125 × 0.1 × 3.981), about 0.0497, so nearly linear, checked within 1%.
        const auto expected = std::tanh(0.125f * amplitude * std::pow(10.0f, 12.0f / 20.0f));
        EXPECT_NEAR(peakFrom(out, 0, 0), expected, 0.01f * expected) << rate;
    }
}

TEST(DroneDistortion, ConstantInputDecaysToZero)
{
    DroneDistortion drive(new ProbeSource(constant(1.0f)));
    drive.driveDecibels = 24.0f;
    drive.prepareToPlay(512, 48000.0);
    const auto out = pull(drive, 96000, 512);

    for (int ch = 0; ch < 2; ++ch)
    {
        // At +24 dB the first 100 ms are far from zero, but by the last 100 ms of two seconds the
        // constant has been removed.
        EXPECT_GT(out.getMagnitude(ch, 0, 4800), 0.1f) << ch;
        EXPECT_LT(peakFrom(out, ch, 96000 - 4800), 1.0e-4f) << ch;
    }
}

// A second-order Butterworth high-pass is 3 dB down at its cutoff and flat well above it.
TEST(DroneDistortion, HighPassStaysAt5HzWhenPreparedAgain)
{
    constexpr double rate = 96000.0;
    struct Case
    {
        double frequency;
        float gain;
    };
    for (const auto& c : {Case{5.0, 0.70710677f}, Case{100.0, 1.0f}})
    {
        constexpr float amplitude = 0.08f; // small enough for tanh to stay linear
        DroneDistortion drive(new ProbeSource(sine(c.frequency, rate, amplitude)));
        // Preparing at 44.1 kHz and then at 96 kHz requires the high-pass to be recomputed for the
        // final rate.
        drive.prepareToPlay(512, 44100.0);
        drive.prepareToPlay(512, rate);

        // Four seconds are pulled and peaks are read from the last two. The 0.08 input scaled by
        // 0.125 gives 0.01, the level each peak is divided by.
        const auto out = pull(drive, 4 * (int)rate, 512);
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_NEAR(peakFrom(out, ch, 2 * (int)rate) / (0.125f * amplitude), c.gain, 0.01f)
                << c.frequency << " Hz, channel " << ch;
    }
}

TEST(DcBlocker, FiltersTwoChannelsAndPassesFurtherOnes)
{
    DcBlocker blocker;
    // The blocker is prepared for two channels, but the buffer has three.
    blocker.prepare({48000.0, 512, 2});
    juce::AudioBuffer<float> buffer(3, 512);

    // This runs 200 blocks of 512, about 2.13 s of constant 1 at 48 kHz.
    for (int block = 0; block < 200; ++block)
    {
        for (int ch = 0; ch < 3; ++ch)
            juce::FloatVectorOperations::fill(buffer.getWritePointer(ch), 1.0f, 512);
        juce::dsp::AudioBlock<float> audio(buffer);
        blocker.process(juce::dsp::ProcessContextReplacing<float>(audio));
    }
    EXPECT_LT(buffer.getMagnitude(0, 0, 512), 1.0e-4f);
    EXPECT_LT(buffer.getMagnitude(1, 0, 512), 1.0e-4f);
    // The third channel passes unchanged and stays exactly 1.
    EXPECT_EQ(buffer.getSample(2, 511), 1.0f);
}

// The mono mixer against the framework's mixer, fed the same inputs (level stages ramping between
// blocks, noise, a sine, a sum of sines): every output channel must hold the same samples, bit for
// bit, at every block size and start offset, the first block included.
TEST(DualMonoMixer, MatchesTheFrameworkMixerOnSameChannelInputs)
{
    // This builds three level stages over stateful sources. It is called twice so that each mixer
    // reads its own inputs, which advance in step.
    const auto makeInputs = [](std::vector<juce::AudioSource*>& into)
    {
        auto* a = new MixerChannelSource(new ProbeSource(
            [](juce::int64 n) { return std::sin(0.01f * (float)n) + 0.3f * std::sin(0.37f * (float)n); }));
        auto* b = new MixerChannelSource(new NoiseSource());
        auto* tone = new juce::ToneGeneratorAudioSource();
        tone->setFrequency(97.0);
        into = {a, b, new MixerChannelSource(tone)};
    };
    std::vector<juce::AudioSource*> mine, theirs;
    makeInputs(mine);
    makeInputs(theirs);
    DualMonoMixer mono;
    juce::MixerAudioSource reference;
    for (size_t i = 0; i < mine.size(); ++i)
    {
        mono.addInputSource(mine[i]);
        reference.addInputSource(theirs[i], true);
    }
    constexpr int maxBlock = 256;
    mono.prepareToPlay(maxBlock, 48000.0);
    reference.prepareToPlay(maxBlock, 48000.0);

    // A start offset of up to 4 plus a block of up to 256 fits in these 261 samples.
    juce::AudioBuffer<float> out(2, maxBlock + 5), expected(2, maxBlock + 5);
    const int sizes[] = {256, 1, 17, 64, 255, 3};
    // Block sizes cycle through 6 values and start offsets through 5. Because 6 and 5 share no
    // factor, the 60 blocks cover all 30 pairs twice, and the first block is a full 256.
    for (int b = 0; b < 60; ++b)
    {
        const auto n = sizes[b % 6];
        const auto start = b % 5;
        // For example, block 3 gives -21 dB on input 0 and -12 + 10.5 = -1.5 dB on input 1, so the
        // level stages ramp between blocks.
        const float level = -(float)((b * 7) % 40);
        for (auto* inputs : {&mine, &theirs})
        {
            static_cast<MixerChannelSource*>((*inputs)[0])->setLevelDecibels(level);
            static_cast<MixerChannelSource*>((*inputs)[1])->setLevelDecibels(-12.0f - level * 0.5f);
            static_cast<MixerChannelSource*>((*inputs)[2])->setLevelDecibels(-3.0f);
        }
        mono.getNextAudioBlock({&out, start, n});
        reference.getNextAudioBlock({&expected, start, n});
        // memcmp demands identical bits over just the requested range, which is stricter than
        // equal float values.
        for (int c = 0; c < 2; ++c)
            ASSERT_EQ(std::memcmp(out.getReadPointer(c, start), expected.getReadPointer(c, start),
                                  (size_t)n * sizeof(float)),
                      0)
                << "block " << b << ", channel " << c;
    }
}
