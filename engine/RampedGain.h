#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <limits>

// A gain stage with a linear ramp: juce::dsp::Gain<float>, with the same ramp (the framework's linear
// SmoothedValue, step for step, so every gain value is the same float), made cheaper to run while it
// ramps. The framework's loop keeps the running value in the smoother object and writes it back on
// every sample; here it stays in a register through the block, which is what a block of automation
// costs on every gain stage.
class RampedGain
{
public:
    void setGainLinear(float newGain) noexcept
    {
        lastDecibels = std::numeric_limits<float>::quiet_NaN();
        setTarget(newGain);
    }
    // At or below -100 dB the gain is 0, otherwise 10^(dB / 20). Levels arrive on every block and most
    // blocks bring the one set last: that one costs no power of ten.
    void setGainDecibels(float decibels) noexcept
    {
        if (decibels == lastDecibels)
            return;
        setTarget(juce::Decibels::decibelsToGain(decibels));
        lastDecibels = decibels;
    }
    // The gain's target, linear.
    float getGainLinear() const noexcept { return target; }

    void setRampDurationSeconds(double seconds) noexcept
    {
        if (rampDurationSeconds != seconds)
        {
            rampDurationSeconds = seconds;
            reset();
        }
    }
    double getRampDurationSeconds() const noexcept { return rampDurationSeconds; }
    bool isSmoothing() const noexcept { return countdown > 0; }

    void prepare(const juce::dsp::ProcessSpec& processSpec) noexcept
    {
        sampleRate = processSpec.sampleRate;
        reset();
    }

    // Ends any ramp at the target; a new target then ramps over the ramp duration at the prepared rate.
    void reset() noexcept
    {
        if (sampleRate > 0)
        {
            stepsToTarget = (int)std::floor(rampDurationSeconds * sampleRate);
            current = target;
            countdown = 0;
        }
    }

    // The gain's next numValues values, advancing the ramp.
    void fill(float* values, size_t numValues) noexcept
    {
        size_t i = 0;
        if (countdown > 0)
        {
            auto value = current;
            const auto steps = std::min(numValues, (size_t)(countdown - 1));
            for (; i < steps; ++i)
            {
                value += step;
                values[i] = value;
            }
            current = value;
            countdown -= (int)steps;
            if (i < numValues) // the last step lands on the target itself
            {
                countdown = 0;
                current = target;
                values[i++] = target;
            }
        }
        std::fill(values + i, values + numValues, target);
    }

    // Multiplies every channel of the block by the gain, sample by sample while it ramps.
    void apply(const juce::dsp::AudioBlock<float>& block) noexcept
    {
        const auto numChannels = block.getNumChannels();
        if (!isSmoothing())
        {
            block.multiplyBy(target);
            return;
        }

        float values[rampChunk];
        for (size_t done = 0; done < block.getNumSamples();)
        {
            const auto n = std::min(rampChunk, block.getNumSamples() - done);
            fill(values, n);
            for (size_t c = 0; c < numChannels; ++c)
                juce::FloatVectorOperations::multiply(block.getChannelPointer(c) + done, values, (int)n);
            done += n;
        }
    }

    // As a processor of a juce::dsp::ProcessorChain.
    template <typename ProcessContext> void process(const ProcessContext& context) noexcept
    {
        auto& outputBlock = context.getOutputBlock();
        if (context.usesSeparateInputAndOutputBlocks())
            outputBlock.copyFrom(context.getInputBlock());
        apply(outputBlock);
    }

private:
    static constexpr size_t rampChunk = 256;

    // The framework's SmoothedValue::setTargetValue for a linear ramp.
    void setTarget(float newTarget) noexcept
    {
        if (newTarget == target)
            return;
        if (stepsToTarget <= 0)
        {
            target = current = newTarget;
            countdown = 0;
            return;
        }
        target = newTarget;
        countdown = stepsToTarget;
        step = (target - current) / (float)countdown;
    }

    float current = 0.0f, target = 0.0f, step = 0.0f;
    int countdown = 0, stepsToTarget = 0;
    double sampleRate = 0.0, rampDurationSeconds = 0.0;
    float lastDecibels = std::numeric_limits<float>::quiet_NaN(); // what the target came from, if dB
};
