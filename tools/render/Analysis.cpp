/*
 * LevelMeter and SpectrumAnalyser are both fed block by block with add() while a render runs, and
 * are read once it ends. LevelMeter keeps a running peak and sum of squares per channel.
 * SpectrumAnalyser averages the channels to mono into a FIFO one FFT window long, analyses a
 * Hann-windowed frame each time the FIFO fills, then shifts it by hop samples. Each frame adds its
 * power to a per-bin sum and, with keepSpectrogram, to one column of a log-frequency grid.
 * finish() has to follow the last add() and come before any getter, so that a render shorter than
 * one window still yields a frame.
 */
#include "Analysis.h"

#include <algorithm>
#include <cmath>

namespace quorvastine::render
{

//==============================================================================
LevelMeter::LevelMeter(int numChannels)
    : peaks((size_t)numChannels, 0.0f)
    , sumsOfSquares((size_t)numChannels, 0.0)
{
}

// Channels the meter has but the buffer lacks get nothing from this block, yet numSamplesSeen
// still grows, so their RMS is averaged as if those samples were silent; each buffer channel must
// hold at least numSamples samples.
void LevelMeter::add(const juce::AudioBuffer<float>& buffer, int numSamples)
{
    for (int ch = 0; ch < getNumChannels() && ch < buffer.getNumChannels(); ++ch)
    {
        const auto* data = buffer.getReadPointer(ch);
        // The peak carries over from earlier blocks, while the block's sum is built in double and
        // added once per block.
        auto peak = peaks[(size_t)ch];
        double sum = 0.0;
        for (int i = 0; i < numSamples; ++i)
        {
            // A NaN fails every comparison, so it would vanish from the peak: count it as infinite.
            const float magnitude = std::isnan(data[i]) ? INFINITY : std::abs(data[i]);
            peak = std::max(peak, magnitude);
            // A NaN sample also turns this channel's sum, and so its RMS, into NaN from then on.
            sum += (double)data[i] * (double)data[i];
        }
        peaks[(size_t)ch] = peak;
        sumsOfSquares[(size_t)ch] += sum;
    }
    numSamplesSeen += numSamples;
}

double LevelMeter::getRms(int channel) const
{
    // RMS over every sample since construction: a full-scale sine gives about 0.707, and before
    // any add() the result is 0.
    return numSamplesSeen > 0 ? std::sqrt(sumsOfSquares[(size_t)channel] / (double)numSamplesSeen) : 0.0;
}

//==============================================================================
namespace
{
// About 0.17 s of signal per spectrum: fine enough in frequency to part the low partials of a
// drone, which changes slowly.
int chooseFftOrder(double sampleRate)
{
    // Smallest power of two from 1024 up to 65536 that covers 0.17 s: at 48 kHz that is 8160
    // samples, so order 13 (8192); at 192 kHz, 32640 samples give order 15.
    int order = 10;
    while ((1 << order) < sampleRate * 0.17 && order < 16)
        ++order;
    return order;
}

// A perceptually even dark-to-light map (purple through orange to pale yellow).
juce::Colour levelColour(float t)
{
    static const juce::uint32 stops[] = {0xff000004, 0xff1c1044, 0xff4f127b, 0xff812581, 0xffb5367a,
                                         0xffe55064, 0xfffb8761, 0xfffec287, 0xfffcfdbf};
    constexpr int numStops = (int)(sizeof(stops) / sizeof(stops[0]));
    const float x = juce::jlimit(0.0f, 1.0f, t) * (numStops - 1);
    // Capping i at numStops - 2 lets t = 1 (x = 8) land on the last stop with fraction 1 instead
    // of reading past the table; t = 0.5 gives x = 4, exactly the fifth stop.
    const int i = std::min((int)x, numStops - 2);
    return juce::Colour(stops[i]).interpolatedWith(juce::Colour(stops[i + 1]), x - (float)i);
}

juce::String frequencyLabel(double hz)
{
    // Kilohertz get one decimal only under 10 kHz and when not whole: 1500 gives 1.5k, 2000 gives
    // 2k, 20000 gives 20k; values below 1 kHz are cut to whole hertz.
    return hz >= 1000.0
               ? juce::String(hz / 1000.0, hz < 10000.0 && std::fmod(hz, 1000.0) != 0.0 ? 1 : 0) + "k"
               : juce::String((int)hz);
}

juce::String secondsLabel(double seconds, double step)
{
    // Decimals follow the tick step so that neighbouring labels differ: a 0.5 s step prints 1.5, a
    // 0.05 s step prints 0.15.
    const int decimals = step >= 1.0 ? 0 : (step >= 0.1 ? 1 : 2);
    return juce::String(seconds, decimals);
}
} // namespace

// The FFT size depends only on the sample rate, so every per-bin and per-row table is sized once
// here; totalSamples is kept at least 1 so the column mapping never divides by zero. For 10 s at
// 48 kHz, 480000 / 1000 columns gives a hop of 480, inside the 64 to 2048 limits.
SpectrumAnalyser::SpectrumAnalyser(double rate, juce::int64 total, bool keep)
    : sampleRate(rate)
    , totalSamples(std::max<juce::int64>(total, 1))
    , keepSpectrogram(keep)
    , fftOrder(chooseFftOrder(rate))
    , fftSize(1 << fftOrder)
    , hop(0)
    , fft(fftOrder)
{
    // Enough spectra for one per spectrogram column, but never fewer than four per window.
    hop = (int)juce::jlimit<juce::int64>(64, fftSize / 4, totalSamples / plotWidth);

    window.resize((size_t)fftSize);
    juce::dsp::WindowingFunction<float>::fillWindowingTables(
        window.data(), (size_t)fftSize, juce::dsp::WindowingFunction<float>::hann, false);
    fifo.assign((size_t)fftSize, 0.0f);
    // fftData is twice fftSize because the frequency-only transform works in place on 2 * fftSize
    // floats; powerSum holds bins 0 to Nyquist.
    fftData.assign((size_t)fftSize * 2, 0.0f);
    powerSum.assign((size_t)fftSize / 2 + 1, 0.0);

    if (keepSpectrogram)
    {
        const double binWidth = sampleRate / fftSize;
        for (int r = 0; r < plotHeight; ++r)
        {
            // Each row covers the band between two log-spaced frequencies, expressed as fractional
            // bins. At 48 kHz (5.86 Hz per bin) row 0 spans bins 3.41 to 3.46, holding no whole
            // bin, while the top row spans bins 4037 to 4096.
            const double low = rowFrequency(r) / binWidth, high = rowFrequency(r + 1) / binWidth;
            const double centre = rowFrequency(r + 0.5) / binWidth;
            RowBins bins;
            bins.first = (int)std::ceil(low);
            bins.last = std::min((int)std::floor(high), fftSize / 2);
            bins.position = std::min(centre, (double)(fftSize / 2));
            // A row with at most one whole bin is read instead by interpolation at its centre,
            // starting from the bin below: row 0 above becomes bin 3 with a fraction of about
            // 0.44.
            if (bins.last <= bins.first)
                bins.last = bins.first = (int)std::floor(bins.position);
            rows.push_back(bins);
        }
        // Column-major: each column's plotHeight cells are contiguous.
        grid.assign((size_t)plotWidth * plotHeight, 0.0f);
        columnFrames.assign((size_t)plotWidth, 0);
    }
}

double SpectrumAnalyser::rowFrequency(double row) const
{
    const double nyquist = sampleRate * 0.5;
    // Row 0 is 20 Hz and row plotHeight is Nyquist, evenly spaced in log frequency: at 48 kHz row
    // 240 is 20 * sqrt(1200), about 693 Hz; fractional rows give band edges and centres.
    return lowestFrequency * std::pow(nyquist / lowestFrequency, row / plotHeight);
}

void SpectrumAnalyser::add(const juce::AudioBuffer<float>& buffer, int numSamples)
{
    const int numChannels = buffer.getNumChannels();
    if (numChannels == 0)
        return;
    // Averaging rather than summing keeps a full-scale signal on every channel at full scale in
    // the mono mix.
    const float scale = 1.0f / (float)numChannels;

    for (int i = 0; i < numSamples;)
    {
        // Copies only what fits before the FIFO is full, so one long block can produce several
        // frames in a single call.
        const int chunk = std::min(numSamples - i, fftSize - fifoFill);
        for (int k = 0; k < chunk; ++k)
        {
            float sum = 0.0f;
            for (int ch = 0; ch < numChannels; ++ch)
                sum += buffer.getReadPointer(ch)[i + k];
            // A non-finite mix becomes silence, so one NaN or infinity cannot spoil powerSum for
            // the rest of the render.
            fifo[(size_t)(fifoFill + k)] = std::isfinite(sum) ? sum * scale : 0.0f;
        }
        fifoFill += chunk;
        samplesIn += chunk;
        i += chunk;

        if (fifoFill == fftSize)
        {
            analyseFrame();
            // Dropping only the oldest hop samples makes consecutive windows overlap by fftSize -
            // hop, so the next frame needs just hop new samples.
            std::copy(fifo.begin() + hop, fifo.end(), fifo.begin());
            fifoFill = fftSize - hop;
        }
    }
}

void SpectrumAnalyser::finish()
{
    // A render shorter than one window still gets one, padded with silence.
    if (frames == 0 && fifoFill > 0)
    {
        // The unfilled tail is zeroed so the frame sees only the render plus silence; once any
        // frame exists, samples still waiting in the FIFO are not analysed.
        std::fill(fifo.begin() + fifoFill, fifo.end(), 0.0f);
        analyseFrame();
    }
}

void SpectrumAnalyser::analyseFrame()
{
    for (int i = 0; i < fftSize; ++i)
        fftData[(size_t)i] = fifo[(size_t)i] * window[(size_t)i];
    // The upper half of the in-place buffer must start at zero before the transform.
    std::fill(fftData.begin() + fftSize, fftData.end(), 0.0f);
    fft.performFrequencyOnlyForwardTransform(fftData.data(), true);

    // A full-scale sine peaks at fftSize / 4 under a Hann window: scale that to 1 (0 dBFS).
    const float scale = 4.0f / (float)fftSize;
    const int numBins = fftSize / 2 + 1;
    for (int k = 0; k < numBins; ++k)
    {
        const float magnitude = fftData[(size_t)k] * scale;
        // Bins become power (squared magnitude), so averaging over frames averages power rather
        // than amplitude.
        fftData[(size_t)k] = magnitude * magnitude;
        powerSum[(size_t)k] += fftData[(size_t)k];
    }

    if (keepSpectrogram)
    {
        // A frame is placed in time by its centre sample, held inside the render: with hop 480 and
        // fftSize 8192, frame 10 starts at 4800, centres on 8896, and in a 480000-sample render
        // falls in column 18.
        const juce::int64 frameStart = frames * hop;
        const auto centre = std::min(frameStart + fftSize / 2, totalSamples - 1);
        const int column =
            (int)juce::jlimit<juce::int64>(0, plotWidth - 1, centre * plotWidth / totalSamples);
        auto* cells = grid.data() + (size_t)column * plotHeight;

        for (int r = 0; r < plotHeight; ++r)
        {
            const auto& bins = rows[(size_t)r];
            float power = 0.0f;
            // A wide row takes the maximum of its bins, so a narrow partial is not averaged away
            // by empty neighbours.
            if (bins.last > bins.first)
            {
                for (int k = bins.first; k <= bins.last; ++k)
                    power = std::max(power, fftData[(size_t)k]);
            }
            else
            {
                const int k = bins.first;
                const float frac = (float)(bins.position - k);
                // At the Nyquist bin there is no next bin, so the same bin is used twice.
                const float next = k + 1 < numBins ? fftData[(size_t)k + 1] : fftData[(size_t)k];
                power = fftData[(size_t)k] + frac * (next - fftData[(size_t)k]);
            }
            cells[r] += power;
        }
        // Cells sum power over every frame that lands in the column; this count lets columnLevels
        // turn the sum into an average.
        ++columnFrames[(size_t)column];
    }

    ++frames;
}

double SpectrumAnalyser::getStrongestPeakHz() const
{
    const int numBins = (int)powerSum.size();
    const double binWidth = sampleRate / fftSize;
    // The search skips DC and anything below 20 Hz: at 48 kHz, with 5.86 Hz per bin, it starts at
    // bin 4.
    const int firstBin = std::max(1, (int)std::ceil(lowestFrequency / binWidth));

    int best = -1;
    for (int k = firstBin; k < numBins; ++k)
        if (best < 0 || powerSum[(size_t)k] > powerSum[(size_t)best])
            best = k;

    if (best < 0 || frames == 0 || powerSum[(size_t)best] / (double)frames < 1.0e-14) // below -140 dBFS
        return 0.0;

    // Fits a parabola to the logarithms of the peak and its two neighbours; the 1e-30 keeps log
    // away from zero. Only a downward-curving fit (negative denominator) moves the result, by at
    // most half a bin. Example: a = -2, b = 0, c = -1 gives denominator -3 and offset 0.5 * (-1) /
    // -3, about +0.17 bin, toward the louder right neighbour.
    double offset = 0.0;
    // A peak in the Nyquist bin has no right neighbour and stays unrefined.
    if (best > 0 && best + 1 < numBins)
    {
        const double a = std::log(powerSum[(size_t)best - 1] + 1.0e-30),
                     b = std::log(powerSum[(size_t)best] + 1.0e-30),
                     c = std::log(powerSum[(size_t)best + 1] + 1.0e-30);
        const double denominator = a - 2.0 * b + c;
        if (denominator < 0.0)
            offset = juce::jlimit(-0.5, 0.5, 0.5 * (a - c) / denominator);
    }
    return (best + offset) * binWidth;
}

std::vector<float> SpectrumAnalyser::columnLevels(float& loudest) const
{
    // Levels in dBFS, averaged per column; columns without a spectrum of their own (renders
    // shorter than the picture is wide) repeat their nearest neighbour.
    std::vector<int> sourceColumn((size_t)plotWidth, -1);
    // For each column, d widens until a column with frames is found; at equal distance the left
    // one wins because it is tested first, and if no column has frames every entry stays -1.
    for (int c = 0; c < plotWidth; ++c)
        for (int d = 0; d < plotWidth && sourceColumn[(size_t)c] < 0; ++d)
        {
            if (c - d >= 0 && columnFrames[(size_t)(c - d)] > 0)
                sourceColumn[(size_t)c] = c - d;
            else if (c + d < plotWidth && columnFrames[(size_t)(c + d)] > 0)
                sourceColumn[(size_t)c] = c + d;
        }

    // Cells without a source stay at -300 dB, the same floor that the 1e-30 offset gives to zero
    // power.
    std::vector<float> levels((size_t)plotWidth * plotHeight, -300.0f);
    loudest = -300.0f;
    for (int c = 0; c < plotWidth; ++c)
    {
        const int source = sourceColumn[(size_t)c];
        if (source < 0)
            continue;
        for (int r = 0; r < plotHeight; ++r)
        {
            // Summed power divided by the frame count is the average power per frame in that cell.
            const float power =
                grid[(size_t)source * plotHeight + (size_t)r] / (float)columnFrames[(size_t)source];
            const float db = 10.0f * std::log10(power + 1.0e-30f);
            levels[(size_t)c * plotHeight + (size_t)r] = db;
            loudest = std::max(loudest, db);
        }
    }

    return levels;
}

std::vector<double> SpectrumAnalyser::getAverageSpectrum() const
{
    std::vector<double> spectrum(powerSum.size(), 0.0);
    if (frames > 0)
        for (size_t k = 0; k < powerSum.size(); ++k)
            spectrum[k] = powerSum[k] / (double)frames;
    return spectrum;
}

juce::Image SpectrumAnalyser::createThumbnail(int width, int height, float topDb, float rangeDb) const
{
    // The loudest level is ignored here because the thumbnail keeps the caller's fixed scale; with
    // the defaults a cell at -45 dBFS maps to 0.5, the middle of the colour map.
    float loudest = 0.0f;
    const auto levels = columnLevels(loudest);
    juce::Image plot(juce::Image::RGB, plotWidth, plotHeight, true);
    {
        juce::Image::BitmapData pixels(plot, juce::Image::BitmapData::writeOnly);
        // Row 0 is the lowest frequency, so it is drawn on the bottom pixel row.
        for (int c = 0; c < plotWidth; ++c)
            for (int r = 0; r < plotHeight; ++r)
                pixels.setPixelColour(
                    c, plotHeight - 1 - r,
                    levelColour((levels[(size_t)c * plotHeight + (size_t)r] - (topDb - rangeDb)) / rangeDb));
    }
    return plot.rescaled(width, height, juce::Graphics::highResamplingQuality);
}

juce::Image SpectrumAnalyser::createSpectrogram(const juce::String& title) const
{
    constexpr int left = 78, right = 110, top = 40, bottom = 54;
    const int width = left + plotWidth + right, height = top + plotHeight + bottom;
    const juce::Colour background(0xff121218), textColour(0xffd8d8e0);

    juce::Image image(juce::Image::RGB, width, height, true);
    juce::Graphics g(image);
    g.fillAll(background);

    float loudest = 0.0f;
    const auto levels = columnLevels(loudest);
    constexpr float rangeDb = 90.0f;
    // The scale's top is the loudest cell rounded up to 10 dB, so a loudest cell at -13.2 dBFS
    // gives -10 down to -100; when every cell sits at the -300 floor the top falls back to 0.
    const float topDb = loudest > -200.0f ? std::ceil(loudest / 10.0f) * 10.0f : 0.0f;
    const float bottomDb = topDb - rangeDb;

    {
        // Scoped so the direct pixel access ends before g draws the frame, grid and labels over
        // the image.
        juce::Image::BitmapData pixels(image, left, top, plotWidth, plotHeight,
                                       juce::Image::BitmapData::writeOnly);
        for (int c = 0; c < plotWidth; ++c)
            for (int r = 0; r < plotHeight; ++r)
            {
                const float db = levels[(size_t)c * plotHeight + (size_t)r];
                pixels.setPixelColour(c, plotHeight - 1 - r, levelColour((db - bottomDb) / rangeDb));
            }
    }

    const auto plot = juce::Rectangle<int>(left, top, plotWidth, plotHeight);
    g.setColour(textColour.withAlpha(0.6f));
    g.drawRect(plot.expanded(1));

    // Frequency axis.
    g.setFont(13.0f);
    const double nyquist = sampleRate * 0.5;
    const double logSpan = std::log(nyquist / lowestFrequency);
    // Grid lines at 20, 50, 100, 200, 500, 1k and so on, each once; those outside 20 Hz to Nyquist
    // are skipped.
    for (double decade = 10.0; decade <= 100000.0; decade *= 10.0)
        for (double step : {2.0, 5.0, 10.0})
        {
            const double hz = decade * step;
            if (hz < lowestFrequency || hz > nyquist)
                continue;
            // The inverse of rowFrequency: 20 Hz lands on the plot's bottom edge and Nyquist on
            // its top.
            const int y =
                top + plotHeight - (int)std::lround(plotHeight * std::log(hz / lowestFrequency) / logSpan);
            g.setColour(juce::Colours::white.withAlpha(0.14f));
            g.drawHorizontalLine(y, (float)left, (float)(left + plotWidth));
            g.setColour(textColour);
            g.drawHorizontalLine(y, (float)(left - 5), (float)left);
            g.drawText(frequencyLabel(hz), left - 50, y - 8, 42, 16, juce::Justification::centredRight);
        }

    // Time axis.
    const double duration = (double)totalSamples / sampleRate;
    // Takes the smallest step giving at most ten intervals: a 20 s render gets a 2 s step, eleven
    // ticks from 0 to 20; beyond 36000 s the 3600 s fallback gives more ticks.
    double step = 3600.0;
    for (double candidate : {0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1.0, 2.0, 5.0, 10.0, 15.0, 30.0, 60.0, 120.0,
                             300.0, 600.0, 900.0, 1800.0, 3600.0})
        if (duration / candidate <= 10.0)
        {
            step = candidate;
            break;
        }
    // The tolerance keeps a tick that falls exactly on the end despite rounding in i * step.
    for (int i = 0; i * step <= duration + 1.0e-9; ++i)
    {
        const double seconds = i * step;
        const int x = left + (int)std::lround(plotWidth * seconds / duration);
        g.setColour(juce::Colours::white.withAlpha(0.14f));
        g.drawVerticalLine(x, (float)top, (float)(top + plotHeight));
        g.setColour(textColour);
        g.drawVerticalLine(x, (float)(top + plotHeight), (float)(top + plotHeight + 5));
        g.drawText(secondsLabel(seconds, step), x - 30, top + plotHeight + 7, 60, 16,
                   juce::Justification::centred);
    }

    g.setFont(14.0f);
    g.drawText("Time (s)", plot.getX(), top + plotHeight + 28, plotWidth, 18, juce::Justification::centred);
    {
        juce::Graphics::ScopedSaveState state(g);
        // A quarter turn anticlockwise about a point near the left edge makes the label read
        // bottom to top; the saved state undoes the transform.
        const float cx = 16.0f, cy = (float)plot.getCentreY();
        g.addTransform(juce::AffineTransform::rotation(-juce::MathConstants<float>::halfPi, cx, cy));
        g.drawText("Frequency (Hz)", juce::Rectangle<float>(cx - 150.0f, cy - 9.0f, 300.0f, 18.0f),
                   juce::Justification::centred);
    }

    // Title.
    g.setFont(15.0f);
    g.drawText(title, left, 10, plotWidth, 20, juce::Justification::centredLeft);

    // Colour scale.
    const int barX = left + plotWidth + 24, barWidth = 16;
    for (int r = 0; r < plotHeight; ++r)
    {
        // Row r takes colour r / (plotHeight - 1), darkest at the bottom, matching the plot's
        // mapping from bottomDb up to topDb.
        g.setColour(levelColour((float)r / (plotHeight - 1)));
        g.fillRect(barX, top + plotHeight - 1 - r, barWidth, 1);
    }
    g.setColour(textColour.withAlpha(0.6f));
    g.drawRect(barX - 1, top - 1, barWidth + 2, plotHeight + 2);
    g.setColour(textColour);
    g.setFont(13.0f);
    // Ten ticks, one every 10 dB, from topDb at the top of the plot down to bottomDb at its
    // bottom.
    for (int i = 0; i <= (int)(rangeDb / 10.0f); ++i)
    {
        const float db = topDb - 10.0f * (float)i;
        const int y = top + (int)std::lround(plotHeight * (topDb - db) / rangeDb);
        g.drawHorizontalLine(y, (float)(barX + barWidth), (float)(barX + barWidth + 4));
        g.drawText(juce::String((int)db), barX + barWidth + 6, y - 8, 40, 16,
                   juce::Justification::centredLeft);
    }
    g.drawText("dBFS", barX - 10, top - 24, 60, 16, juce::Justification::centredLeft);

    return image;
}

} // namespace quorvastine::render
