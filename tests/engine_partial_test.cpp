/*
 * Tests DronePartial, an audio source whose output level follows a modulator buffer scaled by its
 * amplitude, by rendering blocks at 48 kHz into JUCE buffers. Each test sets amplitude, modulation
 * rate and frequency, prepares the partial, renders with the render helper, then checks the
 * samples, the modulator buffer or the values read back through the getters. Together they pin
 * down several behaviours: frequencies at or above half the sample rate are silent and leave the
 * oscillators where they were, and setters clamp values at once. randomize draws the rate and then
 * the amplitude from the given juce::Random, and a rate change glides over 50 ms.
 */
#include "DronePartial.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;

// Clears a fresh buffer and renders one block from sample 0, so every sample checked comes from
// the partial alone.
juce::AudioBuffer<float> render(DronePartial& partial, int numSamples, int numChannels = 1)
{
    juce::AudioBuffer<float> buffer(numChannels, numSamples);
    buffer.clear();
    partial.getNextAudioBlock({&buffer, 0, numSamples});
    return buffer;
}

// Largest absolute sample of one channel over the whole buffer.
float peak(const juce::AudioBuffer<float>& buffer, int channel = 0)
{
    return buffer.getMagnitude(channel, 0, buffer.getNumSamples());
}
} // namespace

// At amplitude 0.8 the modulator starts at its mid value, 0.5 * 0.8 = 0.4, while the audio starts
// at exactly 0; the peak must lie above 0.3 but never above the amplitude.
TEST(DronePartial, StartsAtZeroWithTheModulatorAtItsMidValue)
{
    DronePartial partial;
    partial.setAmplitude(0.8f);
    partial.setModulationRate(0.1f);
    partial.setFrequency(1000.0f);
    partial.prepareToPlay(512, sampleRate);

    const auto out = render(partial, 512, 2);

    EXPECT_NEAR(out.getSample(0, 0), 0.0f, 1.0e-6f);
    EXPECT_NEAR(partial.getModulatorBuffer().getSample(0, 0), 0.5f * 0.8f, 1.0e-5f);
    EXPECT_GT(peak(out), 0.3f);
    EXPECT_LE(peak(out), 0.8f);
    // Both channels must carry bit-identical samples.
    for (int i = 0; i < out.getNumSamples(); ++i)
        ASSERT_EQ(out.getSample(0, i), out.getSample(1, i)) << i;
}

TEST(DronePartial, SoundsOnlyBelowHalfTheSampleRate)
{
    struct Case
    {
        float frequency;
        bool sounds;
    };
    // At 48 kHz half the rate is 24000 Hz: 23999 still sounds, while 24000, anything above it and
    // NaN must give all-zero output. The frequency is set after prepareToPlay, so a change on a
    // prepared partial is covered too.
    for (const auto& c : {Case{23999.0f, true}, Case{24000.0f, false}, Case{30000.0f, false},
                          Case{std::nanf(""), false}, Case{20.0f, true}})
    {
        DronePartial partial;
        partial.setAmplitude(1.0f);
        partial.setModulationRate(0.2f);
        partial.prepareToPlay(512, sampleRate);
        partial.setFrequency(c.frequency);

        const auto out = render(partial, 512);
        if (c.sounds)
            EXPECT_GT(peak(out), 1.0e-3f) << c.frequency;
        else
            EXPECT_EQ(peak(out), 0.0f) << c.frequency;
    }
}

TEST(DronePartial, MutedBlocksDoNotAdvanceTheOscillators)
{
    DronePartial muted, reference;
    for (auto* p : {&muted, &reference})
    {
        p->setAmplitude(0.7f);
        p->setModulationRate(0.15f);
        p->prepareToPlay(256, sampleRate);
    }

    // 25000 Hz is above half the rate, so this block is muted; the muted partial must then match a
    // reference that never rendered, which holds only if the muted block advanced neither
    // oscillator.
    muted.setFrequency(25000.0f);
    render(muted, 256);
    muted.setFrequency(440.0f);
    reference.setFrequency(440.0f);

    const auto a = render(muted, 256);
    const auto b = render(reference, 256);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(a.getSample(0, i), b.getSample(0, i)) << i;
}

TEST(DronePartial, ZeroAmplitudeIsSilent)
{
    DronePartial partial;
    partial.setModulationRate(0.2f);
    partial.setFrequency(220.0f);
    partial.prepareToPlay(512, sampleRate);
    // Zero amplitude set after preparing must give exactly zero from the very first block, in both
    // channels.
    partial.setAmplitude(0.0f);

    for (int block = 0; block < 8; ++block)
        EXPECT_EQ(peak(render(partial, 512, 2)), 0.0f);
}

TEST(DronePartial, RendersBlocksUpToTheMargin)
{
    DronePartial partial, reference;
    for (auto* p : {&partial, &reference})
    {
        p->setAmplitude(1.0f);
        p->setFrequency(1000.0f);
        // The tested partial is prepared for 512 samples yet asked for 528; it must match one
        // prepared for 528, so a block 16 samples longer than prepared renders as usual.
        p->prepareToPlay(p == &partial ? 512 : 512 + 16, sampleRate);
        p->setModulationRate(0.2f); // the modulator glides through the whole block
    }

    const auto out = render(partial, 512 + 16);
    const auto expected = render(reference, 512 + 16);
    for (int i = 0; i < 512 + 16; ++i)
        ASSERT_EQ(out.getSample(0, i), expected.getSample(0, i)) << i;
}

TEST(DronePartial, RandomizingWithAFixedSeedReproducesTheSamePairs)
{
    const auto draw = [](juce::int64 seed)
    {
        std::vector<std::pair<float, float>> pairs;
        juce::Random random(seed);
        for (int i = 0; i < 32; ++i)
        {
            DronePartial partial;
            partial.randomize(random);
            pairs.emplace_back(partial.getModulationRate(), partial.getAmplitude());
        }
        return pairs;
    };

    // The same seed must reproduce all 32 (rate, amplitude) pairs and a different seed must not.
    const auto first = draw(1234);
    EXPECT_EQ(first, draw(1234));
    EXPECT_NE(first, draw(1235));

    // Two draws per partial, the rate first: rate = 0.0001 + 0.1999 u^2, then the amplitude.
    juce::Random random(1234);
    // Replays the generator: for u = 0.5 the rate is 0.0001 + 0.1999 * 0.25 = 0.049975, and the
    // amplitude is the next raw draw, unchanged.
    for (const auto& [rate, amplitude] : first)
    {
        const auto u = random.nextFloat();
        EXPECT_NEAR(rate, 0.0001f + 0.1999f * u * u, 1.0e-6f);
        EXPECT_GE(rate, 0.0001f);
        EXPECT_LE(rate, 0.2f);
        EXPECT_EQ(amplitude, random.nextFloat());
    }
}

TEST(DronePartial, ValuesFromOtherThreadsStayInRange)
{
    DronePartial partial;
    partial.prepareToPlay(512, sampleRate);

    struct Case
    {
        float set, expected;
    };
    // Setters clamp at once, before any block is rendered: the rate to 0.0001...0.2 and, below,
    // the amplitude to 0...1.
    for (const auto& c :
         {Case{0.05f, 0.05f}, Case{1.0e30f, 0.2f}, Case{INFINITY, 0.2f}, Case{-1.0f, 0.0001f}})
    {
        partial.setModulationRate(c.set);
        EXPECT_EQ(partial.getModulationRate(), c.expected) << c.set; // before the audio thread applies it
    }
    // NaN falls to the lower bound, for the rate here and for the amplitude below.
    partial.setModulationRate(std::nanf(""));
    EXPECT_EQ(partial.getModulationRate(), 0.0001f);

    for (const auto& c : {Case{0.25f, 0.25f}, Case{5.0f, 1.0f}, Case{-INFINITY, 0.0f}})
    {
        partial.setAmplitude(c.set);
        EXPECT_EQ(partial.getAmplitude(), c.expected) << c.set;
    }
    partial.setAmplitude(std::nanf(""));
    EXPECT_EQ(partial.getAmplitude(), 0.0f);
}

// The modulator glides linearly to a new rate over 50 ms (2400 samples at 48 kHz). Compared with a
// partial that ran at the new rate from the start, the glide leaves a phase lag that grows until the
// glide ends and then stays constant: 2 pi / fs * (r1 - r0) * sum over the ramp of (1 - (k + 1) / N).
TEST(DronePartial, ModulatorGlidesToANewRateIn50Milliseconds)
{
    // r0 and r1 are the lowest and highest rates the setter accepts.
    constexpr float r0 = 0.0001f, r1 = 0.2f;
    constexpr int glideSamples = 2400, total = 4800;

    DronePartial gliding, direct;
    gliding.setModulationRate(r0);
    direct.setModulationRate(r1);
    for (auto* p : {&gliding, &direct})
    {
        p->setAmplitude(1.0f);
        p->prepareToPlay(total, sampleRate);
        p->setFrequency(1000.0f);
    }
    // Setting a new rate on a prepared partial starts the glide, but the getter already reports
    // the target.
    gliding.setModulationRate(r1);
    EXPECT_EQ(gliding.getModulationRate(), r1);

    render(gliding, total);
    render(direct, total);

    // The modulator reads its table at (phase - pi), so its value is (1 - sin(phase)) / 2.
    const auto phaseAt = [](const DronePartial& p, int i)
    { return -std::asin(2.0 * p.getModulatorBuffer().getSample(0, i) - 1.0); };
    // Positive when the gliding modulator is behind the one that ran at r1 all along.
    const auto lag = [&](int i) { return phaseAt(direct, i) - phaseAt(gliding, i); };
    const auto expectedLag = [&](int n)
    {
        double sum = 0.0;
        for (int k = 0; k < std::min(n, glideSamples); ++k)
            sum += 1.0 - (k + 1.0) / glideSamples;
        return juce::MathConstants<double>::twoPi / sampleRate * (r1 - r0) * sum;
    };

    // At the glide's end the sum is (N - 1) / 2 = 1199.5, so the lag is 2 pi / 48000 * 0.1999 *
    // 1199.5, about 0.0314 rad. The last sample shares that value because the lag stops growing
    // once the glide ends.
    EXPECT_NEAR(lag(glideSamples / 2), expectedLag(glideSamples / 2), 0.02 * expectedLag(glideSamples / 2));
    EXPECT_NEAR(lag(glideSamples), expectedLag(glideSamples), 0.02 * expectedLag(glideSamples));
    EXPECT_NEAR(lag(total - 1), expectedLag(glideSamples), 0.02 * expectedLag(glideSamples));
}

// One thread renders a bank of partials, as a voice does, while another keeps randomizing it and
// reading its values back, as the randomizer and state saving do.
TEST(DronePartial, RandomizingWhileRenderingIsSafe)
{
    constexpr int numPartials = 32, blockSize = 256;
    std::vector<std::unique_ptr<DronePartial>> bank;
    for (int i = 0; i < numPartials; ++i)
    {
        bank.push_back(std::make_unique<DronePartial>());
        bank.back()->prepareToPlay(blockSize, sampleRate);
        bank.back()->setFrequency(110.0f * (float)(i + 1));
    }
    // A fresh partial is silent until it is given an amplitude: give each one before the render
    // starts, so that the bank sounds even if the other thread only starts after the render ends.
    juce::Random first(7);
    for (auto& partial : bank)
        partial->randomize(first);

    std::atomic<bool> rendering{true};
    // The randomizer sweeps the whole bank repeatedly and checks that each value it reads back
    // stays within range while the main thread renders.
    std::thread randomizer(
        [&]
        {
            juce::Random random(42);
            while (rendering.load())
                for (auto& partial : bank)
                {
                    partial->randomize(random);
                    EXPECT_LE(partial->getAmplitude(), 1.0f);
                    EXPECT_LE(partial->getModulationRate(), 0.2f);
                }
        });

    juce::AudioBuffer<float> partialBuffer(1, blockSize), mix(1, blockSize);
    bool finite = true;
    float maxPeak = 0.0f;
    // 400 blocks of 256 samples mixed from 32 partials must stay finite, must sound at all, and
    // must peak no higher than 32, the sum of 32 amplitudes of at most 1.
    for (int block = 0; block < 400; ++block)
    {
        mix.clear();
        for (auto& partial : bank)
        {
            partial->getNextAudioBlock({&partialBuffer, 0, blockSize});
            mix.addFrom(0, 0, partialBuffer, 0, 0, blockSize);
        }
        for (int i = 0; i < blockSize; ++i)
            finite = finite && std::isfinite(mix.getSample(0, i));
        maxPeak = std::max(maxPeak, mix.getMagnitude(0, 0, blockSize));
    }
    // Clearing the flag ends the randomizer's outer loop after its current sweep, so join returns.
    rendering.store(false);
    randomizer.join();

    EXPECT_TRUE(finite);
    EXPECT_GT(maxPeak, 0.0f);
    EXPECT_LE(maxPeak, (float)numPartials);
}
