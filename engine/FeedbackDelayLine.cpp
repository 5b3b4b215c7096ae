#include "FeedbackDelayLine.h"

#include <cmath>
#include <cstring>
#include <limits>

FeedbackDelayLine::FeedbackDelayLine()
    : dampingCoefficients(new juce::dsp::IIR::Coefficients<float>(1.0f, 0.0f, 1.0f, 0.0f))
    , saturator([](float x) { return std::tanh(x); }, -5.0f, 5.0f, 1024)
{
}

void FeedbackDelayLine::prepare(const juce::dsp::ProcessSpec& processSpec)
{
    sampleRate = (float)processSpec.sampleRate;
    appliedDamping = std::numeric_limits<float>::quiet_NaN(); // the coefficients depend on the rate

    const auto numChannels = (int)processSpec.numChannels;
    const auto length = (int)(sampleRate * maxDelaySeconds);
    if (length != buffer.getNumSamples() || numChannels != buffer.getNumChannels())
        buffer.setSize(numChannels, length);
    delayTimeBuffer.setSize(1, (int)processSpec.maximumBlockSize + 16);

    writePositions.resize((size_t)numChannels);
    dampingStates.assign((size_t)numChannels, 0.0f);

    buffer.clear();
    // A target left from an earlier preparation (or set before the first one) may not fit the
    // new length; the read position must stay inside the line.
    delayTime.setTargetValue(
        juce::jlimit(1.0f, juce::jmax(1.0f, (float)(length - 1)), delayTime.getTargetValue()));
    delayTime.reset((int)std::floor(delayRampSeconds * processSpec.sampleRate));
    delayTimeBuffer.clear();

    std::fill(writePositions.begin(), writePositions.end(), 0);
    std::fill(dampingStates.begin(), dampingStates.end(), 0.0f);
    channelsShared = true;
}

void FeedbackDelayLine::setDelayTimeMilliseconds(float milliseconds)
{
    auto d = milliseconds * 0.001f * sampleRate;
    if (!(d >= 1.0f)) // also catches NaN
        d = 1.0f;
    else
        d = juce::jmin(d, (float)(buffer.getNumSamples() - 1));
    delayTime.setTargetValue(d);
}

void FeedbackDelayLine::setFeedback(float newFeedback)
{
    feedback = newFeedback >= 0.0f ? juce::jmin(newFeedback, 1.0f) : 0.0f;
}

void FeedbackDelayLine::setDampingFrequency(float hertz)
{
    // The value arrives on every block; only a change costs a tangent.
    if (!std::isfinite(hertz) || hertz == appliedDamping)
        return;
    appliedDamping = hertz;

    const auto frequency = juce::jlimit(0.0f, maxDampingProportion * sampleRate, hertz);
    const auto n = std::tan(frequency * juce::MathConstants<float>::pi / sampleRate);
    // The framework's first-order low-pass, written into the shared object: normalising by a0 and
    // storing (b0, b1, a1) reuses the storage the object already holds.
    *dampingCoefficients = std::array<float, 4>{{n, n, n + 1.0f, n - 1.0f}};
}

void FeedbackDelayLine::process(const juce::dsp::AudioBlock<float>& block) noexcept
{
    const auto numChannels = juce::jmin(block.getNumChannels(), (size_t)buffer.getNumChannels());
    const auto capacity = (size_t)delayTimeBuffer.getNumSamples();
    const auto numSamples = block.getNumSamples();
    if (numChannels == 0 || buffer.getNumSamples() < 2 || capacity == 0)
        return;

    if (channelsShared)
    {
        // Every prepared channel must take part with the first one's input, or their states part.
        bool sameInput = numChannels == (size_t)buffer.getNumChannels();
        for (size_t c = 1; c < numChannels && sameInput; ++c)
            sameInput = std::memcmp(block.getChannelPointer(0), block.getChannelPointer(c),
                                    numSamples * sizeof(float)) == 0;
        if (!sameInput)
            stopSharingChannels();
    }

    const auto computed = channelsShared ? (size_t)1 : numChannels;
    for (size_t done = 0; done < numSamples;)
    {
        const auto chunk = juce::jmin(capacity, numSamples - done);
        processChunk(block.getSubBlock(done, chunk), computed);
        done += chunk;
    }

    for (size_t c = computed; c < numChannels; ++c)
        juce::FloatVectorOperations::copy(block.getChannelPointer(c), block.getChannelPointer(0),
                                          (int)numSamples);
}

void FeedbackDelayLine::stopSharingChannels() noexcept
{
    channelsShared = false;

    // The damping filter is first order: its whole state is what it returns for a zero input (taken
    // the way the framework's filter computes it, so even the sign of a zero state is the same).
    const auto dampingState = dampingCoefficients->getRawCoefficients()[0] * 0.0f + dampingStates[0];
    dampingStates[0] = dampingState;

    const auto* line = buffer.getReadPointer(0);
    for (int c = 1; c < buffer.getNumChannels(); ++c)
    {
        juce::FloatVectorOperations::copy(buffer.getWritePointer(c), line, buffer.getNumSamples());
        writePositions[(size_t)c] = writePositions[0];
        dampingStates[(size_t)c] = dampingState;
    }
}

void FeedbackDelayLine::processChunk(const juce::dsp::AudioBlock<float>& block, size_t numChannels) noexcept
{
    const auto numSamples = (int)block.getNumSamples();
    const auto length = buffer.getNumSamples();
    const auto lengthF = (float)length;
    // The damping low-pass, normalised: b0, b1, a1.
    const auto* coefficients = dampingCoefficients->getRawCoefficients();
    const auto b0 = coefficients[0], b1 = coefficients[1], a1 = coefficients[2];

    auto* delays = delayTimeBuffer.getWritePointer(0);
    for (int i = 0; i < numSamples; ++i)
        delays[i] = delayTime.getNextValue();

    for (size_t c = 0; c < numChannels; ++c)
    {
        auto* io = block.getChannelPointer(c);
        auto* line = buffer.getWritePointer((int)c);
        auto damped = dampingStates[c];
        auto w = writePositions[c];

        for (int i = 0; i < numSamples; ++i)
        {
            auto e = (float)w - delays[i];
            while (e < 0.0f)
                e += lengthF;
            while (e >= lengthF)
                e -= lengthF;

            const auto k = (int)e;
            const auto f = e - (float)k;
            const auto k2 = e < lengthF - 1.0f ? k + 1 : 0;
            const auto y = f * line[k2] + (float)(1.0 - (double)f) * line[k];

            // One sample of the first-order low-pass, as juce::dsp::IIR::Filter computes it.
            const auto h = (b0 * y) + damped;
            damped = (b1 * y) - (a1 * h);
            const auto v = h * feedback + io[i];
            line[w] = saturator.processSample(v);
            if (++w == length)
                w = 0;

            io[i] = y;
        }

        writePositions[c] = w;
        juce::dsp::util::snapToZero(damped);
        dampingStates[c] = damped;
    }
}
