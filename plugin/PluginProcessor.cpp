#include "PluginProcessor.h"
#include "PluginEditor.h"

#include "Presets.h"

#include "DelayAudioSource.h"
#include "DroneDistortion.h"
#include "DroneFilter.h"
#include "DroneMaster.h"
#include "DroneReverb.h"
#include "DroneSynthEngine.h"
#include "DualMonoMixer.h"
#include "MixerChannelSource.h"
#include "NoiseSource.h"
#include "SubOscillator.h"

#include <cmath>

using namespace quorvastine;

// The framework's default buses (stereo in and out, both inactive), except that the output is
// active from the start: hosts that respect a bus's default state would otherwise get no sound.
// The LV2 build has no input at all: its wrapper turns every bus on, and LV2 hosts class a plug-in
// with audio inputs as an effect rather than an instrument.
juce::AudioProcessor::BusesProperties QuorvastineAudioProcessor::busesForThisFormat()
{
    BusesProperties buses;
    if (juce::PluginHostType::getPluginLoadedAs() != wrapperType_LV2)
        buses = buses.withInput("Input", juce::AudioChannelSet::stereo(), false);
    return buses.withOutput("Output", juce::AudioChannelSet::stereo(), true);
}

QuorvastineAudioProcessor::QuorvastineAudioProcessor()
    : juce::AudioProcessor(busesForThisFormat())
    , parameters(*this, nullptr, "Quorvastine", createParameterLayout(parameterIds))
{
    trackedNote = 0;
    presetExtension = "qpst";

    for (const auto& id : parameterIds)
        rawParameterValues.push_back(parameters.getRawParameterValue(id));

    buildGraph();

    presetsFolder = getPresetsFolder();
    currentPresetName = "Init";
}

QuorvastineAudioProcessor::~QuorvastineAudioProcessor() = default;

void QuorvastineAudioProcessor::buildGraph()
{
    for (size_t i = 0; i < engines.size(); ++i)
    {
        engines[i] = new DroneSynthEngine();
        channels[i] = new MixerChannelSource(engines[i]);
    }
    subOscillator = new SubOscillator();
    channels[3] = new MixerChannelSource(subOscillator);
    channels[4] = new MixerChannelSource(new NoiseSource());

    for (auto* channel : channels)
        channel->setLevelDecibels(-6.0f);

    auto* mixer = new DualMonoMixer();
    for (auto* channel : channels)
        mixer->addInputSource(channel);

    filter = new DroneFilter(mixer);
    distortion = new DroneDistortion(filter);
    delay = new DelayAudioSource(distortion, 1.1);
    reverb = new DroneReverb(delay);
    master = std::make_unique<DroneMaster>(reverb);
}

void QuorvastineAudioProcessor::prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock)
{
    preparedBlockSize = juce::jmax(1, maximumExpectedSamplesPerBlock);
    preparedSampleRate = sampleRate;
    renderBuffer.setSize(2, preparedBlockSize);
    renderBuffer.clear();
    trackedNote = 0;

    // The first block is the sound the parameters describe, not a glide to it from the values the
    // graph was built with or last played: once the graph knows the rate it takes the parameters,
    // and preparing it again puts every ramp (levels, drive, output level, delay time, filter,
    // reverb) at its target. A state or preset restored before playback therefore starts as it
    // was saved. Changes made while playing glide as they always do.
    master->prepareToPlay(preparedBlockSize, sampleRate);
    applyParameters();
    master->prepareToPlay(preparedBlockSize, sampleRate);
    announceParameterValues();
}

void QuorvastineAudioProcessor::announceParameterValues()
{
    // The LV2 wrapper tells its host a parameter's value only after the parameter has changed, so a
    // host would otherwise never learn the values of a new instance or of a restored state. Each
    // parameter is reported once more with its current value; the wrapper sends them all with the
    // next block. Other formats read the values themselves and see no extra changes.
    if (wrapperType != wrapperType_LV2)
        return;
    for (auto* parameter : getParameters())
        parameter->sendValueChangedMessageToListeners(parameter->getValue());
}

void QuorvastineAudioProcessor::releaseResources()
{
    master->releaseResources();
}

void QuorvastineAudioProcessor::randomizeHarmonics()
{
    for (auto* engine : engines)
        engine->randomizePartials();
}

void QuorvastineAudioProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;

    const auto numSamples = buffer.getNumSamples();
    for (auto channel = getTotalNumInputChannels(); channel < getTotalNumOutputChannels(); ++channel)
        buffer.clear(channel, 0, numSamples);

    // The last note-on with non-zero velocity, on any channel, becomes the tracked note. Events too
    // short for a note-on, or with a note number outside 0..127, are skipped.
    for (const auto event : midi)
    {
        const auto* data = event.data;
        if (event.numBytes >= 3 && (data[0] & 0xf0) == 0x90 && data[2] != 0 && data[1] < 128)
            trackedNote.store(data[1], std::memory_order_relaxed);
    }

    if (preparedBlockSize <= 0 || buffer.getNumChannels() == 0)
    {
        buffer.clear();
        return;
    }

    applyParameters();

    // The graph is stereo: it renders into the first two channels, and any further ones stay silent.
    // A block longer than the prepared size is rendered in pieces, so no buffer is ever overrun. The
    // graph always pulls the same stereo buffer of the prepared size: the framework's mixer resizes
    // its own buffer (and so allocates) whenever the buffer it is handed changes shape.
    const auto graphChannels = juce::jmin(2, buffer.getNumChannels());
    for (int start = 0; start < numSamples; start += preparedBlockSize)
    {
        const auto length = juce::jmin(preparedBlockSize, numSamples - start);
        master->getNextAudioBlock(juce::AudioSourceChannelInfo(&renderBuffer, 0, length));
        for (int channel = 0; channel < graphChannels; ++channel)
            buffer.copyFrom(channel, start, renderBuffer, channel, 0, length);
    }
    for (int channel = graphChannels; channel < buffer.getNumChannels(); ++channel)
        buffer.clear(channel, 0, numSamples);
}

void QuorvastineAudioProcessor::applyParameters()
{
    using P = ParamIndex::Values;
    const auto nearest = [this](int index) { return juce::roundToInt(raw(index)); };

    const auto scaleIndex = nearest(P::scale);
    if (scaleIndex >= 0 && scaleIndex < numScales)
        scales.setSelectedScale(scaleIndex);
    const auto root = nearest(P::scaleRoot);

    const auto harmonics =
        juce::jlimit(DroneSynthEngine::minPartials, DroneSynthEngine::maxPartials, nearest(P::numHarmonics));
    const int offsets[3] = {0, nearest(P::note1), nearest(P::note2)};
    const int detunes[3] = {0, nearest(P::detune1), nearest(P::detune2)};
    const int levels[3] = {P::level0, P::level1, P::level2};

    // A microtuning's note table, or nullptr for 12-TET with A4 = 440 Hz.
    const auto& tuningTable = tuningTables.acquire();
    const double* noteFrequencies = tuningTable.equalTemperament ? nullptr : tuningTable.frequencies.data();

    const auto firstNote =
        raw(P::keyTracking) > 0.5f ? trackedNote.load(std::memory_order_relaxed) : nearest(P::note0);
    const auto q0 = scales.quantize(firstNote, root);

    for (size_t i = 0; i < engines.size(); ++i)
    {
        engines[i]->numPartials = harmonics;
        const auto note = i == 0 ? q0 : scales.quantize(q0 + offsets[i], root);
        engines[i]->setNote(note, (float)detunes[i], noteFrequencies);
        channels[i]->setLevelDecibels(raw(levels[i]));
    }

    channels[3]->setLevelDecibels(raw(P::subLevel));
    const auto subHz = (noteFrequencies != nullptr ? noteFrequencies[juce::jlimit(0, 127, q0)]
                                                   : 440.0 * std::pow(2.0, (q0 - 69) / 12.0)) *
                       0.5;
    // A tuning can put the sub above half the sample rate, where it would fold back to a tone that
    // was never played: there it falls silent, as the partials do.
    subOscillator->setAmplitude(subHz < preparedSampleRate * 0.5 ? 1.0f : 0.0f);
    subOscillator->setFrequency(subHz);

    channels[4]->setLevelDecibels(raw(P::noiseLevel));

    filter->setParameters(nearest(P::filterType), raw(P::filterCut), raw(P::filterRes) * 0.01f);
    distortion->driveDecibels = raw(P::drive);

    DelayAudioSource::Parameters delayParameters;
    delayParameters.time = (float)nearest(P::delayTime);
    delayParameters.feedback = raw(P::delayFeed) * 0.01f;
    delayParameters.damping = raw(P::delayDamp);
    delayParameters.mix = raw(P::delayMix) * 0.01f;
    delay->setParameters(delayParameters);

    juce::Reverb::Parameters reverbParameters;
    reverbParameters.roomSize = raw(P::reverbSize) * 0.01f;
    reverbParameters.damping = raw(P::reverbDamp) * 0.01f;
    reverbParameters.wetLevel = raw(P::reverbMix) * 0.01f;
    reverbParameters.dryLevel = 1.0f - reverbParameters.wetLevel;
    reverbParameters.width = 0.5f;
    reverbParameters.freezeMode = 0.0f;
    reverb->setParameters(reverbParameters);

    master->setOutputDecibels(raw(P::outputLevel));
}

juce::AudioProcessorEditor* QuorvastineAudioProcessor::createEditor()
{
    return new QuorvastineAudioProcessorEditor(*this);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new QuorvastineAudioProcessor();
}
