#include "DcBlocker.h"

void DcBlocker::prepare(const juce::dsp::ProcessSpec& processSpec)
{
    sampleRate = (float)processSpec.sampleRate;

    const auto c = juce::dsp::IIR::Coefficients<double>::makeHighPass(processSpec.sampleRate, (double)cutoff,
                                                                      0.70710677);
    const auto* raw = c->getRawCoefficients(); // b0, b1, b2, a1, a2, normalised
    coefficients = {raw[0], raw[1], raw[2], raw[3], raw[4]};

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
    const auto [b0, b1, b2, a1, a2] = coefficients;
    auto s1 = state.s1;
    auto s2 = state.s2;
    for (size_t i = 0; i < numSamples; ++i)
    {
        const double x = samples[i];
        const double y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        samples[i] = (float)y;
    }
    // Keep silence silent: tiny states would otherwise decay through the denormal range.
    state.s1 = std::abs(s1) < 1.0e-15 ? 0.0 : s1;
    state.s2 = std::abs(s2) < 1.0e-15 ? 0.0 : s2;
}
