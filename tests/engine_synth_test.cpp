// DroneSynthEngine: the mean of its active partials, the partial count's limits, partials above
// half the sample rate and the level readings.
#include "DroneSynthEngine.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int numBlocks = 3;

float fundamentalOf(int midiNote)
{
    return std::pow(2.0f, ((float)midiNote - 69.0f) / 12.0f) * 440.0f;
}

// Every partial at full amplitude and the slowest modulation, so each one is plainly audible.
void giveFullPartials(DroneSynthEngine& engine)
{
    for (int k = 0; k < DroneSynthEngine::maxPartials; ++k)
    {
        engine.getPartial(k).setAmplitude(1.0f);
        engine.getPartial(k).setModulationRate(0.0001f);
    }
}

struct Rendered
{
    juce::AudioBuffer<float> engine{2, blockSize* numBlocks};
    juce::AudioBuffer<float> expected{1, blockSize* numBlocks};
};

// Renders an engine playing midiNote with numPartials, and beside it the mean of `divisor` free-standing
// partials set up the same way, of which only harmonics 1..numSounding are summed.
Rendered renderAgainstReference(int numPartials, int midiNote, int numSounding, int divisor)
{
    DroneSynthEngine engine;
    giveFullPartials(engine);
    engine.prepareToPlay(blockSize, sampleRate);
    engine.numPartials = numPartials;
    engine.setNote(midiNote, 0.0f);

    std::vector<std::unique_ptr<DronePartial>> reference;
    for (int k = 0; k < numSounding; ++k)
    {
        auto partial = std::make_unique<DronePartial>();
        partial->setAmplitude(1.0f);
        partial->setModulationRate(0.0001f);
        partial->prepareToPlay(blockSize, sampleRate);
        partial->setFrequency(fundamentalOf(midiNote) * (float)(k + 1));
        reference.push_back(std::move(partial));
    }

    Rendered r;
    r.expected.clear();
    juce::AudioBuffer<float> one(1, blockSize + 16);
    for (int b = 0; b < numBlocks; ++b)
    {
        engine.getNextAudioBlock({&r.engine, b * blockSize, blockSize});
        for (auto& partial : reference)
        {
            partial->getNextAudioBlock({&one, 0, blockSize});
            r.expected.addFrom(0, b * blockSize, one, 0, 0, blockSize);
        }
    }
    r.expected.applyGain(1.0f / (float)divisor);
    return r;
}
} // namespace

TEST(DroneSynthEngine, PlaysTheMeanOfItsPartialsWithinFourToThirtyTwo)
{
    struct Case
    {
        int numPartials, rendered;
    };
    for (const auto& c :
         {Case{4, 4}, Case{16, 16}, Case{32, 32}, Case{2, 4}, Case{-5, 4}, Case{33, 32}, Case{1000, 32}})
    {
        SCOPED_TRACE(c.numPartials);
        // Note 36 (65.4 Hz): all 32 harmonics lie well below half the sample rate.
        const auto r = renderAgainstReference(c.numPartials, 36, c.rendered, c.rendered);
        EXPECT_GT(r.expected.getMagnitude(0, 0, r.expected.getNumSamples()), 0.05f);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < r.engine.getNumSamples(); ++i)
                ASSERT_NEAR(r.engine.getSample(ch, i), r.expected.getSample(0, i), 1.0e-6f)
                    << "channel " << ch << " sample " << i;
    }
}

TEST(DroneSynthEngine, PartialsAtOrAboveHalfTheSampleRateAreSilentButStillCount)
{
    // Note 84 (1046.5 Hz): harmonic 22 lies at 23.02 kHz, harmonic 23 at 24.07 kHz, above 24 kHz.
    const auto r = renderAgainstReference(32, 84, 22, 32);
    for (int i = 0; i < r.engine.getNumSamples(); ++i)
        ASSERT_NEAR(r.engine.getSample(0, i), r.expected.getSample(0, i), 1.0e-6f) << i;

    // The levels: silent partials report 0, whatever their index.
    DroneSynthEngine engine;
    giveFullPartials(engine);
    engine.prepareToPlay(blockSize, sampleRate);
    engine.numPartials = 32;
    engine.setNote(84, 0.0f);
    juce::AudioBuffer<float> out(1, blockSize);
    engine.getNextAudioBlock({&out, 0, blockSize});

    const auto& levels = engine.getPartialLevels();
    for (int k = 0; k < 32; ++k)
    {
        const bool audible = engine.getPartial(k).getFrequency() < (float)sampleRate * 0.5f;
        EXPECT_EQ(audible, k < 22) << "partial " << k;
        if (audible)
            EXPECT_GT(levels[(size_t)k].load(), 0.1f) << "partial " << k;
        else
            EXPECT_EQ(levels[(size_t)k].load(), 0.0f) << "partial " << k;
    }
}

TEST(DroneSynthEngine, LevelsAreTheLastPeaksAndZeroAfterPreparation)
{
    DroneSynthEngine engine;
    giveFullPartials(engine);
    const auto& levels = engine.getPartialLevels();
    for (const auto& level : levels)
        EXPECT_EQ(level.load(), 0.0f);

    engine.prepareToPlay(blockSize, sampleRate);
    engine.numPartials = 32;
    engine.setNote(36, 0.0f);
    juce::AudioBuffer<float> out(2, blockSize);
    engine.getNextAudioBlock({&out, 0, blockSize});
    for (const auto& level : levels)
    {
        // A full-amplitude partial with its modulator near the middle peaks at about one half.
        EXPECT_GT(level.load(), 0.4f);
        EXPECT_LE(level.load(), 0.51f);
    }

    // Partials that become inactive keep their last level.
    std::array<float, DroneSynthEngine::maxPartials> before{};
    for (size_t k = 0; k < before.size(); ++k)
        before[k] = levels[k].load();
    engine.numPartials = 4;
    engine.getNextAudioBlock({&out, 0, blockSize});
    for (size_t k = 4; k < before.size(); ++k)
        EXPECT_EQ(levels[k].load(), before[k]) << k;

    engine.prepareToPlay(256, 96000.0);
    for (const auto& level : levels)
        EXPECT_EQ(level.load(), 0.0f);
}

namespace
{
// One partial computed sample by sample in double precision: the sine read half a cycle back, the
// amplitude, and the unipolar modulator whose frequency glides linearly over 50 ms to a new rate.
struct ExactPartial
{
    double frequency = 0.0, amplitude = 0.0, rate = 0.0, sampleRate = 48000.0;
    double phase = 0.0, modulatorPhase = 0.0, rateStep = 0.0, rateTarget = 0.0;
    int glideRemaining = 0;

    void glideTo(double newRate)
    {
        if (newRate == rateTarget)
            return;
        rateTarget = newRate;
        glideRemaining = (int)std::floor(0.05 * sampleRate);
        rateStep = (rateTarget - rate) / glideRemaining;
    }

    double next()
    {
        constexpr double twoPi = juce::MathConstants<double>::twoPi;
        const auto sine = std::sin(twoPi * (phase - 0.5));
        const auto modulator = 0.5 * (1.0 + std::sin(twoPi * (modulatorPhase - 0.5)));
        phase = std::fmod(phase + frequency / sampleRate, 1.0);
        if (glideRemaining > 0)
            rate = --glideRemaining > 0 ? rate + rateStep : rateTarget;
        modulatorPhase = std::fmod(modulatorPhase + rate / sampleRate, 1.0);
        return amplitude * sine * modulator;
    }
};
} // namespace

// The voice against partials computed exactly: every sample of the mean, and every partial's peak
// level in every block, at rates from 22.05 to 192 kHz and block sizes from 7 samples up, while all
// modulation rates glide to new values in the middle of the run. The bound is well inside 1e-5 of full
// scale (-100 dB); a pitch error of 0.001 cent in any partial, or a glide of the wrong length, would
// exceed it by far.
TEST(DroneSynthEngine, MatchesExactPartialsInPitchLevelAndGlide)
{
    struct Case
    {
        double rate;
        int blockSize, midiNote, numPartials;
        float detune;
    };
    for (const auto& c : {Case{48000.0, 512, 45, 32, 0.0f}, Case{22050.0, 7, 60, 16, 33.0f},
                          Case{44100.0, 441, 24, 32, -17.0f}, Case{96000.0, 64, 84, 32, 0.0f},
                          Case{192000.0, 4096, 0, 4, 12.0f}})
    {
        SCOPED_TRACE(c.rate);
        DroneSynthEngine engine;
        engine.numPartials = c.numPartials;
        juce::Random random(7);
        std::vector<ExactPartial> exact((size_t)c.numPartials);
        for (int k = 0; k < c.numPartials; ++k)
        {
            auto& partial = engine.getPartial(k);
            partial.setAmplitude(0.2f + 0.8f * random.nextFloat());
            partial.setModulationRate(0.2f * random.nextFloat()); // before preparation: applies at once
            exact[(size_t)k].amplitude = partial.getAmplitude();
            exact[(size_t)k].rate = exact[(size_t)k].rateTarget = partial.getModulationRate();
            exact[(size_t)k].sampleRate = c.rate;
        }
        engine.prepareToPlay(c.blockSize, c.rate);
        engine.setNote(c.midiNote, c.detune);
        for (int k = 0; k < c.numPartials; ++k)
            exact[(size_t)k].frequency = engine.getPartial(k).getFrequency();

        const int total = 8000, glideAt = (total / 3 / c.blockSize) * c.blockSize;
        juce::AudioBuffer<float> out(1, c.blockSize);
        std::vector<float> peaks((size_t)c.numPartials);
        double maxError = 0.0, maxLevelError = 0.0;
        for (int done = 0; done < total; done += c.blockSize)
        {
            if (done == glideAt)
                for (int k = 0; k < c.numPartials; ++k)
                {
                    const auto newRate = 0.2f * random.nextFloat();
                    engine.getPartial(k).setModulationRate(newRate);
                    exact[(size_t)k].glideTo(engine.getPartial(k).getModulationRate());
                }

            engine.getNextAudioBlock({&out, 0, c.blockSize});
            std::fill(peaks.begin(), peaks.end(), 0.0f);
            for (int i = 0; i < c.blockSize; ++i)
            {
                double sum = 0.0;
                for (size_t k = 0; k < exact.size(); ++k)
                {
                    const auto value = exact[k].frequency < c.rate * 0.5 ? exact[k].next() : 0.0;
                    peaks[k] = std::max(peaks[k], (float)std::abs(value));
                    sum += value;
                }
                maxError = std::max(maxError, std::abs(out.getSample(0, i) - sum / c.numPartials));
            }
            for (size_t k = 0; k < exact.size(); ++k)
                maxLevelError =
                    std::max(maxLevelError, (double)std::abs(engine.getPartialLevels()[k].load() - peaks[k]));
        }
        EXPECT_LT(maxError, 4.0e-6);
        EXPECT_LT(maxLevelError, 4.0e-6);
    }
}

// The voice keeps its sounding partials bound to its bank between blocks. Beside it, a twin voice's
// partials render through a fresh bank every block, taking up new rates and amplitudes first, as a
// bank that keeps nothing between blocks does. Between blocks of changing sizes the amplitudes, the
// modulation rates, the note (also above half the sample rate for the upper partials) and the partial
// count change, and both voices are prepared again once: every sample and level must be the same,
// bit for bit.
TEST(DroneSynthEngine, BoundPartialsMatchAFreshBankEveryBlock)
{
    DroneSynthEngine voice, twin;
    twin.setModulationState(voice.getModulationState("P"));
    const int blockSizes[] = {1, 7, 32, 100, 128, 333, 512};
    constexpr int maxBlock = 512;
    for (auto* v : {&voice, &twin})
        v->prepareToPlay(maxBlock, sampleRate);

    juce::AudioBuffer<float> out(2, maxBlock), expected(1, maxBlock);
    juce::Random random(7);
    int note = 45, numPartials = 32;
    for (int b = 0; b < 240; ++b)
    {
        const auto n = blockSizes[b % 7];
        // Changes as a host, the randomiser and another thread make them.
        if (b % 5 == 1)
            for (auto* v : {&voice, &twin})
                v->getPartial(b % 32).setAmplitude((float)(b % 11) / 10.0f);
        if (b % 9 == 2)
            for (auto* v : {&voice, &twin})
                v->getPartial((b * 7) % 32).setModulationRate(0.01f + (float)(b % 13) * 0.015f);
        if (b % 23 == 3)
            note = b % 46 == 3 ? 45 : 110; // 110: the partials from the fourth up pass half the rate
        if (b % 31 == 4)
            numPartials = 4 + (b * 5) % 29;
        if (b == 150)
            for (auto* v : {&voice, &twin})
                v->prepareToPlay(maxBlock, sampleRate);
        for (auto* v : {&voice, &twin})
        {
            v->numPartials = numPartials;
            v->setNote(note, 3.0f);
        }

        voice.getNextAudioBlock({&out, 0, n});

        expected.clear();
        std::array<DronePartial*, DroneSynthEngine::maxPartials> sounding;
        std::array<int, DroneSynthEngine::maxPartials> index;
        int count = 0;
        for (int k = 0; k < numPartials; ++k)
        {
            auto& partial = twin.getPartial(k);
            partial.applyPendingModulationRate();
            if (partial.isBelowNyquist())
            {
                sounding[(size_t)count] = &partial;
                index[(size_t)count++] = k;
            }
        }
        std::array<float, DroneSynthEngine::maxPartials> peaks{};
        DronePartialBank bank;
        bank.render(sounding.data(), count, expected.getWritePointer(0), n, peaks.data());
        juce::FloatVectorOperations::multiply(expected.getWritePointer(0), 1.0f / (float)numPartials, n);

        ASSERT_EQ(std::memcmp(out.getReadPointer(0), expected.getReadPointer(0), (size_t)n * sizeof(float)),
                  0)
            << "block " << b << " of " << n << " samples";
        ASSERT_EQ(std::memcmp(out.getReadPointer(1), expected.getReadPointer(0), (size_t)n * sizeof(float)),
                  0);
        for (int k = 0; k < count; ++k)
            ASSERT_EQ(voice.getPartialLevels()[(size_t)index[(size_t)k]].load(), peaks[(size_t)k])
                << "block " << b;
    }
}
