#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstddef>

// Sines of double phases rounded to float, each exactly (float)std::sin(phase): a vector polynomial
// whose result is kept only where its error bound cannot change the rounding to float; every other
// phase (beyond the reduction's range, too close to a zero of the sine, not finite, or within the
// bound of a rounding boundary) is handed to std::sin. Returns how many phases went to std::sin.
// Vector instructions chosen at run time.
namespace subsine
{
size_t sinesAsFloats(const double* phases, float* out, size_t count);
// The same for count phases that start at phase and advance by step, one sample after another
// (phase += step, in double, as the oscillator's phase moves); phase is left at the next one. The
// phases are also written to `phases` (count doubles of scratch).
size_t sinesOfSteps(double& phase, double step, double* phases, float* out, size_t count);

// Phases up to this magnitude are reduced on vectors.
constexpr double maxVectorPhase = 4294967296.0;
} // namespace subsine

// The sub oscillator: a sine of one frequency, written to every channel. Its output is sample for
// sample that of juce::ToneGeneratorAudioSource, with the same settings and defaults (1000 Hz, amplitude
// 0.5, 44.1 kHz until prepared): the phase advances by the same double step in the same order, and each
// sine is the same float, only computed on vectors where that is provably exact.
//
// A new frequency takes effect at the next block, with the phase kept. Nothing here allocates; all
// calls come from the audio thread (or before rendering starts).
class SubOscillator : public juce::AudioSource
{
public:
    SubOscillator() = default;

    void setAmplitude(float newAmplitude) { amplitude = newAmplitude; }
    void setFrequency(double newFrequencyHz)
    {
        frequency = newFrequencyHz;
        phasePerSample = 0.0;
    }

    // Starts the phase at zero.
    void prepareToPlay(int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override {}
    void getNextAudioBlock(const juce::AudioSourceChannelInfo& info) override;

private:
    // Blocks are rendered in chunks of at most this many samples.
    static constexpr int chunkSize = 256;

    double frequency = 1000.0, sampleRate = 44100.0;
    double currentPhase = 0.0, phasePerSample = 0.0;
    float amplitude = 0.5f;

    std::array<double, chunkSize> phases{};
    std::array<float, chunkSize> sines{};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SubOscillator)
};
