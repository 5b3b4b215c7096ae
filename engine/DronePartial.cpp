#include "DronePartial.h"

#include "DronePartialBank.h"

#include <cmath>

void DronePartial::ModulatorState::advance(int numSamples, double secondsPerSample)
{
    // While gliding, each sample first steps the frequency, then advances the phase by it.
    const auto gliding = std::min(numSamples, remainingSteps);
    if (gliding > 0)
    {
        const auto m = (double)gliding;
        phase += (m * frequency + step * (m * (m + 1.0) * 0.5)) * secondsPerSample;
        remainingSteps -= gliding;
        frequency = remainingSteps == 0 ? target : frequency + m * step;
    }
    phase += (double)(numSamples - gliding) * frequency * secondsPerSample;
    if (phase >= 1.0)
        phase -= (double)(long long)phase;
}

void DronePartial::ModulatorState::glideTo(double newTarget, int steps)
{
    if (newTarget == target)
        return;
    target = newTarget;
    if (steps <= 0)
    {
        frequency = newTarget;
        remainingSteps = 0;
        step = 0.0;
        return;
    }
    remainingSteps = steps;
    step = (target - frequency) / (double)steps;
}

float DronePartial::ModulatorState::value() const
{
    // The modulator starts at its mid value: (1 + sin(2 pi (phase - 1/2))) / 2.
    return 0.5f + 0.5f * dronesine::sinCycles((float)(phase - 0.5));
}

DronePartial::DronePartial()
    : modulationRate(440.0f)
    , appliedModulationRate(440.0f)
{
    updateIncrement();
}

void DronePartial::prepareToPlay(int samplesPerBlockExpected, double newSampleRate)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    secondsPerSample = 1.0 / sampleRate;
    nyquistFrequency = (float)sampleRate * 0.5f;
    glideSteps = (int)std::floor(modulatorGlideSeconds * sampleRate);
    // The interpolation error depends on the time between control points, not on the sample count.
    controlInterval = juce::jlimit(16, 1024, (int)(sampleRate / 375.0) & ~15);
    glideControlInterval = juce::jmax(4, controlInterval / 4);
    prepared = true;

    // Phases restart at 0; whatever rate was set before preparation applies at once.
    phase = 0;
    updateIncrement();
    appliedModulationRate = modulationRate.load(std::memory_order_relaxed);
    segmentStart = {};
    segmentStart.frequency = segmentStart.target = appliedModulationRate;
    segmentStartValue = segmentStart.value();
    beginSegment(controlInterval);

    // The same 16-sample margin over the announced block size as the engine's buffers.
    modulatorBuffer.setSize(1, juce::jmax(0, samplesPerBlockExpected) + 16);
    modulatorBuffer.clear();
}

void DronePartial::beginSegment(int length)
{
    segmentLength = length;
    segmentPosition = 0;
    segmentEnd = segmentStart;
    segmentEnd.advance(length, secondsPerSample);
    segmentEndValue = segmentEnd.value();
    segmentSlope = (segmentEndValue - segmentStartValue) / (float)segmentLength;
}

void DronePartial::startNextSegment()
{
    segmentStart = segmentEnd;
    segmentStartValue = segmentEndValue;
    beginSegment(segmentStart.remainingSteps > 0 ? glideControlInterval : controlInterval);
}

void DronePartial::startModulationGlide(float target)
{
    appliedModulationRate = target;
    if (!prepared)
        return; // preparation applies it at once

    // The glide starts at the current sample: the segment is cut here, and while the frequency
    // glides the control points come closer together.
    finishSegmentIfDone();
    auto now = segmentStart;
    now.advance(segmentPosition, secondsPerSample);
    now.glideTo(target, glideSteps);
    const auto remaining = juce::jmin(segmentLength - segmentPosition, glideControlInterval);
    segmentStart = now;
    segmentStartValue = now.value();
    beginSegment(remaining);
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
    if (!isBelowNyquist() || numSamples <= 0 || output.getNumChannels() == 0)
        return;

    DronePartialBank bank;
    DronePartial* self = this;
    bank.render(&self, 1, output.getWritePointer(0, start), numSamples, nullptr,
                modulatorBuffer.getWritePointer(0));

    for (int ch = 1; ch < output.getNumChannels(); ++ch)
        output.copyFrom(ch, start, output, 0, start, numSamples);
}

void DronePartial::changeFrequency(float hz)
{
    frequency = hz;
    updateIncrement();
}

void DronePartial::updateIncrement()
{
    const auto hz = frequency;
    // Only a sounding frequency needs an increment; anything else is muted before it is used.
    if (!(std::abs(hz) < nyquistFrequency))
    {
        increment = 0;
        return;
    }
    const auto cycles = std::llround((double)hz / sampleRate * 4294967296.0);
    increment = (std::uint32_t)(std::int64_t)cycles;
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
    changes->fetch_add(1, std::memory_order_release);
}

void DronePartial::setModulationRate(float hz)
{
    // Rates come from saved state too: they are kept within the modulation range.
    if (std::isnan(hz))
        return;
    modulationRate.store(juce::jlimit(modulationRange.start, modulationRange.end, hz),
                         std::memory_order_relaxed);
    changes->fetch_add(1, std::memory_order_release);
}
