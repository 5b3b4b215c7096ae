// Shared by the processor tests: parameter and preparation helpers, exact snapshots of everything a
// state holds, and a fixture with a processor.
#pragma once

#include "DroneSynthEngine.h"
#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <vector>

struct Snapshot
{
    std::vector<float> parameters;
    std::vector<float> amplitudes, rates;

    bool operator==(const Snapshot& other) const
    {
        return parameters == other.parameters && amplitudes == other.amplitudes && rates == other.rates;
    }
};

inline Snapshot snapshotOf(QuorvastineAudioProcessor& p)
{
    Snapshot s;
    for (auto* raw : p.rawParameterValues)
        s.parameters.push_back(raw->load());
    for (auto* engine : p.engines)
        for (int k = 0; k < DroneSynthEngine::maxPartials; ++k)
        {
            s.amplitudes.push_back(engine->getPartial(k).getAmplitude());
            s.rates.push_back(engine->getPartial(k).getModulationRate());
        }
    return s;
}

inline void setParameter(QuorvastineAudioProcessor& p, const juce::String& id, float value)
{
    auto* parameter = p.parameters.getParameter(id);
    parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
}

inline void prepare(QuorvastineAudioProcessor& p, double sampleRate, int blockSize)
{
    p.setPlayConfigDetails(0, 2, sampleRate, blockSize);
    p.prepareToPlay(sampleRate, blockSize);
}

// A 5-limit just intonation scale in Scala's format, with the given description line.
inline juce::String justScaleText(const juce::String& description = "ji")
{
    return description + "\n12\n16/15\n9/8\n6/5\n5/4\n4/3\n45/32\n3/2\n8/5\n5/3\n9/5\n15/8\n2/1\n";
}

// Moves a processor away from its defaults in every parameter kind.
inline void giveASound(QuorvastineAudioProcessor& p)
{
    setParameter(p, "note_0", 57);
    setParameter(p, "note_1", 7);
    setParameter(p, "key_tracking", 1);
    setParameter(p, "scale_root", 11);
    setParameter(p, "filter_cut", 800);
    setParameter(p, "filter_res", 33.3f);
    setParameter(p, "drive", 7.125f);
    setParameter(p, "num_harmonics", 4);
    setParameter(p, "detune_2", -37);
}

inline juce::MemoryBlock chunkOf(QuorvastineAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation(block);
    return block;
}

// A host chunk around any text, as the framework wraps XML.
inline juce::MemoryBlock wrapText(const juce::String& text, int lengthField = -1)
{
    const auto utf8 = text.toStdString();
    juce::MemoryOutputStream out;
    out.writeInt(0x21324356);
    out.writeInt(lengthField >= 0 || lengthField < -1 ? lengthField : (int)utf8.size());
    out.write(utf8.data(), utf8.size());
    out.writeByte(0);
    return out.getMemoryBlock();
}

inline juce::String xmlTextOf(const juce::MemoryBlock& chunk)
{
    return juce::String::fromUTF8(static_cast<const char*>(chunk.getData()) + 8, (int)chunk.getSize() - 9);
}

// Replaces every quoted value that starts like a number.
inline juce::String replaceAllNumbers(juce::String xml, const juce::String& with)
{
    // A stream, since appending to a juce::String measures the whole string every time.
    juce::MemoryOutputStream out;
    auto p = xml.getCharPointer();
    bool inValue = false;
    while (!p.isEmpty())
    {
        const auto c = p.getAndAdvance();
        if (c == '"')
        {
            inValue = !inValue;
            out << '"';
            if (inValue && (juce::CharacterFunctions::isDigit(*p) || *p == '-'))
            {
                while (*p != '"')
                    ++p;
                out << with;
            }
            continue;
        }
        out.writeText(juce::String::charToString(c), false, false, nullptr);
    }
    return out.toUTF8();
}

struct StateFixture : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    QuorvastineAudioProcessor processor;
};

// The frequency of a near-sinusoidal signal in channel 0 from its interpolated upward zero
// crossings after sample `from`.
inline double zeroCrossingFrequency(const juce::AudioBuffer<float>& b, int from, double sampleRate)
{
    const auto* x = b.getReadPointer(0);
    double first = -1.0, last = -1.0;
    int count = 0;
    for (int i = from + 1; i < b.getNumSamples(); ++i)
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            const auto t = (i - 1) + (double)-x[i - 1] / (double)(x[i] - x[i - 1]);
            if (first < 0.0)
                first = t;
            last = t;
            ++count;
        }
    return count > 1 ? (count - 1) * sampleRate / (last - first) : 0.0;
}

// Renders numSamples in host blocks of blockSize; a note-on, if given, arrives with the first block.
inline juce::AudioBuffer<float> render(QuorvastineAudioProcessor& p, int numSamples, int blockSize,
                                       int noteOn = -1)
{
    juce::AudioBuffer<float> out(2, numSamples);
    juce::AudioBuffer<float> block(2, blockSize);
    juce::MidiBuffer midi;
    if (noteOn >= 0)
        midi.addEvent(juce::MidiMessage::noteOn(3, noteOn, (juce::uint8)90), 0);
    for (int done = 0; done < numSamples; done += blockSize)
    {
        const auto n = juce::jmin(blockSize, numSamples - done);
        block.setSize(2, n, false, false, true);
        p.processBlock(block, midi);
        midi.clear();
        for (int c = 0; c < 2; ++c)
            out.copyFrom(c, done, block, c, 0, n);
    }
    return out;
}
