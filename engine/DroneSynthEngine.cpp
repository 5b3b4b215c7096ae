#include "DroneSynthEngine.h"

#include <cmath>

namespace
{
const juce::String ampPrefix("partial_amp_");
const juce::String ratePrefix("partial_mod_rate_");
} // namespace

bool readFiniteNumber(const juce::var& value, double& result)
{
    if (value.isInt() || value.isInt64() || value.isDouble() || value.isBool())
    {
        result = (double)value;
        return std::isfinite(result);
    }
    if (!value.isString())
        return false;

    const auto text = value.toString().trim();
    // No number this state writes is longer; anything longer is not one of ours.
    if (text.isEmpty() || text.length() > 40)
        return false;

    auto start = text.getCharPointer();
    auto p = start;
    const auto number = juce::CharacterFunctions::readDoubleValue(p);
    if (p == start || !p.findEndOfWhitespace().isEmpty() || !std::isfinite(number))
        return false;

    // readDoubleValue accepts a lone sign or dot; require at least one digit.
    if (!text.containsAnyOf("0123456789"))
        return false;

    result = number;
    return true;
}

DroneSynthEngine::DroneSynthEngine()
{
    for (auto& level : partialLevels)
        level.store(0.0f, std::memory_order_relaxed);
    for (auto& partial : partials)
        partial.randomize(random);
}

void DroneSynthEngine::prepareToPlay(int samplesPerBlockExpected, double sampleRate)
{
    for (auto& partial : partials)
        partial.prepareToPlay(samplesPerBlockExpected, sampleRate);
    for (auto& buffer : partialBuffers)
    {
        buffer.setSize(1, samplesPerBlockExpected + 16);
        buffer.clear();
    }
    for (auto& level : partialLevels)
        level.store(0.0f, std::memory_order_relaxed);
}

void DroneSynthEngine::getNextAudioBlock(const juce::AudioSourceChannelInfo& info)
{
    auto& out = *info.buffer;
    const auto start = info.startSample;
    const auto n = info.numSamples;
    for (int c = 0; c < out.getNumChannels(); ++c)
        out.clear(c, start, n);

    const auto active = juce::jlimit(minPartials, maxPartials, numPartials);
    const auto busGain = 1.0f / (float)active;

    // Each partial renders at the start of its own buffer, which holds one prepared block: the
    // output range may begin anywhere in a longer host buffer.
    for (int i = 0; i < active; ++i)
    {
        auto& buffer = partialBuffers[(size_t)i];
        partials[(size_t)i].getNextAudioBlock({&buffer, 0, n});
        partialLevels[(size_t)i].store(buffer.getMagnitude(0, 0, n), std::memory_order_relaxed);

        const auto* src = buffer.getReadPointer(0);
        for (int c = 0; c < out.getNumChannels(); ++c)
            juce::FloatVectorOperations::add(out.getWritePointer(c, start), src, n);
    }

    for (int c = 0; c < out.getNumChannels(); ++c)
        juce::FloatVectorOperations::multiply(out.getWritePointer(c, start), busGain, n);
}

void DroneSynthEngine::setNote(int midiNote, float detuneCents, const double* noteFrequencies)
{
    const float fundamental =
        noteFrequencies != nullptr
            ? (float)(noteFrequencies[juce::jlimit(0, 127, midiNote)] * std::pow(2.0, detuneCents / 1200.0))
            : std::pow(2.0f, (detuneCents * 0.01f + (float)midiNote - 69.0f) / 12.0f) * 440.0f;
    const auto active = juce::jlimit(minPartials, maxPartials, numPartials);
    for (int i = 0; i < active; ++i)
        partials[(size_t)i].setFrequency(fundamental * (float)(i + 1));
}

void DroneSynthEngine::randomizePartials()
{
    for (auto& partial : partials)
        partial.randomize(random);
}

juce::ValueTree DroneSynthEngine::getModulationState(const juce::Identifier& type) const
{
    juce::ValueTree state(type);
    for (int k = 0; k < maxPartials; ++k)
    {
        const auto& partial = partials[(size_t)k];
        state.setProperty(ampPrefix + juce::String(k), (double)partial.getAmplitude(), nullptr);
        state.setProperty(ratePrefix + juce::String(k), (double)partial.getModulationRate(), nullptr);
    }
    return state;
}

void DroneSynthEngine::setModulationState(const juce::ValueTree& state)
{
    for (int k = 0; k < maxPartials; ++k)
    {
        auto& partial = partials[(size_t)k];

        double amplitude = 0.0;
        if (readFiniteNumber(state.getProperty(ampPrefix + juce::String(k)), amplitude))
            partial.setAmplitude((float)juce::jlimit(0.0, 1.0, amplitude));

        double rate = 0.0;
        if (readFiniteNumber(state.getProperty(ratePrefix + juce::String(k)), rate))
        {
            const auto& range = partial.modulationRange;
            const auto limited = juce::jlimit(range.start, range.end, (float)rate);
            if (limited != partial.getModulationRate())
                partial.setModulationRate(limited);
        }
    }
}
