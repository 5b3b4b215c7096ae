// DroneSynthEngine: the mean of its active partials, the partial count's limits, partials above
// half the sample rate and the level readings.
#include "DroneSynthEngine.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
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
