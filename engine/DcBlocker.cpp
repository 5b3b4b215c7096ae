#include "DcBlocker.h"

void DcBlocker::prepare(const juce::dsp::ProcessSpec& spec)
{
    sampleRate = (float)spec.sampleRate;
    coefficients = juce::dsp::IIR::Coefficients<double>::makeHighPass(spec.sampleRate, (double)cutoff,
                                                                      0.70710678118654752);

    filters.resize(spec.numChannels);
    const juce::dsp::ProcessSpec monoSpec{spec.sampleRate, spec.maximumBlockSize, 1};
    for (auto& filter : filters)
    {
        filter.coefficients = coefficients;
        filter.prepare(monoSpec);
    }
}

void DcBlocker::reset()
{
    for (auto& filter : filters)
        filter.reset();
}
