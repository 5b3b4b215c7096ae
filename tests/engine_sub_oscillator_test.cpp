#include "SubOscillator.h"

#include <hwy/targets.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>
#include <vector>

namespace
{
constexpr double twoPi = juce::MathConstants<double>::twoPi;

// The sub oscillator and the framework's tone generator side by side, given the same calls; every
// block is rendered by both into buffers with a margin on either side and compared byte for byte,
// margins included.
struct SideBySide
{
    juce::ToneGeneratorAudioSource reference;
    SubOscillator sub;

    void prepare(int blockSize, double rate)
    {
        reference.prepareToPlay(blockSize, rate);
        sub.prepareToPlay(blockSize, rate);
    }
    void setFrequency(double hz)
    {
        reference.setFrequency(hz);
        sub.setFrequency(hz);
    }
    void setAmplitude(float amplitude)
    {
        reference.setAmplitude(amplitude);
        sub.setAmplitude(amplitude);
    }

    ::testing::AssertionResult render(int numSamples, int numChannels = 2)
    {
        constexpr int margin = 3;
        juce::AudioBuffer<float> expected(numChannels, numSamples + 2 * margin);
        juce::AudioBuffer<float> actual(numChannels, numSamples + 2 * margin);
        for (auto* buffer : {&expected, &actual})
            for (int channel = 0; channel < numChannels; ++channel)
                juce::FloatVectorOperations::fill(buffer->getWritePointer(channel), 7.0f,
                                                  buffer->getNumSamples());

        reference.getNextAudioBlock(juce::AudioSourceChannelInfo(&expected, margin, numSamples));
        sub.getNextAudioBlock(juce::AudioSourceChannelInfo(&actual, margin, numSamples));

        for (int channel = 0; channel < numChannels; ++channel)
        {
            const auto* e = expected.getReadPointer(channel);
            const auto* a = actual.getReadPointer(channel);
            for (int i = 0; i < expected.getNumSamples(); ++i)
                if (std::memcmp(e + i, a + i, sizeof(float)) != 0)
                    return ::testing::AssertionFailure()
                           << "channel " << channel << ", sample " << i - margin << " of " << numSamples
                           << ": expected " << e[i] << ", got " << a[i];
        }
        return ::testing::AssertionSuccess();
    }

    // Renders numSamples in blocks of blockSize, stopping at the first difference.
    ::testing::AssertionResult renderInBlocks(int numSamples, int blockSize)
    {
        for (int done = 0; done < numSamples; done += blockSize)
        {
            auto result = render(std::min(blockSize, numSamples - done));
            if (!result)
                return result << " (block at " << done << ")";
        }
        return ::testing::AssertionSuccess();
    }
};

// Byte-for-byte comparison of subsine::sinesAsFloats with (float)std::sin over the given phases, in
// runs of varied length so that every tail length is taken. Returns the number of mismatches and
// adds up the phases that went to std::sin.
size_t countMismatches(const std::vector<double>& phases, size_t& fallbacks)
{
    std::vector<float> out(phases.size());
    constexpr size_t runLengths[] = {1, 2, 3, 5, 7, 8, 9, 13, 64, 255, 256, 1000, 4099};
    size_t run = 0;
    for (size_t start = 0; start < phases.size(); ++run)
    {
        const auto length = std::min(runLengths[run % std::size(runLengths)], phases.size() - start);
        fallbacks += subsine::sinesAsFloats(phases.data() + start, out.data() + start, length);
        start += length;
    }

    size_t mismatches = 0;
    for (size_t i = 0; i < phases.size(); ++i)
    {
        const auto expected = (float)std::sin(phases[i]);
        if (std::memcmp(&expected, &out[i], sizeof(float)) != 0 && mismatches++ < 5)
            ADD_FAILURE() << "phase " << phases[i] << " (" << std::hexfloat << phases[i] << std::defaultfloat
                          << "): expected " << expected << ", got " << out[i];
    }
    return mismatches;
}

// Phases of every kind the oscillator (or a broken setting) can produce, and the hard cases for the
// reduction and the rounding guard.
std::vector<double> testPhases(size_t uniformCount)
{
    std::mt19937_64 random(20261213);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<double> phases;

    // Uniform up to 2^31, and a little past the vector range.
    for (size_t i = 0; i < uniformCount; ++i)
        phases.push_back(unit(random) * 2147483648.0);
    for (size_t i = 0; i < uniformCount / 8; ++i)
        phases.push_back(unit(random) * subsine::maxVectorPhase * 1.1);
    // Phases as a slow oscillator sees them.
    for (size_t i = 0; i < uniformCount / 8; ++i)
        phases.push_back(unit(random) * 1000.0);

    // Next to the multiples of pi/2, where the sine or cosine is near zero: the double nearest each
    // multiple, its neighbours, and offsets of every scale.
    for (size_t i = 0; i < uniformCount / 4; ++i)
    {
        const auto multiple = std::floor(unit(random) * (subsine::maxVectorPhase / (twoPi / 4.0) + 4.0));
        const auto nearest = multiple * (twoPi / 4.0);
        const auto scale = std::ldexp(1.0, -(int)(i % 64));
        phases.push_back(nearest + (unit(random) - 0.5) * scale);
        phases.push_back(std::nextafter(nearest, 0.0));
        phases.push_back(std::nextafter(nearest, std::numeric_limits<double>::infinity()));
    }

    // Tiny and subnormal phases, and huge ones.
    for (int exponent = -1074; exponent <= 1023; ++exponent)
        for (int i = 0; i < 40; ++i)
            phases.push_back(std::ldexp(1.0 + unit(random), exponent));

    // Negative phases (a negative frequency runs backwards).
    const auto positives = phases.size();
    for (size_t i = 0; i < positives; i += 7)
        phases.push_back(-phases[i]);

    for (const double special :
         {0.0, -0.0, std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
          std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN(),
          std::numeric_limits<double>::max(), std::numeric_limits<double>::min(),
          std::numeric_limits<double>::denorm_min(), subsine::maxVectorPhase,
          std::nextafter(subsine::maxVectorPhase, 0.0), std::nextafter(subsine::maxVectorPhase, 1e300),
          twoPi / 8.0, twoPi * 3.0 / 8.0, 1.0})
        phases.push_back(special);
    return phases;
}
} // namespace

TEST(SubOscillator, MatchesTheFrameworkToneGeneratorSampleForSample)
{
    constexpr float defaultAmplitude = -1.0f; // leave the amplitude as constructed
    for (const double rate : {44100.0, 48000.0, 96000.0})
        for (const double frequency : {0.0, 0.3, 16.35, 65.40639, 440.0, 4186.0, 0.4999 * rate, 0.5 * rate})
            for (const int blockSize : {1, 32, 100, 512, 3000})
                for (const float amplitude : {defaultAmplitude, 0.0f, 1.0f, 0.5f})
                {
                    SCOPED_TRACE(::testing::Message() << rate << " Hz rate, " << frequency << " Hz, block "
                                                      << blockSize << ", amplitude " << amplitude);
                    SideBySide pair;
                    pair.prepare(512, rate);
                    pair.setFrequency(frequency);
                    if (amplitude != defaultAmplitude)
                        pair.setAmplitude(amplitude);
                    ASSERT_TRUE(pair.renderInBlocks(12000, blockSize));
                }
}

TEST(SubOscillator, UnpreparedItPlaysTheFrameworkDefaults)
{
    SideBySide pair;
    EXPECT_TRUE(pair.renderInBlocks(2000, 300));
}

TEST(SubOscillator, FollowsChangesBetweenBlocksAsTheFrameworkDoes)
{
    // As the processor drives it: a frequency and an amplitude before every block (gliding, jumping,
    // sometimes silent), blocks of every length, now and then a new rate, and buffers of one to three
    // channels, or none (the phase still moves on).
    SideBySide pair;
    juce::Random random(25);
    double frequency = 55.0;
    pair.prepare(512, 48000.0);
    for (int block = 0; block < 3000; ++block)
    {
        SCOPED_TRACE(::testing::Message() << "block " << block << ", " << frequency << " Hz");
        if (random.nextInt(200) == 0)
            pair.prepare(random.nextInt({16, 2048}), random.nextBool() ? 44100.0 : 96000.0);

        frequency = random.nextInt(10) == 0 ? 20.0 + random.nextDouble() * 2000.0 : frequency * 1.0007;
        pair.setFrequency(frequency);
        pair.setAmplitude(random.nextInt(8) == 0 ? 0.0f : (random.nextBool() ? 1.0f : random.nextFloat()));

        const auto numSamples = random.nextInt(4) == 0 ? random.nextInt({1, 2500}) : random.nextInt({1, 64});
        const auto numChannels = random.nextInt(4);
        ASSERT_TRUE(pair.render(numSamples, numChannels));
    }
}

TEST(SubOscillator, HugePhasesStillMatchTheFramework)
{
    // A one-sample block at a frequency far above the rate moves the phase to the given value; the
    // sub then plays a tone from there. The first cases are hours or days of play, the next cross
    // the end of the vector range while playing, the last leave it far behind.
    constexpr double rate = 48000.0;
    for (const double phase :
         {1.0e3, 1.0e6, 1.0e8, 1.0e9, 2147483648.0, subsine::maxVectorPhase - 900.0, 1.0e10, 1.0e15, 1.0e300})
    {
        SCOPED_TRACE(::testing::Message() << "phase " << phase);
        SideBySide pair;
        pair.prepare(512, rate);
        pair.setAmplitude(1.0f);
        pair.setFrequency(phase * rate / twoPi);
        ASSERT_TRUE(pair.render(1));
        pair.setFrequency(4000.0);
        ASSERT_TRUE(pair.renderInBlocks(4096, 512));
    }

    // A frequency far above the rate steps through every magnitude, past the vector range.
    SideBySide pair;
    pair.prepare(512, rate);
    pair.setFrequency(2.0e9);
    EXPECT_TRUE(pair.renderInBlocks(20000, 512));
}

TEST(SubOscillatorSines, EqualStdSinRoundedToFloatForEveryKindOfPhase)
{
    const auto phases = testPhases(4000000);
    size_t fallbacks = 0;
    EXPECT_EQ(countMismatches(phases, fallbacks), 0u);
}

TEST(SubOscillatorSines, EqualStdSinOnEveryInstructionSetAndWithoutDenormals)
{
    const auto phases = testPhases(250000);
    for (const auto target : hwy::SupportedAndGeneratedTargets())
    {
        SCOPED_TRACE(hwy::TargetName(target));
        hwy::SetSupportedTargetsForTest(target);
        size_t fallbacks = 0;
        EXPECT_EQ(countMismatches(phases, fallbacks), 0u);

        // The processor renders with denormals flushed to zero.
        juce::ScopedNoDenormals noDenormals;
        EXPECT_EQ(countMismatches(phases, fallbacks), 0u);

        // The oscillator, in blocks that leave every length of tail.
        SideBySide pair;
        pair.prepare(512, 44100.0);
        pair.setFrequency(97.0);
        for (const int blockSize : {1, 2, 3, 5, 7, 100, 700})
            EXPECT_TRUE(pair.renderInBlocks(3000, blockSize)) << "block " << blockSize;
    }
    hwy::SetSupportedTargetsForTest(0);
}

TEST(SubOscillatorSines, StdSinIsOnlyTheRareExceptionForPlayedPhases)
{
    // Phases as the oscillator reaches them in weeks of play: almost all must come from the vectors,
    // or the oscillator costs what std::sin costs.
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> phase(0.0, 1.0e9);
    std::vector<double> phases(1 << 20);
    for (auto& p : phases)
        p = phase(random);
    std::vector<float> out(phases.size());
    const auto fallbacks = subsine::sinesAsFloats(phases.data(), out.data(), phases.size());
    EXPECT_LT(fallbacks, phases.size() / 1000);
}
