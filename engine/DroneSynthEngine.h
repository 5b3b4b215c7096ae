#pragma once

#include "DronePartial.h"
#include "DronePartialBank.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <atomic>
#include <limits>

// One additive voice: a bank of up to 32 sine partials on a harmonic series. Its output is the
// mean of the active partials, the same signal on every channel. The partials that sound render
// together through one DronePartialBank; partials at or above half the sample rate cost nothing.
class DroneSynthEngine : public juce::AudioSource
{
public:
    static constexpr int maxPartials = 32;
    static constexpr int minPartials = 4;

    DroneSynthEngine();
    ~DroneSynthEngine() override = default;

    void prepareToPlay(int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override {}
    void getNextAudioBlock(const juce::AudioSourceChannelInfo& info) override;

    // Sets the fundamental of the active partials at once (no glide). noteFrequencies, when given,
    // holds the frequency of every MIDI note 0..127 (a microtuning); without it the note is
    // equal-tempered with A4 = 440 Hz. The detune applies on top either way.
    void setNote(int midiNote, float detuneCents, const double* noteFrequencies = nullptr);

    // Draws new random amplitudes and modulation rates for all 32 partials. Safe to call from
    // another thread while the engine renders.
    void randomizePartials();

    // The peak magnitude of each partial's output in the last block it rendered.
    const std::array<std::atomic<float>, maxPartials>& getPartialLevels() const { return partialLevels; }

    DronePartial& getPartial(int index) { return partials[(size_t)index]; }
    const DronePartial& getPartial(int index) const { return partials[(size_t)index]; }

    // The amplitude and modulation rate of all 32 partials, as a tree of the given type.
    juce::ValueTree getModulationState(const juce::Identifier& type) const;
    // Takes back what getModulationState wrote. Missing, non-numeric or non-finite values leave that
    // value as it was; amplitudes are limited to 0..1 and rates to the modulation range.
    void setModulationState(const juce::ValueTree& state);

    // The number of partials rendered; written on the audio thread before setNote.
    int numPartials = 16;

private:
    // Binds the partials among the first `active` that sound to the bank.
    void bindSoundingPartials(int active);

    std::array<DronePartial, maxPartials> partials;
    DronePartialBank bank;
    // What the bank was last bound to: the active count, and which of them sound and which not.
    int boundActive = 0, numSounding = 0, numSilent = 0;
    std::array<int, maxPartials> soundingIndex{}, silentIndex{};
    // The fundamental and number of active partials of the last setNote (NaN: none yet).
    float appliedFundamental = std::numeric_limits<float>::quiet_NaN();
    // What the last fundamental was worked out from: a tuning's note frequency or the 12-TET note
    // number, and the detune.
    struct NoteKey
    {
        bool tuned = false;
        double base = std::numeric_limits<double>::quiet_NaN();
        float detuneCents = 0.0f;
    } noteKey;
    float noteFundamental = 0.0f;
    int appliedActive = 0;
    std::array<std::atomic<float>, maxPartials> partialLevels{};
    // Counts every change of a partial's amplitude or modulation rate, from any thread.
    std::atomic<std::uint32_t> partialChanges{0};
    juce::Random random;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DroneSynthEngine)
};

// Reads a state value strictly: a number, or text that is one whole number in the usual notation,
// read as std::from_chars reads it (never through a parser that can overflow). Empty, partly numeric,
// over-long, overflowing or non-finite values give false.
bool readFiniteNumber(const juce::var& value, double& result);
