// quorvastine-bank-sheet: renders every factory preset through the built VST3 and draws the bank's
// contact sheet, a small spectrogram per preset with its name and category. Prints each preset's
// level, peak and channel balance, and the bank's spread, as it goes.
//
//   quorvastine-bank-sheet [--plugin BUNDLE] [--seconds S] OUTPUT.png
//
// --seconds is the length of each render, 3 to 600 (default 20). A bad option or value exits with
// code 2.
#include "FactoryBank.h"
#include "PluginHost.h"
#include "PngFile.h"
#include "PresetMeasure.h"
#include "XmlReader.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <iostream>

using namespace quorvastine;
using namespace quorvastine::render;

namespace
{
// Sheet layout in pixels. With 5 columns the width is 2*24 + 5*300 + 4*14 = 1604; each cell is a
// label strip 34 high above a thumbnail 140 high.
constexpr int columns = 5, thumbWidth = 300, thumbHeight = 140, labelHeight = 34, gap = 14, margin = 24,
              titleHeight = 64;

// Picks a category's colour by index, taken modulo the table size so that any index maps to an
// entry. An index of -1, which indexOf returns for a category that is not listed, becomes a very
// large size_t and lands on the last colour.
juce::Colour categoryColour(int index)
{
    static const juce::uint32 colours[] = {0xff6fa8dc, 0xffe6a55a, 0xfff2e06b, 0xffa6e3e9,
                                           0xffb58ce0, 0xffe06c6c, 0xff8fd694, 0xffd0d0d0};
    return juce::Colour(colours[(size_t)index % std::size(colours)]);
}

constexpr double minSeconds = 3.0, maxSeconds = 600.0;

// --seconds: a number, whole text, within the range; anything else is refused rather than read as
// something else.
double parseSeconds(const juce::String& text)
{
    double seconds = 0.0;
    if (!parseNumber(text, seconds))
        throw UsageError("--seconds expects a number, not " + quoted(text));
    // Both bounds are inclusive, so 3 and 600 are accepted.
    if (seconds < minSeconds || seconds > maxSeconds)
        throw UsageError("--seconds must be from " + juce::String(minSeconds, 0) + " to " +
                         juce::String(maxSeconds, 0) + ", not " + text.trim());
    return seconds;
}

int run(const juce::StringArray& args)
{
    // An empty File marks that OUTPUT.png has not been given yet.
    juce::File bundle = defaultPluginBundle(), output;
    double seconds = 20.0;
    for (int i = 0; i < args.size(); ++i)
    {
        // This check runs before either option reads its value with ++i, so a trailing option can
        // never read past the end of args.
        if ((args[i] == "--plugin" || args[i] == "--seconds") && i + 1 == args.size())
            throw UsageError(args[i] + " is missing its value");
        if (args[i] == "--plugin")
            bundle = juce::File::getCurrentWorkingDirectory().getChildFile(args[++i]);
        else if (args[i] == "--seconds")
            seconds = parseSeconds(args[++i]);
        else if (output == juce::File() && !args[i].startsWith("-"))
            output = juce::File::getCurrentWorkingDirectory().getChildFile(args[i]);
        else
            throw UsageError("usage: quorvastine-bank-sheet [--plugin BUNDLE] [--seconds S] OUTPUT.png");
    }
    if (output == juce::File())
        throw UsageError("usage: quorvastine-bank-sheet [--plugin BUNDLE] [--seconds S] OUTPUT.png");

    const auto& bank = FactoryBank::get();
    const auto& presets = bank.getPresets();
    if (presets.empty())
        throw UsageError("the factory bank is empty");

    MeasureSettings settings;
    settings.seconds = seconds;
    // The spectrogram is kept because each thumbnail below is drawn from the measurement's
    // analyser.
    settings.keepSpectrogram = true;

    // This is a ceiling division: 12 presets give (12 + 4) / 5 = 3 rows, and the height is then 64
    // + 24 + 3 * 174 + 2 * 14 = 638.
    const int rows = ((int)presets.size() + columns - 1) / columns;
    const int width = 2 * margin + columns * thumbWidth + (columns - 1) * gap;
    const int height = titleHeight + margin + rows * (thumbHeight + labelHeight) + (rows - 1) * gap;
    juce::Image sheet(juce::Image::RGB, width, height, true);
    juce::Graphics g(sheet);
    g.fillAll(juce::Colour(0xff121218));

    std::vector<double> levels;
    std::vector<std::vector<double>> spectra;
    // worstPeak starts far below any real peak, so the first preset always replaces it.
    double worstBalance = 0.0, worstBand = 0.0, worstPeak = -200.0;
    for (size_t i = 0; i < presets.size(); ++i)
    {
        const auto& preset = presets[i];
        const auto text = preset.getText();
        auto xml = readXml(text.toRawUTF8(), text.getNumBytesAsUTF8());
        if (xml == nullptr)
            throw UsageError("the factory preset " + preset.getPath() + " does not read");
        const auto m = measurePreset(bundle, *xml, settings);

        // The widest left/right gap over the bands, counting only bands where either channel is
        // within 80 dB of the overall RMS. At an RMS of -20 dB, a band at -105 dB in both channels
        // is skipped.
        double band = 0.0;
        for (size_t b = 0; b < m.bandDb[0].size(); ++b)
            if (std::max(m.bandDb[0][b], m.bandDb[1][b]) > m.rmsDb() - 80.0) // next to nothing otherwise
                band = std::max(band, std::abs(m.bandDb[0][b] - m.bandDb[1][b]));
        // The 1e-30 keeps log10 finite: a silent render gives -600 dB instead of -infinity.
        const auto peakDb = 20.0 * std::log10(m.peak + 1.0e-30);
        levels.push_back(m.rmsDb());
        spectra.push_back(m.logSpectrumDb);
        worstBalance = std::max(worstBalance, std::abs(m.balanceDb()));
        worstBand = std::max(worstBand, band);
        worstPeak = std::max(worstPeak, peakDb);
        std::cout << preset.getPath().paddedRight(' ', 32) << " RMS "
                  << juce::String(m.rmsDb(), 2).paddedLeft(' ', 7) << "  peak "
                  << juce::String(peakDb, 2).paddedLeft(' ', 6) << "  L-R "
                  << juce::String(m.balanceDb(), 2).paddedLeft(' ', 5) << "  bands<400 "
                  << juce::String(band, 2).paddedLeft(' ', 5) << "  DC "
                  << juce::String(std::max(std::abs(m.mean[0]), std::abs(m.mean[1])), 7) << std::endl;

        // Presets fill the grid row by row. For i = 7 the column is 2 and the row is 1, so x = 24
        // + 2 * 314 = 652 and y = 64 + 188 = 252.
        const int col = (int)i % columns, row = (int)i / columns;
        const int x = margin + col * (thumbWidth + gap);
        const int y = titleHeight + row * (thumbHeight + labelHeight + gap);
        const auto colour = categoryColour(bank.getCategories().indexOf(preset.category));
        g.setColour(colour);
        // A thin stripe in the category colour, inset 6 px top and bottom within the label strip.
        g.fillRect(x, y + 6, 4, labelHeight - 12);
        g.setFont(juce::Font(15.0f, juce::Font::bold));
        g.setColour(juce::Colours::white);
        g.drawText(preset.name, x + 10, y + 1, thumbWidth - 10, 18, juce::Justification::centredLeft);
        g.setFont(12.0f);
        g.setColour(colour);
        g.drawText(preset.category.toUpperCase(), x + 10, y + 17, thumbWidth - 10, 14,
                   juce::Justification::centredLeft);
        // The thumbnail goes directly under the label strip, filling the cell's 300 x 140 area.
        g.drawImageAt(m.analyser->createThumbnail(thumbWidth, thumbHeight, -10.0f, 90.0f), x,
                      y + labelHeight);
    }

    // Compares every pair once, so n presets take n(n-1)/2 comparisons. If no pair correlates
    // above 0, or there is only one preset, the printed pair stays empty with r = 0.
    double worstCorrelation = 0.0;
    juce::String worstPair;
    for (size_t a = 0; a < spectra.size(); ++a)
        for (size_t b = a + 1; b < spectra.size(); ++b)
        {
            const auto r = spectrumCorrelation(spectra[a], spectra[b]);
            if (r > worstCorrelation)
            {
                worstCorrelation = r;
                worstPair = presets[a].getPath() + " ~ " + presets[b].getPath();
            }
        }
    auto sorted = levels;
    std::sort(sorted.begin(), sorted.end());
    // For an even count this takes the upper of the two middle values: 4 levels give index 2. The
    // spread is then printed as offsets from this median.
    const auto median = sorted[sorted.size() / 2];
    std::cout << "\n"
              << presets.size() << " presets; RMS median " << juce::String(median, 2) << " dBFS, from "
              << juce::String(sorted.front() - median, 2) << " to +"
              << juce::String(sorted.back() - median, 2) << " dB of it; loudest peak "
              << juce::String(worstPeak, 2) << " dBFS; L-R at most " << juce::String(worstBalance, 2)
              << " dB overall and " << juce::String(worstBand, 2)
              << " dB in an octave band below 400 Hz; most alike: " << worstPair
              << " (r = " << juce::String(worstCorrelation, 3) << ")\n";

    // The title and caption are drawn last, onto the top 64 px that the grid leaves free.
    g.setColour(juce::Colours::white);
    g.setFont(juce::Font(22.0f, juce::Font::bold));
    g.drawText("Quorvastine factory bank", margin, 12, width - 2 * margin, 26,
               juce::Justification::centredLeft);
    g.setFont(13.0f);
    g.setColour(juce::Colour(0xffb0b0b8));
    // The caption's 48 kHz, skip time and frequency and level ranges are fixed text. Only the
    // preset count and the seconds come from this run.
    g.drawText(juce::String((int)presets.size()) + " presets, each rendered through the VST3 at 48 kHz for " +
                   juce::String(seconds, 0) +
                   " s (the first 2 s left out). Time left to right, frequency 20 Hz to 24 kHz "
                   "on a log scale bottom to top, level -100 to -10 dBFS.",
               margin, 38, width - 2 * margin, 18, juce::Justification::centredLeft);

    writePng(sheet, output, "contact sheet");
    std::cout << "Wrote " << output.getFullPathName() << "\n";
    return 0;
}
} // namespace

int main(int argc, char* argv[])
{
    return quorvastine::render::runTool("quorvastine-bank-sheet", argc, argv, run);
}
