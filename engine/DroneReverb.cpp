#include "DroneReverb.h"

#include <algorithm>

// The comb and all-pass arithmetic must stay exactly the framework's: this file is compiled without
// floating-point contraction (see engine/CMakeLists.txt), so no multiply-add is fused.

DroneReverb::DroneReverb(juce::AudioSource* inputSource)
    : ProcessingNode(inputSource)
{
    setParameters(juce::Reverb::Parameters());
    setSampleRate(44100.0);
}

void DroneReverb::Line::setSize(int newSize)
{
    if (newSize != size)
    {
        index = 0;
        size = juce::jmax(1, newSize);
        buffer.assign((size_t)size, 0.0f);
    }
    clear();
}

void DroneReverb::setParameters(const juce::Reverb::Parameters& newParameters)
{
    const float wetScaleFactor = 3.0f;
    const float dryScaleFactor = 2.0f;

    const float wet = newParameters.wetLevel * wetScaleFactor;
    dryGain.setTargetValue(newParameters.dryLevel * dryScaleFactor);
    wetGain1.setTargetValue(0.5f * wet * (1.0f + newParameters.width));
    wetGain2.setTargetValue(0.5f * wet * (1.0f - newParameters.width));

    const bool frozen = newParameters.freezeMode >= 0.5f;
    gain = frozen ? 0.0f : 0.015f;
    parameters = newParameters;

    if (frozen)
    {
        damping.setTargetValue(0.0f);
        feedback.setTargetValue(1.0f);
    }
    else
    {
        damping.setTargetValue(parameters.damping * 0.4f);
        feedback.setTargetValue(parameters.roomSize * 0.28f + 0.7f);
    }
}

void DroneReverb::setSampleRate(double sampleRate)
{
    jassert(sampleRate > 0);

    static constexpr short combTunings[] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617}; // at 44.1 kHz
    static constexpr short allPassTunings[] = {556, 441, 341, 225};
    const int stereoSpread = 23;
    const int intSampleRate = (int)sampleRate;

    for (int i = 0; i < numCombs; ++i)
    {
        combs[(size_t)i].setSize((intSampleRate * combTunings[i]) / 44100);
        combs[(size_t)(numCombs + i)].setSize((intSampleRate * (combTunings[i] + stereoSpread)) / 44100);
    }
    for (int i = 0; i < numAllPasses; ++i)
    {
        allPasses[0][(size_t)i].setSize((intSampleRate * allPassTunings[i]) / 44100);
        allPasses[1][(size_t)i].setSize((intSampleRate * (allPassTunings[i] + stereoSpread)) / 44100);
    }
    combLast.fill(0.0f);

    // A chunk may be no longer than the shortest line, so that no line reads what the chunk wrote.
    chunkLength = maxChunk;
    for (const auto& comb : combs)
        chunkLength = juce::jmin(chunkLength, comb.size);
    for (const auto& channel : allPasses)
        for (const auto& allPass : channel)
            chunkLength = juce::jmin(chunkLength, allPass.size);
    chunkLength = juce::jmax(1, chunkLength);

    const double smoothTime = 0.01;
    damping.reset(sampleRate, smoothTime);
    feedback.reset(sampleRate, smoothTime);
    dryGain.reset(sampleRate, smoothTime);
    wetGain1.reset(sampleRate, smoothTime);
    wetGain2.reset(sampleRate, smoothTime);
}

void DroneReverb::reset()
{
    for (auto& comb : combs)
        comb.clear();
    combLast.fill(0.0f);
    for (auto& channel : allPasses)
        for (auto& allPass : channel)
            allPass.clear();
}

void DroneReverb::prepareNode(const juce::dsp::ProcessSpec& processSpec)
{
    setSampleRate(processSpec.sampleRate);
}

void DroneReverb::processNode(const juce::AudioSourceChannelInfo& info)
{
    auto* first = info.buffer->getWritePointer(0, info.startSample);
    if (info.buffer->getNumChannels() > 1)
        processStereo(first, info.buffer->getWritePointer(1, info.startSample), info.numSamples);
    else
        processMono(first, info.numSamples);
}

namespace
{
template <typename SmoothedValue>
void fillSmoothed(SmoothedValue& value, float* destination, int numSamples) noexcept
{
    if (value.isSmoothing())
        for (int i = 0; i < numSamples; ++i)
            destination[i] = value.getNextValue();
    else
        std::fill(destination, destination + numSamples, value.getTargetValue());
}
} // namespace

template <int numActiveLanes> void DroneReverb::renderChunk(int numSamples) noexcept
{
    static_assert(numActiveLanes % 4 == 0, "the lanes are turned in blocks of 4");

    // Each comb's reads for the chunk, straight from its line (or from a copy when the chunk wraps
    // round the line's end), summed into the outputs of its channel along time, comb after comb in the
    // framework's order.
    std::fill(outputs[0], outputs[0] + numSamples, 0.0f);
    std::fill(outputs[1], outputs[1] + numSamples, 0.0f);
    float* rows[numActiveLanes];
    for (size_t lane = 0; lane < (size_t)numActiveLanes; ++lane)
    {
        auto& comb = combs[lane];
        float* const line = comb.buffer.data();
        const int first = juce::jmin(numSamples, comb.size - comb.index);
        if (first == numSamples)
        {
            rows[lane] = line + comb.index;
        }
        else
        {
            rows[lane] = combRows[lane];
            std::copy(line + comb.index, line + comb.index + first, combRows[lane]);
            std::copy(line, line + (numSamples - first), combRows[lane] + first);
        }

        const float* const row = rows[lane];
        float* const sum = outputs[lane < (size_t)numCombs ? 0 : 1];
        for (int i = 0; i < numSamples; ++i)
            sum[i] += row[i];
    }

    dronereverb::gatherLanes(rows, numActiveLanes, &lanes[0][0], (size_t)numSamples);

    // For every sample and comb, the framework's damped comb:
    //   last = comb * (1 - damp) + last * damp;  out = input + last * feedback   (both undenormalised)
    dronereverb::combLanes(numActiveLanes, &lanes[0][0], (size_t)numSamples, dampValues, feedbackValues,
                           input, combLast.data());

    // The writes go back where the reads came from; a wrapped chunk's copy goes back into its line.
    dronereverb::scatterLanes(&lanes[0][0], numActiveLanes, rows, (size_t)numSamples);
    for (size_t lane = 0; lane < (size_t)numActiveLanes; ++lane)
    {
        auto& comb = combs[lane];
        if (rows[lane] == combRows[lane])
        {
            const int first = comb.size - comb.index;
            std::copy(combRows[lane], combRows[lane] + first, comb.buffer.data() + comb.index);
            std::copy(combRows[lane] + first, combRows[lane] + numSamples, comb.buffer.data());
        }
        // A chunk is never longer than a line, so one wrap at most (and no division per block).
        comb.index += numSamples;
        if (comb.index >= comb.size)
            comb.index -= comb.size;
    }
}

namespace
{
// One all-pass over a run of samples that does not wrap and is no longer than its line.
void allPassRun(float* __restrict buffer, float* __restrict samples, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        const float bufferedValue = buffer[i];
        float temp = samples[i] + (bufferedValue * 0.5f);
        JUCE_UNDENORMALISE(temp);
        buffer[i] = temp;
        samples[i] = bufferedValue - samples[i];
    }
}
} // namespace

void DroneReverb::runAllPasses(int channel, float* samples, int numSamples) noexcept
{
    for (auto& allPass : allPasses[(size_t)channel])
    {
        const int first = juce::jmin(numSamples, allPass.size - allPass.index);
        allPassRun(allPass.buffer.data() + allPass.index, samples, first);
        allPassRun(allPass.buffer.data(), samples + first, numSamples - first);
        allPass.index += numSamples;
        if (allPass.index >= allPass.size)
            allPass.index -= allPass.size;
    }
}

void DroneReverb::processStereo(float* const left, float* const right, const int numSamples) noexcept
{
    for (int start = 0; start < numSamples; start += chunkLength)
    {
        const int n = juce::jmin(chunkLength, numSamples - start);
        float* const l = left + start;
        float* const r = right + start;

        for (int i = 0; i < n; ++i)
            input[i] = (l[i] + r[i]) * gain;
        fillSmoothed(damping, dampValues, n);
        fillSmoothed(feedback, feedbackValues, n);

        renderChunk<numLanes>(n);
        runAllPasses(0, outputs[0], n);
        runAllPasses(1, outputs[1], n);

        fillSmoothed(dryGain, dryValues, n);
        fillSmoothed(wetGain1, wet1Values, n);
        fillSmoothed(wetGain2, wet2Values, n);
        for (int i = 0; i < n; ++i)
        {
            const float outL = outputs[0][i], outR = outputs[1][i];
            l[i] = outL * wet1Values[i] + outR * wet2Values[i] + l[i] * dryValues[i];
            r[i] = outR * wet1Values[i] + outL * wet2Values[i] + r[i] * dryValues[i];
        }
    }
}

void DroneReverb::processMono(float* const samples, const int numSamples) noexcept
{
    for (int start = 0; start < numSamples; start += chunkLength)
    {
        const int n = juce::jmin(chunkLength, numSamples - start);
        float* const s = samples + start;

        for (int i = 0; i < n; ++i)
            input[i] = s[i] * gain;
        fillSmoothed(damping, dampValues, n);
        fillSmoothed(feedback, feedbackValues, n);

        renderChunk<numCombs>(n);
        runAllPasses(0, outputs[0], n);

        // The mono path, like the framework's, leaves the second wet gain where it is.
        fillSmoothed(dryGain, dryValues, n);
        fillSmoothed(wetGain1, wet1Values, n);
        for (int i = 0; i < n; ++i)
            s[i] = outputs[0][i] * wet1Values[i] + s[i] * dryValues[i];
    }
}
