#pragma once

#include "FactoryBank.h"
#include "Parameters.h"
#include "UndoHistory.h"

#include "ScaleQuantizer.h"
#include "TuningExchange.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cmath>
#include <memory>
#include <vector>

class DroneMaster;
class DroneSynthEngine;
class MixerChannelSource;
class DroneFilter;
class DroneDistortion;
class DelayAudioSource;
class DroneReverb;
class SubOscillator;

class QuorvastineAudioProcessor : public juce::AudioProcessor
{
public:
    QuorvastineAudioProcessor();
    ~QuorvastineAudioProcessor() override;

    const juce::String getName() const override { return "Quorvastine"; }

    void prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    // Hosts list the one program by this name. It stays fixed: the framework never tells a VST3 host
    // that the program list changed, and writes the LV2 preset list once, at build time.
    const juce::String getProgramName(int index) override { return index == 0 ? "Default" : juce::String(); }
    void changeProgramName(int, const juce::String&) override {}

    // The host chunk: the parameter state and every partial's character.
    void getStateInformation(juce::MemoryBlock& destData) override;
    void setStateInformation(const void* data, int sizeInBytes) override;

    // The tree that the host chunk holds: the parameter state, the partials and, when asked for and
    // not 12-TET, the tuning.
    juce::ValueTree createStateTree(bool withTuning);
    // Puts a state of the undo history into effect as a host restore does, with the parameters'
    // normalised values and the preset name (and factory preset) that went with it, so that the next
    // host chunk is the one the tree came from. Message thread.
    void restoreHistoryState(juce::ValueTree tree, const std::vector<float>& normalisedValues,
                             const juce::String& presetName, const juce::String& factoryPreset);

    // Appends "modulations_0".."modulations_2", one child per voice.
    void appendModulationState(juce::ValueTree& tree);
    // Hands each voice its modulation child and removes all modulation children from the tree.
    void extractModulationState(juce::ValueTree& tree);

    // Preset files. loadPreset leaves everything as it was when the file is not a valid preset;
    // savePreset returns false, and keeps the current preset name, when the file could not be written.
    void loadPreset(const juce::File& file);
    bool savePreset(const juce::File& target);
    // Loads a preset of the factory bank (plugin/FactoryBank.h) the same way; it becomes the current
    // preset under its name, and currentFactoryPreset says where it came from. Returns false, and
    // changes nothing, if its data is not a valid preset.
    bool loadFactoryPreset(const quorvastine::FactoryPreset& preset);
    void resetToDefaults();

    // LV2 only: reports every parameter's current value to the host again (after the instance is
    // prepared and after a state is restored). Never called on the audio thread.
    void announceParameterValues();

    // Microtuning (plugin/ProcessorTuning.cpp). Loading and resetting run on the message thread (or the
    // host's state thread); the audio thread takes the new note table at its next block. A failed
    // load returns the reason and leaves the current tuning as it was.
    juce::Result loadTuning(const juce::File& scale, const juce::File& mapping = {});
    // The files a chooser returned: one .scl and at most one .kbm, told apart by extension.
    juce::Result loadTuningFiles(const juce::Array<juce::File>& files);
    void setTuning(const Tuning& tuning);
    void resetTuning();
    Tuning getTuning() const;
    juce::String getTuningName() const;
    // Appends the "TUNING" child when a tuning other than 12-TET is loaded.
    void appendTuningState(juce::ValueTree& tree) const;
    // Takes the "TUNING" child out of the tree and puts it into effect; without one the tuning goes
    // back to 12-TET. A child that does not form a valid tuning leaves the current one.
    void extractTuningState(juce::ValueTree& tree);

    // New random amplitudes and modulation rates for every partial of the three voices, each voice
    // from its own generator. Not a parameter change: the host is not told, the next state holds it.
    void randomizeHarmonics();

    // Copies every parameter value into the graph; called once per block on the audio thread.
    void applyParameters();

    int getTrackedNote() const { return trackedNote.load(std::memory_order_relaxed); }

    juce::StringArray parameterIds;
    juce::AudioProcessorValueTreeState parameters;

    std::unique_ptr<DroneMaster> master;
    std::array<DroneSynthEngine*, 3> engines{};
    SubOscillator* subOscillator = nullptr;
    std::array<MixerChannelSource*, 5> channels{};
    DroneFilter* filter = nullptr;
    DroneDistortion* distortion = nullptr;
    DelayAudioSource* delay = nullptr;
    DroneReverb* reverb = nullptr;

    std::vector<std::atomic<float>*> rawParameterValues;

    // MIDI note number of the last note-on with non-zero velocity.
    std::atomic<int> trackedNote{0};

    juce::File presetsFolder;
    juce::String presetExtension;
    juce::String currentPresetName;
    // "Category/Name" while the current preset is one of the factory bank, else empty. Like the
    // name, it is not part of the state: a host's restore leaves both as they were.
    juce::String currentFactoryPreset;

    ScaleQuantizer scales;

    // Undo and redo of the changes made in the window; lives as long as the processor, so it survives
    // the window, and is not part of the saved state.
    UndoHistory undoHistory{*this};

private:
    static BusesProperties busesForThisFormat();
    void buildGraph();
    // Puts a parsed state tree into effect: the partials first, then the parameters.
    void restoreState(juce::ValueTree tree);
    // Parses preset text with the hardened reader and puts it into effect under the given name;
    // false, with nothing changed, when it is not a valid preset.
    bool loadPresetText(const juce::String& text, const juce::String& name);
    // A parameter's value; one that is not finite reads as its default, so it never reaches the sound.
    float raw(int index) const
    {
        const auto value = rawParameterValues[(size_t)index]->load(std::memory_order_relaxed);
        return std::isfinite(value) ? value : quorvastine::parameterTable[(size_t)index].defaultValue;
    }

    // The loaded tuning (under tuningLock, never taken on the audio thread) and its note tables.
    Tuning tuning;
    juce::CriticalSection tuningLock;
    TuningExchange tuningTables;

    // The block size the graph was prepared for; longer host blocks are rendered in pieces.
    int preparedBlockSize = 0;
    // The sample rate the graph was prepared for: the sub falls silent at and above half of it.
    double preparedSampleRate = 44100.0;
    // What the graph renders into: two channels of the prepared block size.
    juce::AudioBuffer<float> renderBuffer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(QuorvastineAudioProcessor)
};
