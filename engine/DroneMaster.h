#pragma once

#include "DcBlocker.h"
#include "DroneDistortion.h"

#include "ProcessingNode.h"
#include "RampedGain.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <memory>

// The head of the graph: output level, a soft clipper (a rational tanh approximation) and a 5 Hz
// high-pass, so the output stays near ±1 without a hard limiter.
//
// Two safeguards sit around that chain. Before it, the difference of the two channels is high-passed
// below a few hundred hertz: the signal is mono up to the reverb, and the reverb's comb filters ring
// differently in each channel on the drone's steady low sines, which would pull the bass to one
// side. After it, the output is held within ±1: the high-pass overshoots on the slow swings of a
// saturated signal, and anything below full scale passes untouched.
class DroneMaster : public ProcessingNode
{
public:
    // Takes ownership of input.
    explicit DroneMaster(juce::AudioSource* input);
    ~DroneMaster() override;

    // The output level in dB; read at the start of every block (at or below -100 dB: silence).
    void setOutputDecibels(float decibels) { outputDecibels = decibels; }
    float getOutputDecibels() const { return outputDecibels; }

    static constexpr double gainRampSeconds = 0.06;
    // Below this the two channels are brought together (a 48 dB/octave high-pass on their difference;
    // above twice this frequency the stereo image is all but untouched).
    static constexpr double monoBassHertz = 450.0;
    // No output sample lies beyond it.
    static constexpr float ceiling = 1.0f;

    // Written by the processor on the audio thread before the block is pulled.
    float outputDecibels = 0.0f;

protected:
    void prepareNode(const juce::dsp::ProcessSpec& processSpec) override;
    void processNode(const juce::AudioSourceChannelInfo& info) override;

private:
    enum ChainIndex
    {
        gainIndex,
        clipperIndex,
        dcBlockerIndex
    };

    void centreTheBass(juce::dsp::AudioBlock<float>& block);

    juce::dsp::ProcessorChain<RampedGain, VectorRationalTanh, DcBlocker> chain;

    // Four second-order Butterworth high-passes in series on the channel difference.
    struct Biquad
    {
        double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
        double s1 = 0.0, s2 = 0.0;
    };
    std::array<Biquad, 4> sideHighPass;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DroneMaster)
};
