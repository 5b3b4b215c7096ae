#include "DronePartial.h"

#include <cmath>

DronePartial::DronePartial()
    : oscillator([](float x) { return std::sin(x); }, (size_t)lookupTableSize)
    , modulator([](float x) { return juce::jmap(std::sin(x), -1.0f, 1.0f, 0.0f, 1.0f); },
                (size_t)lookupTableSize)
    , modulationRate(modulator.getFrequency())
    , appliedModulationRate(modulator.getFrequency())
{
}

void DronePartial::prepareToPlay(int samplesPerBlockExpected, double sampleRate)
{
    // The oscillators' ramp buffers get the same 16-sample margin as the partial's own buffer, so a
    // block slightly longer than announced still stays inside them.
    const auto bufferSize = juce::jmax(0, samplesPerBlockExpected) + 16;
    const juce::dsp::ProcessSpec processSpec{sampleRate, (juce::uint32)bufferSize, 1};

    oscillator.prepare(processSpec);
    modulator.prepare(processSpec);

    // Whatever rate was set before preparation applies at once.
    appliedModulationRate = modulationRate.load(std::memory_order_relaxed);
    modulator.setFrequency(appliedModulationRate, true);

    modulatorBuffer.setSize(1, bufferSize);
    modulatorBuffer.clear();
    nyquistFrequency = (float)sampleRate * 0.5f;
}

void DronePartial::applyPendingModulationRate()
{
    const auto target = modulationRate.load(std::memory_order_relaxed);
    if (target != appliedModulationRate)
    {
        appliedModulationRate = target;
        modulator.setFrequency(target);
    }
}

void DronePartial::getNextAudioBlock(const juce::AudioSourceChannelInfo& info)
{
    auto& output = *info.buffer;
    const auto start = info.startSample;
    const auto numSamples = juce::jmin(info.numSamples, modulatorBuffer.getNumSamples());

    for (int ch = 0; ch < output.getNumChannels(); ++ch)
        output.clear(ch, start, info.numSamples);

    applyPendingModulationRate();

    // A partial at or above half the sample rate stays silent rather than alias, and neither
    // oscillator advances.
    if (!(nyquistFrequency > oscillator.getFrequency()) || numSamples <= 0 || output.getNumChannels() == 0)
        return;

    const auto gain = amplitude.load(std::memory_order_relaxed);

    // The modulator (times the amplitude) is rendered into the partial's own buffer from its start.
    auto* mod = modulatorBuffer.getWritePointer(0);
    juce::FloatVectorOperations::clear(mod, numSamples);
    {
        juce::dsp::AudioBlock<float> block(modulatorBuffer.getArrayOfWritePointers(), 1, 0,
                                           (size_t)numSamples);
        modulator.process(juce::dsp::ProcessContextReplacing<float>(block));
    }
    juce::FloatVectorOperations::multiply(mod, gain, numSamples);

    // The sine into channel 0 only, then shaped by the modulator and copied to any further channel.
    {
        juce::dsp::AudioBlock<float> block(output.getArrayOfWritePointers(), 1, (size_t)start,
                                           (size_t)numSamples);
        oscillator.process(juce::dsp::ProcessContextReplacing<float>(block));
    }
    auto* out = output.getWritePointer(0, start);
    juce::FloatVectorOperations::multiply(out, mod, numSamples);

    for (int ch = 1; ch < output.getNumChannels(); ++ch)
        output.copyFrom(ch, start, output, 0, start, numSamples);
}

void DronePartial::setFrequency(float hz)
{
    oscillator.setFrequency(hz, true);
}

void DronePartial::randomize(juce::Random& random)
{
    const auto rate = modulationRange.convertFrom0to1(random.nextFloat());
    setModulationRate(rate);
    setAmplitude(random.nextFloat());
}

void DronePartial::setAmplitude(float newAmplitude)
{
    // Amplitudes come from saved state too: keep them where the partial's peak stays within 0...1.
    if (std::isnan(newAmplitude))
        return;
    amplitude.store(juce::jlimit(0.0f, 1.0f, newAmplitude), std::memory_order_relaxed);
}

void DronePartial::setModulationRate(float hz)
{
    // Rates come from saved state too; an absurd rate would make the modulator's phase wrapping
    // spin, so they are kept within the modulation range.
    if (std::isnan(hz))
        return;
    modulationRate.store(juce::jlimit(modulationRange.start, modulationRange.end, hz),
                         std::memory_order_relaxed);
}
