#include "DelayAudioSource.h"
#include "DroneMaster.h"
#include "FeedbackDelayLine.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

// Heap allocations are counted while `countAllocations` is set. The C allocation functions are
// replaced (glibc forwards to its own allocator), so both operator new and the framework's
// malloc-based buffers are seen.
namespace
{
std::atomic<bool> countAllocations{false};
std::atomic<long> allocationCount{0};

void noteAllocation()
{
    if (countAllocations.load(std::memory_order_relaxed))
        allocationCount.fetch_add(1, std::memory_order_relaxed);
}
} // namespace

#if defined(__GLIBC__)
#define QUORVASTINE_COUNTS_ALLOCATIONS 1
extern "C"
{
    void* __libc_malloc(size_t);
    void* __libc_calloc(size_t, size_t);
    void* __libc_realloc(void*, size_t);
    void* __libc_memalign(size_t, size_t);

    void* malloc(size_t size)
    {
        noteAllocation();
        return __libc_malloc(size);
    }
    void* calloc(size_t count, size_t size)
    {
        noteAllocation();
        return __libc_calloc(count, size);
    }
    void* realloc(void* p, size_t size)
    {
        noteAllocation();
        return __libc_realloc(p, size);
    }
}
#endif

namespace
{
using Generator = std::function<float(juce::int64)>;

// Plays a signal given as a function of the sample index, the same on every channel.
class SignalSource : public juce::AudioSource
{
public:
    explicit SignalSource(Generator g)
        : generator(std::move(g))
    {
    }

    void prepareToPlay(int, double) override { position = 0; }
    void releaseResources() override {}
    void getNextAudioBlock(const juce::AudioSourceChannelInfo& info) override
    {
        for (int i = 0; i < info.numSamples; ++i)
        {
            const auto x = generator(position++);
            for (int c = 0; c < info.buffer->getNumChannels(); ++c)
                info.buffer->setSample(c, info.startSample + i, x);
        }
    }

private:
    Generator generator;
    juce::int64 position = 0;
};

Generator silence()
{
    return [](juce::int64) { return 0.0f; };
}
Generator constant(float value)
{
    return [value](juce::int64) { return value; };
}
Generator impulseAt(juce::int64 at, float amplitude)
{
    return [at, amplitude](juce::int64 n) { return n == at ? amplitude : 0.0f; };
}
Generator sine(double frequency, double sampleRate, float amplitude)
{
    return [=](juce::int64 n)
    {
        return amplitude *
               (float)std::sin(juce::MathConstants<double>::twoPi * frequency * (double)n / sampleRate);
    };
}

// Pulls numSamples from the source in blocks; returns every channel.
std::vector<std::vector<float>> render(juce::AudioSource& source, int numSamples, int blockSize,
                                       int startOffset = 0)
{
    std::vector<std::vector<float>> out(2);
    juce::AudioBuffer<float> buffer(2, startOffset + blockSize);
    for (int done = 0; done < numSamples;)
    {
        const auto n = juce::jmin(blockSize, numSamples - done);
        buffer.clear();
        source.getNextAudioBlock({&buffer, startOffset, n});
        for (int c = 0; c < 2; ++c)
            out[(size_t)c].insert(out[(size_t)c].end(), buffer.getReadPointer(c, startOffset),
                                  buffer.getReadPointer(c, startOffset) + n);
        done += n;
    }
    return out;
}

bool isClean(float x)
{
    return std::isfinite(x) && (x == 0.0f || std::abs(x) >= FLT_MIN);
}

struct DelayRig
{
    SignalSource* signal;
    DelayAudioSource delay;

    DelayRig(Generator g, double sampleRate, int blockSize = 512)
        : signal(new SignalSource(std::move(g)))
        , delay(signal, 1.1)
    {
        delay.prepareToPlay(blockSize, sampleRate);
    }
};

// The master's high-pass passes the first sample of a step scaled by c1 = 1 / (1 + √2 n + n²).
double highPassFirstSample(double sampleRate)
{
    const auto n = std::tan(juce::MathConstants<double>::pi * 5.0 / sampleRate);
    return 1.0 / (1.0 + std::sqrt(2.0) * n + n * n);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Delay

TEST(DelayMix, ZeroIsTransparentAndFullIsTheSaturatedInputDelayed)
{
    constexpr double rate = 44100.0;
    const auto x = sine(220.0, rate, 3.0f); // reaches well into the saturator
    for (const float mix : {0.0f, 1.0f})
    {
        SCOPED_TRACE(mix);
        DelayRig rig(x, rate);
        rig.delay.setParameters({10.0f, 0.0f, 11000.0f, mix}); // 441 samples, the starting delay
        const auto out = render(rig.delay, 4000, 512);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 4000; ++i)
            {
                const auto& y = out[(size_t)c][(size_t)i];
                if (mix == 0.0f)
                    ASSERT_EQ(y, x(i)) << i;
                else
                    ASSERT_NEAR(y, i < 441 ? 0.0f : std::tanh(x(i - 441)), 2e-4) << i;
            }
    }
}

TEST(DelayTime, OneMillisecondAt44k1MixesTheSamples44And45Behind)
{
    constexpr double rate = 44100.0;
    // The impulse is placed where the write position is small, so the float read position is
    // exact to well below the tolerance (the line holds 48 510 samples).
    constexpr juce::int64 at = 2 * 48510 + 200;
    DelayRig rig(impulseAt(at, 0.5f), rate);
    rig.delay.setParameters({1.0f, 0.0f, 11000.0f, 1.0f});
    const auto out = render(rig.delay, (int)at + 100, 512)[0];

    const auto echo = std::tanh(0.5f);
    for (int i = (int)at - 10; i < (int)at + 100; ++i)
    {
        const auto behind = i - at;
        const auto expected = behind == 44 ? 0.9f * echo : behind == 45 ? 0.1f * echo : 0.0f;
        EXPECT_NEAR(out[(size_t)i], expected, 1e-4) << "samples behind: " << behind;
    }
}

TEST(DelayTime, ChangeLandsAfterExactlyTheRampLength)
{
    for (const double rate : {22050.0, 44100.0, 48000.0, 96000.0, 192000.0})
    {
        SCOPED_TRACE(rate);
        DelayRig rig(silence(), rate);
        rig.delay.setParameters({250.0f, 0.0f, 11000.0f, 0.0f});
        render(rig.delay, (int)rate, 512); // the first glide, from 441 samples
        const auto& line = rig.delay.getDelayLine();
        ASSERT_FLOAT_EQ(line.getCurrentDelaySamples(), 0.25f * (float)rate);

        rig.delay.setParameters({500.0f, 0.0f, 11000.0f, 0.0f});
        const auto target = 500.0f * 0.001f * (float)rate;
        const auto ramp = (int)std::floor(0.6 * rate);
        render(rig.delay, ramp - 1, 512);
        EXPECT_NE(line.getCurrentDelaySamples(), target);
        EXPECT_NEAR(line.getCurrentDelaySamples(), target, 0.01f * target);
        render(rig.delay, 1, 512);
        EXPECT_EQ(line.getCurrentDelaySamples(), target);
        render(rig.delay, 1000, 512);
        EXPECT_EQ(line.getCurrentDelaySamples(), target);
    }
}

TEST(DelayMix, ChangeAppliesAtTheNextBlockWithoutRamp)
{
    constexpr double rate = 44100.0;
    for (const float mix : {0.25f, 0.5f, 1.0f})
    {
        SCOPED_TRACE(mix);
        DelayRig rig(constant(0.5f), rate);
        rig.delay.setParameters({10.0f, 0.0f, 11000.0f, 0.0f});
        render(rig.delay, 2048, 512);
        rig.delay.setParameters({10.0f, 0.0f, 11000.0f, mix});
        const auto out = render(rig.delay, 512, 512)[0];
        const auto expected = (1.0f - mix) * 0.5f + mix * std::tanh(0.5f);
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_NEAR(out[i], expected, 1e-5) << i;
    }
}

TEST(DelayFeedback, FullFeedbackStaysFiniteBoundedAndFreeOfDenormals)
{
    struct Case
    {
        double rate;
        float timeMs, damping;
        int blockSize;
    };
    for (const auto& k : {Case{22050.0, 1.0f, 18000.0f, 64}, Case{44100.0, 1.0f, 100.0f, 1},
                          Case{48000.0, 37.0f, 18000.0f, 512}, Case{192000.0, 1000.0f, 18000.0f, 4096}})
    {
        SCOPED_TRACE(testing::Message() << k.rate << " Hz, " << k.timeMs << " ms, " << k.damping << " Hz");
        const auto burst = (juce::int64)(0.3 * k.rate);
        const auto noise = [burst](juce::int64 n)
        { return n < burst ? (float)(((n * 7919) % 2003) / 1001.5 - 1.0) * 4.0f : 0.0f; };
        DelayRig rig(noise, k.rate, k.blockSize);
        rig.delay.setParameters({k.timeMs, 1.0f, k.damping, 1.0f});
        const auto out = render(rig.delay, (int)(3 * k.rate), k.blockSize);
        for (const auto& channel : out)
            for (size_t i = 0; i < channel.size(); ++i)
            {
                ASSERT_TRUE(isClean(channel[i])) << i;
                ASSERT_LE(std::abs(channel[i]), 1.0f) << i;
            }
    }
}

TEST(DelayDamping, StaysALowPassAtEverySampleRate)
{
    // With full feedback the second echo is the first passed once through the damping filter:
    // its DC sum matches the first echo's, and its alternating (Nyquist) sum vanishes. Above
    // half the sample rate the unlimited filter would turn unstable instead.
    for (const double rate : {22050.0, 24000.0, 32000.0, 44100.0, 96000.0})
    {
        SCOPED_TRACE(rate);
        const auto settle = (juce::int64)rate; // let the first glide finish
        DelayRig rig(impulseAt(settle, 0.01f), rate);
        const auto timeMs = 20.0f;
        rig.delay.setParameters({timeMs, 1.0f, 18000.0f, 1.0f});
        const auto d = (int)std::lround(timeMs * 0.001 * rate);
        const auto out = render(rig.delay, (int)settle + 3 * d, 256)[0];

        double first = 0.0, secondSum = 0.0, secondAlternating = 0.0;
        for (int i = 0; i < d; ++i)
        {
            first += out[(size_t)(settle + d / 2 + i)];
            const auto s = out[(size_t)(settle + d + d / 2 + i)];
            secondSum += s;
            secondAlternating += (i % 2 == 0 ? s : -s);
        }
        EXPECT_NEAR(first, std::tanh(0.01), 1e-5);
        EXPECT_NEAR(secondSum, first, 1e-3 * first);
        EXPECT_LT(std::abs(secondAlternating), 0.01 * first);
    }
}

TEST(DelayPreparation, PreparingAgainAtAnotherRateClearsAndResizes)
{
    struct Stage
    {
        double rate;
        int blockSize;
    };
    SignalSource* signal = nullptr;
    juce::int64 impulse = -1;
    DelayAudioSource delay(
        signal = new SignalSource([&impulse](juce::int64 n) { return n == impulse ? 0.5f : 0.0f; }), 1.1);
    delay.prepareToPlay(512, 44100.0);
    delay.setParameters({1000.0f, 0.9f, 11000.0f, 1.0f});
    impulse = 10;
    render(delay, 44100 + 4096, 512); // a long delay, with echoes left in the line

    // No releaseResources in between; the old delay target exceeds the shorter line at 22.05 kHz.
    for (const auto& stage : {Stage{22050.0, 256}, Stage{96000.0, 1024}, Stage{44100.0, 4096}})
    {
        SCOPED_TRACE(stage.rate);
        impulse = -1;
        delay.prepareToPlay(stage.blockSize, stage.rate);
        ASSERT_EQ(delay.getDelayLine().getLength(), (int)((float)stage.rate * 1.1f));

        const auto settle = (juce::int64)stage.rate;
        auto out = render(delay, (int)settle, stage.blockSize);
        for (const auto& channel : out)
            for (const auto y : channel)
                ASSERT_EQ(y, 0.0f) << "stale echo after preparation";

        delay.prepareToPlay(stage.blockSize, stage.rate);
        delay.setParameters({500.0f, 0.0f, 11000.0f, 1.0f});
        render(delay, (int)settle, stage.blockSize);
        impulse = settle;
        const auto delaySamples = (int)(0.5 * stage.rate);
        out = render(delay, delaySamples + 8, stage.blockSize);
        for (int i = 0; i < delaySamples + 8; ++i)
            ASSERT_NEAR(out[1][(size_t)i], i == delaySamples ? std::tanh(0.5f) : 0.0f, 1e-4) << i;
    }
}

TEST(DelayBlocks, OutputDoesNotDependOnBlockLayout)
{
    // Block sizes up to the prepared size, a range that starts inside the buffer, and a block
    // longer than the prepared size (rendered in pieces) all give the same signal.
    constexpr double rate = 48000.0;
    const auto x = sine(330.0, rate, 2.0f);
    const auto run = [&](int blockSize, int startOffset)
    {
        DelayRig rig(x, rate, 512);
        rig.delay.setParameters({3.3f, 0.7f, 2000.0f, 0.6f});
        auto first = render(rig.delay, 9000, blockSize, startOffset);
        rig.delay.setParameters({7.9f, 0.7f, 2000.0f, 0.6f});
        auto second = render(rig.delay, 9000, blockSize, startOffset);
        first[0].insert(first[0].end(), second[0].begin(), second[0].end());
        return first[0];
    };
    const auto reference = run(512, 0);
    for (const auto& layout : {std::pair{1, 0}, std::pair{100, 0}, std::pair{512, 13}, std::pair{3000, 5}})
    {
        SCOPED_TRACE(testing::Message() << "block " << layout.first << ", start " << layout.second);
        const auto out = run(layout.first, layout.second);
        // Parameters are set per block, so only layouts whose changes fall on the same sample
        // can be compared exactly: all of these change at sample 9000.
        ASSERT_EQ(out.size(), reference.size());
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_EQ(out[i], reference[i]) << i;
    }
}

namespace
{
// Two channels that carry the same signal until `partAt`, different ones until `joinAt`, and the
// same again afterwards.
struct ChannelPair
{
    std::vector<float> left, right;

    ChannelPair(int length, int partAt, int joinAt)
    {
        juce::Random random(7);
        for (int n = 0; n < length; ++n)
        {
            const auto x = 1.5f * std::sin(0.013f * (float)n) + 0.5f * (random.nextFloat() - 0.5f);
            left.push_back(x);
            right.push_back(n >= partAt && n < joinAt ? 0.7f * x + 0.4f * (random.nextFloat() - 0.5f) : x);
        }
    }
};

class PairSource : public juce::AudioSource
{
public:
    explicit PairSource(const ChannelPair& p)
        : pair(p)
    {
    }

    void prepareToPlay(int, double) override { position = 0; }
    void releaseResources() override {}
    void getNextAudioBlock(const juce::AudioSourceChannelInfo& info) override
    {
        for (int i = 0; i < info.numSamples; ++i, ++position)
        {
            info.buffer->setSample(0, info.startSample + i, pair.left[(size_t)position]);
            info.buffer->setSample(1, info.startSample + i, pair.right[(size_t)position]);
        }
    }

private:
    const ChannelPair& pair;
    size_t position = 0;
};
} // namespace

TEST(DelayChannels, ComputingEqualChannelsOnceChangesNoSample)
{
    // Equal channels are computed once. A stereo line must still give, to the last bit, what a line
    // that computes a single channel gives for each channel: while the inputs are the same, when they
    // part in mid-block after the line has wrapped, and once they are the same again.
    constexpr double rate = 48000.0;
    constexpr int prepared = 480;
    const juce::dsp::ProcessSpec stereoSpec{rate, (juce::uint32)prepared, 2};
    const juce::dsp::ProcessSpec monoSpec{rate, (juce::uint32)prepared, 1};
    constexpr int length = 16000; // the line holds 2400 samples
    struct Case
    {
        const char* name;
        int partAt, joinAt;
        bool sharedAtTheEnd;
    };
    for (const auto& k : {Case{"same throughout", length, length, true}, Case{"parting", 5003, 9000, false},
                          Case{"parting in the first block", 17, 9000, false}})
    {
        SCOPED_TRACE(k.name);
        const ChannelPair pair(length, k.partAt, k.joinAt);
        FeedbackDelayLine stereo, left, right;
        for (auto* line : {&stereo, &left, &right})
        {
            line->setMaxDelaySeconds(0.05f);
            line->prepare(line == &stereo ? stereoSpec : monoSpec);
        }
        juce::AudioBuffer<float> io(2, 1000), monoIo(1, 1000);
        const auto blockSizes = std::array{prepared, 37, 1000}; // the longest is rendered in pieces

        allocationCount = 0;
        countAllocations = true;
        int block = 0;
        for (int done = 0; done < length; ++block)
        {
            const auto n = juce::jmin(blockSizes[(size_t)block % blockSizes.size()], length - done);
            for (auto* line : {&stereo, &left, &right})
            {
                line->setDelayTimeMilliseconds(block < 9 ? 7.3f : 31.1f);
                line->setFeedback(0.9f);
                line->setDampingFrequency(block < 15 ? 3000.0f : 900.0f);
            }
            io.copyFrom(0, 0, pair.left.data() + done, n);
            io.copyFrom(1, 0, pair.right.data() + done, n);
            stereo.process(juce::dsp::AudioBlock<float>(io).getSubBlock(0, (size_t)n));
            for (auto [line, channel] : {std::pair{&left, 0}, std::pair{&right, 1}})
            {
                monoIo.copyFrom(0, 0, channel == 0 ? pair.left.data() + done : pair.right.data() + done, n);
                line->process(juce::dsp::AudioBlock<float>(monoIo).getSubBlock(0, (size_t)n));
                for (int i = 0; i < n; ++i)
                    ASSERT_EQ(io.getSample(channel, i), monoIo.getSample(0, i))
                        << "channel " << channel << ", sample " << done + i;
            }
            done += n;
        }
        countAllocations = false;
        EXPECT_EQ(allocationCount.load(), 0);
        EXPECT_EQ(stereo.channelsShareState(), k.sharedAtTheEnd);
    }
}

TEST(DelayChannels, TheMixOfEqualChannelsIsComputedOnceWithTheSameResult)
{
    // The stereo delay against two delays that each see one of its channels on both of theirs.
    constexpr double rate = 48000.0;
    constexpr int length = 12000;
    ChannelPair pair(length, 4100, 7000), leftOnly = pair, rightOnly = pair;
    leftOnly.right = pair.left;
    rightOnly.left = pair.right;

    std::vector<std::unique_ptr<DelayAudioSource>> delays;
    for (const auto* p : {&pair, &leftOnly, &rightOnly})
    {
        delays.push_back(std::make_unique<DelayAudioSource>(new PairSource(*p), 0.05));
        delays.back()->prepareToPlay(512, rate);
    }
    std::vector<std::vector<std::vector<float>>> out(3);
    for (int part = 0; part < 3; ++part)
        for (size_t d = 0; d < delays.size(); ++d)
        {
            delays[d]->setParameters({5.0f + 9.0f * (float)part, 0.8f, 4000.0f, part == 1 ? 1.0f : 0.4f});
            const auto o = render(*delays[d], length / 3, 512, 3);
            out[d].resize(2);
            for (size_t c = 0; c < 2; ++c)
                out[d][c].insert(out[d][c].end(), o[c].begin(), o[c].end());
        }
    for (size_t i = 0; i < (size_t)length; ++i)
    {
        ASSERT_EQ(out[0][0][i], out[1][0][i]) << i;
        ASSERT_EQ(out[0][1][i], out[2][1][i]) << i;
    }
}

// ---------------------------------------------------------------------------------------------
// Master

TEST(MasterClipper, FollowsTheRationalTanhAfterTheOutputGain)
{
    constexpr double rate = 44100.0;
    const auto c1 = highPassFirstSample(rate);
    struct Case
    {
        float levelDb, x;
        double y;
    };
    for (const auto& k : {Case{0.0f, 1.0f, 0.761594}, Case{0.0f, 2.0f, 0.964028}, Case{0.0f, 10.0f, 1.0092},
                          Case{0.0f, -2.0f, -0.964028}, Case{6.0f, 1.0f, 0.9637}, Case{6.0f, -1.0f, -0.9637}})
    {
        SCOPED_TRACE(testing::Message() << k.levelDb << " dB, x = " << k.x);
        // Silence until the gain ramp has finished, then a step: the high-pass passes the step's
        // first sample scaled by c1, which shows the clipper's output before the high-pass. Beyond
        // full scale (x = 10) the output is held at 1.
        const juce::int64 step = 8192;
        DroneMaster master(new SignalSource([&](juce::int64 n) { return n < step ? 0.0f : k.x; }));
        master.prepareToPlay(512, rate);
        master.setOutputDecibels(k.levelDb);
        const auto out = render(master, (int)step + 1, 512);
        EXPECT_NEAR(out[0][(size_t)step], juce::jlimit(-1.0, 1.0, k.y * c1), 5e-5);
        EXPECT_EQ(out[1][(size_t)step], out[0][(size_t)step]);
    }
}

TEST(MasterClipper, EveryVectorWidthAndRemainderFollowsTheRationalTanh)
{
    // The clipper evaluates the framework's rational tanh several samples at a time: every sample of
    // a block, whether in a whole vector or in the remainder, within a few ulp of the scalar function,
    // from silence to far beyond full scale where the approximation exceeds 1.
    std::vector<float> x;
    for (float v = -40.0f; v <= 40.0f; v += 0.0137f)
        x.push_back(v);
    for (const float v : {0.0f, -0.0f, 1.0e-30f, FLT_MIN, 3.0f, 5.0f, 1000.0f})
        x.push_back(v);
    for (const size_t length : {(size_t)1, (size_t)3, (size_t)17, x.size()})
        for (size_t start = 0; start + length <= x.size(); start += length)
        {
            std::vector<float> y(x.begin() + (long)start, x.begin() + (long)(start + length));
            VectorRationalTanh::processSamples(y.data(), y.size());
            for (size_t i = 0; i < length; ++i)
            {
                const auto expected = juce::dsp::FastMathApproximations::tanh(x[start + i]);
                ASSERT_NEAR(y[i], expected, 4.0f * FLT_EPSILON * std::abs(expected)) << x[start + i];
            }
        }
}

TEST(MasterHighPass, RemovesDc)
{
    // Two seconds are some forty time constants of the 5 Hz high-pass: nothing of the offset is left,
    // at any rate (single-precision filter state used to leave a residue of up to 3 %).
    for (const double rate : {44100.0, 96000.0, 192000.0})
        for (const float dc : {0.5f, -0.9f})
        {
            SCOPED_TRACE(testing::Message() << rate << " Hz, DC " << dc);
            DroneMaster master(new SignalSource(constant(dc)));
            master.prepareToPlay(512, rate);
            const auto out = render(master, (int)(2 * rate), 512)[0];
            const auto onset = *std::max_element(out.begin(), out.begin() + (long)(0.1 * rate),
                                                 [](float a, float b) { return std::abs(a) < std::abs(b); });
            EXPECT_GT(std::abs(onset), 0.1f * std::abs(dc)); // it did pass the master
            for (size_t i = out.size() - 512; i < out.size(); ++i)
                ASSERT_LT(std::abs(out[i]), 1.0e-4f * std::abs(dc)) << i;
        }
}

TEST(MasterLevel, ChangeLandsAfterExactlyTheRampLength)
{
    // A Nyquist-rate signal passes the high-pass at unity gain, so the output's alternating part
    // is the clipper's value of the ramping gain times the input, sample by sample. Half the
    // difference of neighbours takes out the high-pass's slowly moving rounding offset.
    constexpr float a = 0.05f;
    const auto alternating = [](juce::int64 n) { return n % 2 == 0 ? a : -a; };
    for (const double rate : {22050.0, 44100.0, 48000.0, 96000.0, 192000.0})
    {
        SCOPED_TRACE(rate);
        DroneMaster master(new SignalSource(alternating));
        master.prepareToPlay(1024, 44100.0);
        master.prepareToPlay(512, rate); // preparing again at the test's rate
        render(master, (int)rate, 512);  // start-up ramp and high-pass settle

        master.setOutputDecibels(-20.0f);
        const auto ramp = (int)std::floor(0.06 * rate);
        const auto out = render(master, ramp + 64, 512)[0];
        const auto step = 0.9 / ramp;
        const auto clipped = [&](int j)
        { return juce::dsp::FastMathApproximations::tanh((j < ramp - 1 ? 1.0 - (j + 1) * step : 0.1) * a); };
        const auto alternatingPart = [&](int j)
        { return 0.5 * std::abs(out[(size_t)j] - out[(size_t)j - 1]); };
        for (int j = 1; j < ramp + 64; ++j) // a linear glide…
            ASSERT_NEAR(alternatingPart(j), 0.5 * (clipped(j) + clipped(j - 1)), 1e-3 * a) << j;
        for (int j = ramp; j < ramp + 64; ++j) // …that has landed after exactly `ramp` samples
            ASSERT_NEAR(alternatingPart(j), clipped(j), 0.1 * step * a) << j;
        EXPECT_GT(alternatingPart(ramp - 2), clipped(ramp) + 0.3 * step * a); // still gliding
    }
}

TEST(MasterCeiling, HoldsTheHighPassOvershootAtFullScale)
{
    // A full-scale square at +6 dB saturates the clipper, and each of its slow edges makes the 5 Hz
    // high-pass overshoot towards 2. The output stays within ±1 and reaches it.
    for (const double rate : {44100.0, 96000.0})
    {
        SCOPED_TRACE(rate);
        const auto halfPeriod = (juce::int64)(0.5 * rate);
        DroneMaster master(
            new SignalSource([=](juce::int64 n) { return (n / halfPeriod) % 2 == 0 ? 1.0f : -1.0f; }));
        master.prepareToPlay(512, rate);
        master.setOutputDecibels(6.0f);
        const auto out = render(master, (int)(4 * rate), 512);
        float peak = 0.0f;
        for (const auto& channel : out)
            for (const auto y : channel)
                peak = std::max(peak, std::abs(y));
        EXPECT_EQ(peak, DroneMaster::ceiling);
    }
}

TEST(MasterLevel, AtOrBelowMinus100DecibelsIsSilence)
{
    DroneMaster master(new SignalSource(sine(440.0, 44100.0, 1.0f)));
    master.setOutputDecibels(-100.0f); // set before preparing, the level holds from the first sample
    master.prepareToPlay(512, 44100.0);
    const auto out = render(master, 8192, 512);
    for (const auto& channel : out)
        for (const auto y : channel)
            ASSERT_EQ(y, 0.0f);
}

// ---------------------------------------------------------------------------------------------
// Reverb between delay and master

TEST(ReverbStereo, NoWetLevelKeepsTheChannelsIdenticalOnceSettled)
{
    constexpr double rate = 44100.0;
    auto* delay = new DelayAudioSource(new SignalSource(sine(300.0, rate, 0.8f)), 1.1);
    auto* reverb = new juce::ReverbAudioSource(delay, true);
    DroneMaster master(reverb);
    master.prepareToPlay(512, rate);

    juce::Reverb::Parameters reverbParameters;
    reverbParameters.roomSize = 0.8f;
    reverbParameters.damping = 0.7f;
    reverbParameters.wetLevel = 0.0f;
    reverbParameters.dryLevel = 1.0f;
    reverbParameters.width = 0.5f;
    reverbParameters.freezeMode = 0.0f;

    std::vector<std::vector<float>> out;
    for (int block = 0; block < 40; ++block)
    {
        delay->setParameters({250.0f, 0.5f, 5000.0f, 0.5f});
        reverb->setParameters(reverbParameters);
        out = render(master, 512, 512);
    }
    for (size_t i = 0; i < out[0].size(); ++i)
        ASSERT_EQ(out[0][i], out[1][i]) << i;
}

#if QUORVASTINE_COUNTS_ALLOCATIONS
TEST(RealTime, RenderingAndParameterChangesAllocateNothing)
{
    constexpr int blockSize = 256;
    auto* delay = new DelayAudioSource(new SignalSource(sine(110.0, 48000.0, 1.0f)), 1.1);
    auto* reverb = new juce::ReverbAudioSource(delay, true);
    DroneMaster master(reverb);
    master.prepareToPlay(blockSize, 48000.0);
    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::Random random(42);

    allocationCount = 0;
    countAllocations = true;
    for (int block = 0; block < 500; ++block)
    {
        delay->setParameters({1.0f + 999.0f * random.nextFloat(), random.nextFloat(),
                              100.0f + 17900.0f * random.nextFloat(), random.nextFloat()});
        juce::Reverb::Parameters p;
        p.wetLevel = random.nextFloat();
        p.dryLevel = 1.0f - p.wetLevel;
        reverb->setParameters(p);
        master.setOutputDecibels(-70.0f + 76.0f * random.nextFloat());
        master.getNextAudioBlock({&buffer, 0, 1 + random.nextInt(blockSize)});
    }
    countAllocations = false;
    EXPECT_EQ(allocationCount.load(), 0);
}
#endif
