#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <atomic>

// One sine component of an additive voice: a sine at a harmonic of the voice's fundamental, times a
// fixed random amplitude, times a very slow unipolar sine modulator with its own random rate.
//
// Threads: rendering, prepareToPlay and setFrequency run on the audio thread. setAmplitude,
// setModulationRate and randomize may run on any other thread while the partial renders: they only
// store into atomics, and the audio thread picks the values up at the start of its next block, so the
// modulator's glide state is only ever changed by the audio thread.
class DronePartial : public juce::AudioSource
{
public:
    DronePartial();
    ~DronePartial() override = default;

    void prepareToPlay(int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override {}
    void getNextAudioBlock(const juce::AudioSourceChannelInfo& info) override;

    // Sets the audio oscillator's frequency at once, without a glide. Audio thread.
    void setFrequency(float hz);
    float getFrequency() const { return oscillator.getFrequency(); }

    // Draws a new modulation rate, then a new amplitude, from the given generator.
    void randomize(juce::Random& random);

    // The amplitude as stored; it applies from the next block, without smoothing. Kept in 0...1; a value
    // that is not a number is ignored.
    float getAmplitude() const { return amplitude.load(std::memory_order_relaxed); }
    void setAmplitude(float newAmplitude);

    // The modulator's target frequency in Hz: the value last set, also before the audio thread has
    // picked it up. The modulator glides to it over 50 ms once prepared; a rate set before preparation
    // applies at once. Kept within the modulation range; a value that is not a number is ignored.
    float getModulationRate() const { return modulationRate.load(std::memory_order_relaxed); }
    void setModulationRate(float hz);

    // Read-only views for tests and diagnostics (audio thread or while not rendering).
    const juce::AudioBuffer<float>& getModulatorBuffer() const { return modulatorBuffer; }
    float getNyquistFrequency() const { return nyquistFrequency; }

    static constexpr int lookupTableSize = 1024;
    static constexpr double modulatorGlideSeconds = 0.05;

    // The range of modulation rates in Hz: 0.0001...0.2 Hz, skewed towards slow rates.
    const juce::NormalisableRange<float> modulationRange{0.0001f, 0.2f, 0.0001f, 0.5f};

private:
    void applyPendingModulationRate();

    juce::dsp::Oscillator<float> oscillator;
    juce::dsp::Oscillator<float> modulator;
    std::atomic<float> amplitude{0.0f};
    std::atomic<float> modulationRate;
    float appliedModulationRate; // the target the modulator was last given; audio thread only
    float nyquistFrequency = 22050.0f;
    juce::AudioBuffer<float> modulatorBuffer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DronePartial)
};
