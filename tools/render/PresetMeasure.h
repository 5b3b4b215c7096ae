// A preset played through the hosted plug-in and measured: what the factory bank's quality checks
// and its contact sheet need.
#pragma once

#include "Analysis.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>
#include <vector>

namespace quorvastine::render
{

struct MeasureSettings
{
    double sampleRate = 48000.0;
    int blockSize = 512;
    double seconds = 20.0;    // rendered in all
    double skipSeconds = 2.0; // at the start, not measured (the sound settles)
    bool keepSpectrogram = false;
};

struct PresetMeasurement
{
    std::array<double, 2> rms{};  // per channel, linear
    std::array<double, 2> mean{}; // per channel: the DC offset
    float peak = 0.0f;            // of both channels
    bool finite = true;           // no NaN or infinity anywhere

    // Per channel, the level in dB of the octave bands 25-50, 50-100, 100-200 and 200-400 Hz.
    static constexpr std::array<double, 5> bandEdges{25.0, 50.0, 100.0, 200.0, 400.0};
    std::array<std::array<double, 4>, 2> bandDb{};

    // The long-term spectrum of the mono mix in dB, in twelfth-octave bands from 20 Hz to 20 kHz.
    std::vector<double> logSpectrumDb;

    // The plug-in's state right after the preset was loaded, written as a preset file is.
    juce::String savedState;

    // The mono mix's analysis (with the spectrogram if asked for).
    std::unique_ptr<SpectrumAnalyser> analyser;

    double rmsDb() const;     // both channels together
    double balanceDb() const; // left over right
};

// Loads the bundle afresh, restores the preset as a host restores a state, and plays it. Throws
// UsageError when the plug-in cannot be loaded.
PresetMeasurement measurePreset(const juce::File& bundle, const juce::XmlElement& preset,
                                const MeasureSettings& settings = {});

// The correlation coefficient of two log spectra.
double spectrumCorrelation(const std::vector<double>& a, const std::vector<double>& b);

} // namespace quorvastine::render
