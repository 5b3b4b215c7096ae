/*
 * Implements the per-channel high-pass. prepare builds one normalised biquad from the cutoff with
 * Q 1/√2 and keeps one state per channel. The process loops run it in transposed direct form II in
 * double precision and flush near-zero state at the end of each block.
 */
#include "DcBlocker.h"

void DcBlocker::prepare(const juce::dsp::ProcessSpec& processSpec)
{
    sampleRate = (float)processSpec.sampleRate;

    const auto c = juce::dsp::IIR::Coefficients<double>::makeHighPass(processSpec.sampleRate, (double)cutoff,
                                                                      0.70710677);
    const auto* raw = c->getRawCoefficients(); // b0, b1, b2, a1, a2, normalised
    // The order of the raw array is kept as is, because the structured bindings in both process
    // loops unpack b0, b1, b2, a1, a2 in that order.
    coefficients = {raw[0], raw[1], raw[2], raw[3], raw[4]};

    // resize keeps existing states, and the reset that follows clears them all, so a new
    // preparation always starts from silence.
    states.resize(processSpec.numChannels);
    reset();
}

void DcBlocker::reset()
{
    for (auto& state : states)
        state = {};
}

void DcBlocker::processChannel(State& state, float* samples, size_t numSamples) const
{
    // Coefficients and state are copied to locals so the loop runs in registers; the state is
    // written back once per block.
    const auto [b0, b1, b2, a1, a2] = coefficients;
    auto s1 = state.s1;
    auto s2 = state.s2;
    for (size_t i = 0; i < numSamples; ++i)
    {
        const double x = samples[i];
        // Transposed direct form II: s1 and s2 carry all of the filter's memory, so each sample
        // needs only the current input and these two values.
        const double y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        samples[i] = (float)y;
    }
    state.s1 = s1;
    state.s2 = s2;
    flushTinyState(state);
}

void DcBlocker::processChannelPair(State& stateA, float* samplesA, State& stateB, float* samplesB,
                                   size_t numSamples) const
{
    const auto [b0, b1, b2, a1, a2] = coefficients;
    auto s1a = stateA.s1, s2a = stateA.s2;
    auto s1b = stateB.s1, s2b = stateB.s2;
    for (size_t i = 0; i < numSamples; ++i)
    {
        const double xa = samplesA[i];
        const double xb = samplesB[i];
        const double ya = b0 * xa + s1a;
        const double yb = b0 * xb + s1b;
        s1a = b1 * xa - a1 * ya + s2a;
        s1b = b1 * xb - a1 * yb + s2b;
        s2a = b2 * xa - a2 * ya;
        s2b = b2 * xb - a2 * yb;
        samplesA[i] = (float)ya;
        samplesB[i] = (float)yb;
    }
    // Written back before the flush, so the flush acts on the state at the end of the block.
    stateA = {s1a, s2a};
    stateB = {s1b, s2b};
    flushTinyState(stateA);
    flushTinyState(stateB);
}

void DcBlocker::flushTinyState(State& state)
{
    // Keep silence silent: tiny states would otherwise decay through the denormal range.
    state.s1 = std::abs(state.s1) < 1.0e-15 ? 0.0 : state.s1;
    state.s2 = std::abs(state.s2) < 1.0e-15 ? 0.0 : state.s2;
}
