// The visualiser's picture: where the bars stand, how tall and how bright they are, and that a
// playing drone shows up in it.
#include "ComponentSnapshot.h"
#include "EditorTestSupport.h"
#include "PluginEditor.h"
#include "ProcessorTestSupport.h"
#include "VisualizerComponent.h"

namespace
{
struct VisualizerTest : ::testing::Test
{
    void setLevels(float level)
    {
        // The levels are the audio thread's to write; the test stands in for it.
        for (auto* engine : processor.engines)
            for (auto& slot : engine->getPartialLevels())
                const_cast<std::atomic<float>&>(slot).store(level);
    }

    juce::Image render(int width, int height) { return snapshot::render(visualizer, width, height); }

    static int brightness(const juce::Image& image, int x, int y)
    {
        const auto c = image.getPixelAt(x, y);
        return c.getRed() + c.getGreen() + c.getBlue();
    }

    // The columns of one pixel row that are lit by a bar (brighter than the tinted black above all bars).
    static std::vector<int> litColumns(const juce::Image& image, int y, int darkY)
    {
        std::vector<int> columns;
        for (int x = 0; x < image.getWidth(); ++x)
            if (brightness(image, x, y) > brightness(image, x, darkY) + 30)
                columns.push_back(x);
        return columns;
    }

    juce::ScopedJuceInitialiser_GUI juceInit;
    QuorvastineAudioProcessor processor;
    VisualizerComponent visualizer{processor};
};
} // namespace

TEST_F(VisualizerTest, SixteenHarmonicsOnA320PixelDisplay)
{
    setParameter(processor, "num_harmonics", 16);
    setLevels(1.0f);
    // W = 304, H = 84: columns of 19 pixels, bars 17 wide and 24 high standing on y = 34 in row 0.
    const auto image = render(320, 100);

    std::vector<int> expected;
    for (int j = 0; j < 16; ++j)
        for (int x = 9 + j * 19; x < 9 + j * 19 + 17; ++x)
            expected.push_back(x);
    for (const int row : {0, 1, 2})
    {
        const auto top = 10 + row * 28;
        EXPECT_EQ(litColumns(image, top, top - 1), expected) << "row " << row;
        EXPECT_EQ(litColumns(image, top + 23, top - 1), expected) << "row " << row;
        EXPECT_TRUE(litColumns(image, top + 24, top - 1).empty()) << "row " << row;
    }
    // The last bar ends at x = 311, one pixel short of the display's edge.
    EXPECT_EQ(expected.back(), 310);
}

TEST_F(VisualizerTest, HalfLevelDrawsAHalfHeightBarAtHalfAlpha)
{
    setParameter(processor, "num_harmonics", 16);
    setLevels(1.0f);
    const auto full = render(320, 100);
    setLevels(0.5f);
    const auto half = render(320, 100);

    // Row 0: bars up to 24 high on y = 34; a half bar covers y = 22 ... 33.
    EXPECT_TRUE(litColumns(half, 21, 9).empty());
    EXPECT_EQ(litColumns(half, 22, 9).size(), 16u * 17u);
    EXPECT_EQ(litColumns(half, 33, 9).size(), 16u * 17u);

    // Under the same tint, white at alpha 128 over black sits at 128/255 of the way from the
    // black to the full bar.
    for (const int x : {9, 161, 300})
        for (const auto channel : {0, 1, 2})
        {
            const auto component = [channel](juce::Colour c) {
                return channel == 0 ? c.getRed() : channel == 1 ? c.getGreen() : c.getBlue();
            };
            const float black = component(half.getPixelAt(x, 9));
            const float white = component(full.getPixelAt(x, 30));
            const float bar = component(half.getPixelAt(x, 30));
            EXPECT_NEAR((bar - black) / (white - black), 128.0f / 255.0f, 0.01f) << x << " " << channel;
        }
}

TEST_F(VisualizerTest, SixteenPixelsOrLessDrawOnlyTheBackground)
{
    setLevels(1.0f);
    for (const auto& [width, height] : {std::pair{16, 100}, std::pair{100, 16}, std::pair{12, 12}})
    {
        const auto image = render(width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                ASSERT_EQ(image.getPixelAt(x, y).getARGB(), 0xff191919u) << width << "x" << height;
    }
}

TEST_F(VisualizerTest, BarsAppearAfterOneBlockOfARealDrone)
{
    prepare(processor, 48000.0, 512);
    const auto silent = render(295, 257);
    for (const int row : {0, 1, 2})
        EXPECT_TRUE(litColumns(silent, 10 + row * 80 + 75, 9).empty());

    juce::AudioBuffer<float> buffer(2, 512);
    juce::MidiBuffer midi;
    processor.processBlock(buffer, midi);

    const auto playing = render(295, 257);
    // Every voice shows some of its partials on its row's base line.
    for (const int row : {0, 1, 2})
        EXPECT_FALSE(litColumns(playing, 10 + row * 80 + 75, 9).empty()) << "row " << row;
}

TEST_F(VisualizerTest, TheWholeWindowShowsThePlayingDrone)
{
    TemporaryHome home;
    prepare(processor, 48000.0, 512);
    juce::AudioBuffer<float> buffer(2, 512);
    juce::MidiBuffer midi;
    for (int block = 0; block < 20; ++block)
        processor.processBlock(buffer, midi);

    QuorvastineAudioProcessorEditor editor(processor);
    for (const int width : {900, 1350})
    {
        const auto image =
            snapshot::renderToPng(editor, width, width * 7 / 9,
                                  juce::File(QUORVASTINE_SNAPSHOT_DIR)
                                      .getChildFile("editor-playing-" + juce::String(width) + ".png"));
        ASSERT_TRUE(image.isValid());

        // The visualiser's area (303, 178, 295 x 257 at the design size) holds lit bars in all three rows.
        const auto scale = width / 900.0f;
        for (const int row : {0, 1, 2})
        {
            const auto y = (int)((178 + 10 + row * 80 + 74) * scale);
            int lit = 0;
            for (int x = (int)(312 * scale); x < (int)(590 * scale); ++x)
                lit += brightness(image, x, y) > brightness(image, x, (int)((178 + 9) * scale)) + 30 ? 1 : 0;
            EXPECT_GT(lit, 0) << width << " row " << row;
        }
    }
}
