#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <cstdint>

// One sine component of an additive voice: a sine at a harmonic of the voice's fundamental, times a
// fixed random amplitude, times a very slow unipolar sine modulator with its own random rate.
//
// The partial keeps its oscillator state here; the rendering itself is done by DronePartialBank,
// which renders many partials at once (a voice renders all its partials through one bank). Rendering
// one partial on its own gives exactly the samples it contributes inside a bank.
//
// The sine's phase is a 32-bit fixed-point fraction of a cycle, so it advances without rounding
// drift and wraps by itself. The modulator (at most 0.2 Hz) is evaluated exactly at control points
// about 2.7 ms apart (a quarter of that while its frequency glides) and interpolated linearly in
// between: the difference from evaluating it on every sample stays below -115 dB at every rate.
//
// Threads: rendering, prepareToPlay and setFrequency run on the audio thread. setAmplitude,
// setModulationRate and randomize may run on any other thread while the partial renders: they only
// store into atomics, and the audio thread picks the values up at the start of its next block, so the
// modulator's glide state is only ever changed by the audio thread.
class alignas(64) DronePartial : public juce::AudioSource
{
public:
    DronePartial();
    ~DronePartial() override = default;

    void prepareToPlay(int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override {}
    void getNextAudioBlock(const juce::AudioSourceChannelInfo& info) override;

    // Sets the sine's frequency at once, without a glide. Audio thread.
    // The voice sets every active partial's frequency on every block: an unchanged frequency keeps
    // the increment it has (preparation recomputes it for a new sample rate).
    void setFrequency(float hz)
    {
        if (hz != frequency)
            changeFrequency(hz);
    }
    float getFrequency() const { return frequency; }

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

    // Read-only views for tests and diagnostics (audio thread or while not rendering). The modulator
    // buffer holds amplitude x modulator for the last block this partial rendered on its own.
    const juce::AudioBuffer<float>& getModulatorBuffer() const { return modulatorBuffer; }
    float getNyquistFrequency() const { return nyquistFrequency; }

    // Every setAmplitude and setModulationRate increments this counter after storing its value, so
    // whoever renders a group of partials sees with one look whether any of them changed. A partial
    // counts on its own counter unless given a shared one (before any other thread uses it).
    void shareChangeCounter(std::atomic<std::uint32_t>& counter) { changes = &counter; }
    std::uint32_t getChangeCount() const { return changes->load(std::memory_order_acquire); }

    // Whether the partial sounds in the next block: below half the sample rate (and a number).
    bool isBelowNyquist() const { return nyquistFrequency > frequency; }

    // Takes up a new modulation rate set from another thread: the glide starts here. Audio thread, at
    // the start of a block; rendering calls it itself.
    void applyPendingModulationRate()
    {
        const auto target = modulationRate.load(std::memory_order_relaxed);
        if (target != appliedModulationRate)
            startModulationGlide(target);
    }

    static constexpr double modulatorGlideSeconds = 0.05;
    // Samples between the modulator's control points at the prepared rate, steady and while gliding.
    int getControlInterval() const { return controlInterval; }
    int getGlideControlInterval() const { return glideControlInterval; }

private:
    friend class DronePartialBank;

    // The modulator's phase (in cycles) and its frequency glide, as a linear ramp that moves once per
    // sample before the sample's phase increment is taken.
    struct ModulatorState
    {
        double phase = 0.0;
        double frequency = 440.0;
        double target = 440.0;
        double step = 0.0;
        int remainingSteps = 0;

        void advance(int numSamples, double secondsPerSample);
        void glideTo(double newTarget, int glideSteps);
        // amplitude-free value of the unipolar modulator, 0...1
        float value() const;
    };

    // Takes up a new modulation rate target (see applyPendingModulationRate).
    void startModulationGlide(float target);
    void changeFrequency(float hz);
    // The phase increment for the frequency at the prepared sample rate.
    void updateIncrement();
    // Starts the control segment that begins at segmentStart and ends at the next control point.
    void beginSegment(int length);
    // Moves on to the next segment once the current one has been rendered to its end.
    void finishSegmentIfDone()
    {
        if (segmentPosition >= segmentLength)
            startNextSegment();
    }
    void startNextSegment();

    // What a voice looks at on every block comes first, within one cache line: a voice goes through
    // all its partials per block, and at small block sizes the lines it touches are what it costs.
    std::atomic<float> amplitude{0.0f};
    std::atomic<float> modulationRate;
    float appliedModulationRate; // the target the modulator was last given; audio thread only

    float frequency = 440.0f;
    float nyquistFrequency = 22050.0f;
    std::uint32_t phase = 0;     // fraction of a cycle, 2^32 per cycle
    std::uint32_t increment = 0; // per sample

    // The current control segment: the modulator's values at both ends, its change per sample
    // ((segmentEndValue - segmentStartValue) / segmentLength), its length and how far into it rendering
    // has come; then the modulator's state at both ends.
    float segmentStartValue = 0.5f, segmentEndValue = 0.5f;
    float segmentSlope = 0.0f;
    int segmentLength = 64, segmentPosition = 0;
    ModulatorState segmentStart, segmentEnd;

    double sampleRate = 44100.0;
    double secondsPerSample = 1.0 / 44100.0; // 1 / sampleRate, worked out once
    int glideSteps = 0;
    int controlInterval = 64, glideControlInterval = 16;
    bool prepared = false;

    juce::AudioBuffer<float> modulatorBuffer;
    std::atomic<std::uint32_t> ownChanges{0};
    std::atomic<std::uint32_t>* changes = &ownChanges;

public:
    // The range of modulation rates in Hz: 0.0001...0.2 Hz, skewed towards slow rates.
    const juce::NormalisableRange<float> modulationRange{0.0001f, 0.2f, 0.0001f, 0.5f};

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DronePartial)
};
