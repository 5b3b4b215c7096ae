// The factory bank through the built VST3, as a host plays it: every preset renders for 20 s at
// 48 kHz (the first 2 s left out) and must be audible, unclipped, level-matched with the rest of the
// bank, centred, free of DC and unlike every other preset; loading it and saving it again must give
// its bytes back.
#include "FactoryBank.h"
#include "PresetMeasure.h"
#include "XmlReader.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <algorithm>

using namespace quorvastine;
using namespace quorvastine::render;

namespace
{
struct Criteria
{
    double minRmsDb = -36.0, maxPeakDb = -1.0, maxFromMedianDb = 4.0;
    double maxBandBalanceDb = 1.5, maxBalanceDb = 3.0;
    double maxMean = 1.0e-4, maxCorrelation = 0.98;
    // An octave band this far below the preset's level carries next to nothing; its balance is not
    // judged.
    double silentBandDb = 80.0;
};
} // namespace

TEST(FactoryBank, HoldsThirtyTwoOrMoreUniquePresetsInFourToEightCategoriesWithSixTunings)
{
    const auto& bank = FactoryBank::get();
    EXPECT_GE(bank.getPresets().size(), 32u);
    EXPECT_GE(bank.getCategories().size(), 4);
    EXPECT_LE(bank.getCategories().size(), 8);

    juce::StringArray names;
    int tuned = 0;
    for (const auto& preset : bank.getPresets())
    {
        EXPECT_FALSE(names.contains(preset.name, true)) << preset.getPath();
        names.add(preset.name);
        EXPECT_EQ(bank.find(preset.name), &preset);
        EXPECT_EQ(bank.find(preset.getPath().toLowerCase()), &preset);
        if (preset.getText().contains("<TUNING "))
            ++tuned;
    }
    EXPECT_GE(tuned, 6);
    EXPECT_EQ(bank.find("No Such Preset"), nullptr);
    EXPECT_EQ(bank.closestPaths(bank.getPresets().front().name.dropLastCharacters(1), 1),
              juce::StringArray(bank.getPresets().front().getPath()));
}

TEST(FactoryBank, EveryPresetPlaysWellThroughTheVst3)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const Criteria criteria;
    const juce::File bundle(QUORVASTINE_VST3_BUNDLE);
    const auto& presets = FactoryBank::get().getPresets();
    ASSERT_FALSE(presets.empty());

    std::vector<double> levels;
    std::vector<std::vector<double>> spectra;
    for (const auto& preset : presets)
    {
        SCOPED_TRACE(preset.getPath().toStdString());
        const auto text = preset.getText();
        const auto xml = readXml(text.toRawUTF8(), text.getNumBytesAsUTF8());
        ASSERT_NE(xml, nullptr);
        const auto m = measurePreset(bundle, *xml);

        // Loaded and saved again, the same bytes.
        EXPECT_EQ(m.savedState, text);

        EXPECT_TRUE(m.finite);
        for (int ch = 0; ch < 2; ++ch)
        {
            EXPECT_GE(20.0 * std::log10(m.rms[(size_t)ch] + 1.0e-30), criteria.minRmsDb) << "channel " << ch;
            EXPECT_LT(std::abs(m.mean[(size_t)ch]), criteria.maxMean) << "channel " << ch;
        }
        EXPECT_LE(20.0 * std::log10(m.peak + 1.0e-30), criteria.maxPeakDb);
        EXPECT_LE(std::abs(m.balanceDb()), criteria.maxBalanceDb);
        for (size_t b = 0; b < m.bandDb[0].size(); ++b)
        {
            if (std::max(m.bandDb[0][b], m.bandDb[1][b]) > m.rmsDb() - criteria.silentBandDb)
            {
                EXPECT_LE(std::abs(m.bandDb[0][b] - m.bandDb[1][b]), criteria.maxBandBalanceDb)
                    << "octave band from " << PresetMeasurement::bandEdges[b] << " Hz";
            }
        }

        levels.push_back(m.rmsDb());
        spectra.push_back(m.logSpectrumDb);
    }

    auto sorted = levels;
    std::sort(sorted.begin(), sorted.end());
    const auto median = sorted[sorted.size() / 2];
    for (size_t i = 0; i < presets.size(); ++i)
    {
        EXPECT_NEAR(levels[i], median, criteria.maxFromMedianDb) << presets[i].getPath();
        for (size_t j = i + 1; j < presets.size(); ++j)
            EXPECT_LT(spectrumCorrelation(spectra[i], spectra[j]), criteria.maxCorrelation)
                << presets[i].getPath() << " and " << presets[j].getPath() << " sound alike";
    }
}
