#pragma once

// The partial as it was first written, kept only as a yardstick for the vectorised bank: two
// juce::dsp::Oscillator objects with 1024-point tables (the sine, and the unipolar modulator with its
// 50 ms glide), each partial rendered on its own into its own buffer.

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <cmath>

class ReferencePartial
{
public:
    ReferencePartial()
        : oscillator([](float x) { return std::sin(x); }, (size_t)1024)
        , modulator([](float x) { return juce::jmap(std::sin(x), -1.0f, 1.0f, 0.0f, 1.0f); }, (size_t)1024)
    {
    }

    void prepare(int blockSize, double sampleRate)
    {
        const juce::dsp::ProcessSpec processSpec{sampleRate, (juce::uint32)blockSize + 16, 1};
        oscillator.prepare(processSpec);
        modulator.prepare(processSpec);
        modulator.setFrequency(modulationRate, true);
        modulatorBuffer.setSize(1, blockSize + 16);
        modulatorBuffer.clear();
        nyquistFrequency = (float)sampleRate * 0.5f;
    }

    void setFrequency(float hz) { oscillator.setFrequency(hz, true); }
    void setAmplitude(float a) { amplitude = a; }
    float getModulationRate() const { return modulationRate; }
    void setModulationRate(float hz)
    {
        modulationRate = hz;
        modulator.setFrequency(hz);
    }

    // Renders numSamples samples into channel 0 of output, from its start.
    void render(juce::AudioBuffer<float>& output, int numSamples)
    {
        output.clear(0, 0, numSamples);
        if (!(nyquistFrequency > oscillator.getFrequency()))
            return;

        auto* mod = modulatorBuffer.getWritePointer(0);
        juce::FloatVectorOperations::clear(mod, numSamples);
        {
            juce::dsp::AudioBlock<float> block(modulatorBuffer.getArrayOfWritePointers(), 1, 0,
                                               (size_t)numSamples);
            modulator.process(juce::dsp::ProcessContextReplacing<float>(block));
        }
        juce::FloatVectorOperations::multiply(mod, amplitude, numSamples);
        {
            juce::dsp::AudioBlock<float> block(output.getArrayOfWritePointers(), 1, 0, (size_t)numSamples);
            oscillator.process(juce::dsp::ProcessContextReplacing<float>(block));
        }
        juce::FloatVectorOperations::multiply(output.getWritePointer(0), mod, numSamples);
    }

private:
    juce::dsp::Oscillator<float> oscillator;
    juce::dsp::Oscillator<float> modulator;
    float amplitude = 0.0f;
    float modulationRate = 0.1f;
    float nyquistFrequency = 22050.0f;
    juce::AudioBuffer<float> modulatorBuffer;
};
