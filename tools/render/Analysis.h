#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>
#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace quorvastine::render
{

// Peak and RMS of every channel over the whole render.
class LevelMeter
{
public:
    explicit LevelMeter(int numChannels);

    void add(const juce::AudioBuffer<float>& buffer, int numSamples);

    int getNumChannels() const { return (int)peaks.size(); }
    float getPeak(int channel) const { return peaks[(size_t)channel]; }
    double getRms(int channel) const;

private:
    std::vector<float> peaks;
    std::vector<double> sumsOfSquares;
    juce::int64 numSamplesSeen = 0;
};

// Short-time spectra of the mono mix, taken while the render runs. Keeps the average power
// spectrum (for the strongest peak) and, if asked, a fixed-size grid of time columns by
// log-frequency rows for the spectrogram, so memory does not grow with the render's length.
class SpectrumAnalyser
{
public:
    SpectrumAnalyser(double sampleRate, juce::int64 totalSamples, bool keepSpectrogram);

    void add(const juce::AudioBuffer<float>& buffer, int numSamples);

    // Analyses what is left once the render is complete.
    void finish();

    // The frequency of the strongest bin of the average spectrum, refined between bins; 0 if
    // the render is silent.
    double getStrongestPeakHz() const;

    // Time left to right, log frequency from 20 Hz up to Nyquist bottom to top, level in
    // dBFS as colour, with axes and a colour scale.
    juce::Image createSpectrogram(const juce::String& title) const;

    // The spectrogram's plot alone, scaled to the given size, on a fixed level scale (topDb down to
    // topDb - rangeDb), so that pictures of different renders compare.
    juce::Image createThumbnail(int width, int height, float topDb = 0.0f, float rangeDb = 90.0f) const;

    // The average power spectrum (1 is a full-scale sine), one value per FFT bin from 0 Hz up.
    std::vector<double> getAverageSpectrum() const;
    double getBinWidth() const { return sampleRate / fftSize; }

    static constexpr int plotWidth = 1000, plotHeight = 480;
    static constexpr double lowestFrequency = 20.0;

private:
    void analyseFrame();
    // The spectrogram's cells in dBFS, column by column, and the loudest of them.
    std::vector<float> columnLevels(float& loudest) const;
    double rowFrequency(double row) const;

    double sampleRate;
    juce::int64 totalSamples;
    bool keepSpectrogram;

    int fftOrder, fftSize, hop;
    juce::dsp::FFT fft;
    std::vector<float> window, fifo, fftData;
    int fifoFill = 0;
    juce::int64 samplesIn = 0, frames = 0;

    std::vector<double> powerSum; // per bin, over all frames

    struct RowBins
    {
        int first, last; // bins whose maximum gives the row when last > first
        double position; // fractional bin, interpolated when last == first
    };
    std::vector<RowBins> rows;
    std::vector<float> grid; // plotWidth columns x plotHeight rows of summed power
    std::vector<int> columnFrames;
};

} // namespace quorvastine::render
