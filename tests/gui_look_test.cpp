// The window's look, checked in pixels: pictures painted in memory with the look-and-feel installed
// as the default, as the editor installs it. Every picture is also written to the build folder
// (snapshots/) so that it can be looked at.

#include "BinaryData.h"
#include "ColourPalette.h"
#include "ComponentSnapshot.h"
#include "ModuleHeaderBar.h"
#include "PolvaneWorksLook.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// A GoogleTest global environment that keeps one JUCE GUI initialiser alive for the whole run, so
// every test below can create components, fonts and images without setting JUCE up itself.
class JuceGui : public ::testing::Environment
{
public:
    // SetUp runs once before the first test and TearDown once after the last, so the initialiser
    // spans all tests rather than each one.
    void SetUp() override { gui = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    void TearDown() override { gui.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui;
};

// GoogleTest takes ownership of the environment; the pointer is kept only so the registration runs
// during static initialisation, and nothing reads it afterwards.
[[maybe_unused]] auto* const juceGui = ::testing::AddGlobalTestEnvironment(new JuceGui);

juce::File snapshotFile(const juce::String& name)
{
    return juce::File(QUORVASTINE_SNAPSHOT_DIR).getChildFile("gui_look").getChildFile(name + ".png");
}

juce::String hex(juce::Colour c)
{
    // Padding to eight digits keeps leading zeros visible for colours with a small alpha, so
    // failure messages always show all four channels.
    return "0x" + juce::String::toHexString(static_cast<int>(c.getARGB())).paddedLeft('0', 8);
}

::testing::AssertionResult colourNear(juce::Colour actual, juce::Colour expected, int tolerance = 2)
{
    // Each channel, alpha included, may differ by at most the tolerance, inclusive: with the
    // default 2, 0xff15769a is near 0xff137698 (differences 2, 0, 0, 2), but 0xff16769a is not.
    const auto channelsNear = [tolerance](int a, int b) { return std::abs(a - b) <= tolerance; };
    if (channelsNear(actual.getAlpha(), expected.getAlpha()) &&
        channelsNear(actual.getRed(), expected.getRed()) &&
        channelsNear(actual.getGreen(), expected.getGreen()) &&
        channelsNear(actual.getBlue(), expected.getBlue()))
        return ::testing::AssertionSuccess();

    // The failure carries both colours in hex; callers stream the pixel position after it.
    return ::testing::AssertionFailure() << "colour " << hex(actual) << ", expected " << hex(expected);
}

// Yields null when the data cannot be parsed, which the asset test asserts against; BinaryData
// sizes are int and are cast for the JUCE call.
std::unique_ptr<juce::Drawable> parse(const char* data, int size)
{
    return juce::Drawable::createFromImageData(data, static_cast<size_t>(size));
}

/** The look-and-feel set up as the editor sets it up: knob images, default look, control colours. */
class LookTest : public ::testing::Test
{
protected:
    // The look is installed as the process-wide default, so components created later in a test
    // paint through it without being told to.
    LookTest()
    {
        look.setKnobImages(parse(BinaryData::knob_back_svg, BinaryData::knob_back_svgSize),
                           parse(BinaryData::knob_front_svg, BinaryData::knob_front_svgSize));
        juce::LookAndFeel::setDefaultLookAndFeel(&look);

        // The shade derived here is pinned by the palette test to 0xff121212, and it is shared by
        // sliders, menus, buttons and combo boxes.
        const auto controlBackground = palette->panelBackground.withMultipliedBrightness(0.7f);
        look.setColour(juce::Slider::backgroundColourId, controlBackground);
        look.setColour(juce::PopupMenu::backgroundColourId, controlBackground);
        look.setColour(juce::TextButton::buttonColourId, controlBackground);
        look.setColour(juce::ComboBox::backgroundColourId, controlBackground);
    }

    // Clearing the default before the member look is destroyed keeps JUCE from holding a pointer
    // to a dead look-and-feel between tests.
    ~LookTest() override { juce::LookAndFeel::setDefaultLookAndFeel(nullptr); }

    // Every SharedResourcePointer to ColourPalette refers to the same instance, so the colours
    // read here are the ones the look uses.
    juce::SharedResourcePointer<ColourPalette> palette;
    pvwk::gui::PolvaneWorksLook look;
};

//==============================================================================
TEST(Palette, IsOneSharedInstanceWithTheDerivedControlShades)
{
    juce::SharedResourcePointer<ColourPalette> first;
    juce::SharedResourcePointer<ColourPalette> second;
    // Two holders must see one object, compared by address.
    EXPECT_EQ(&first.get(), &second.get());

    // The shades the editor and the header bars derive from the panel background.
    EXPECT_EQ(first->panelBackground.withMultipliedBrightness(0.7f).getARGB(), 0xff121212u);
    // This 0.8 shade is the background the header bar test expects around its mark.
    EXPECT_EQ(first->panelBackground.withMultipliedBrightness(0.8f).getARGB(), 0xff141414u);
}

//==============================================================================
struct AssetCase
{
    // Used both for SCOPED_TRACE and for the snapshot file name.
    const char* name;
    const char* data;
    int size;
    // The expected content area of the SVG canvas, also the unscaled size the picture is painted
    // at.
    float width, height;
    // Whether the artwork contains white: replaceColour must then report a change and the painted
    // picture must contain at least one opaque white pixel.
    bool whiteArtwork;
};

const AssetCase assetCases[] = {
    {"filter_lpf", BinaryData::filter_lpf_svg, BinaryData::filter_lpf_svgSize, 500, 150, true},
    {"filter_hpf", BinaryData::filter_hpf_svg, BinaryData::filter_hpf_svgSize, 500, 150, true},
    {"keytrack", BinaryData::keytrack_svg, BinaryData::keytrack_svgSize, 500, 150, true},
    {"PW_Icon", BinaryData::PW_Icon_svg, BinaryData::PW_Icon_svgSize, 3000, 3000, true},
    {"ConfigIco", BinaryData::ConfigIco_svg, BinaryData::ConfigIco_svgSize, 200, 200, true},
    {"knob_front", BinaryData::knob_front_svg, BinaryData::knob_front_svgSize, 420, 420, false},
    {"knob_back", BinaryData::knob_back_svg, BinaryData::knob_back_svgSize, 600, 600, false},
    {"QuorvastineLogo", BinaryData::QuorvastineLogo_svg, BinaryData::QuorvastineLogo_svgSize, 600, 100, true},
};

/** Paints the whole canvas of a picture, scaled. */
juce::Image paintDrawable(const juce::Drawable& drawable, float width, float height, float scale)
{
    // The image starts fully transparent and its size is rounded from the scaled canvas, e.g.
    // PW_Icon at 3000 × 3000 with scale 400 / 3000 gives 400 × 400.
    juce::Image image(juce::Image::ARGB, juce::roundToInt(width * scale), juce::roundToInt(height * scale),
                      true);
    juce::Graphics g(image);
    // Full opacity; the transform scales the drawable's own coordinates, so the canvas maps onto
    // the whole image.
    drawable.draw(g, 1.0f, juce::AffineTransform::scale(scale));
    return image;
}

TEST(Assets, EachPictureParsesAtItsCanvasSizeAndOnlyWhiteIsRecoloured)
{
    // The recolouring target; each white pixel of a white asset must come out within the default
    // tolerance of it.
    const juce::Colour accent(0xff137698);

    for (const auto& asset : assetCases)
    {
        SCOPED_TRACE(asset.name);
        const auto drawable = parse(asset.data, asset.size);
        // ASSERT in this loop ends the whole test, so a failing asset stops the later ones from
        // being checked.
        ASSERT_NE(drawable, nullptr);
        const auto* const composite = dynamic_cast<juce::DrawableComposite*>(drawable.get());
        ASSERT_NE(composite, nullptr);
        // The parsed canvas must match the SVG's declared size exactly, starting at the origin.
        EXPECT_EQ(composite->getContentArea(), juce::Rectangle<float>(0, 0, asset.width, asset.height));

        // Widths above 400 are scaled down and smaller pictures are never enlarged: filter_lpf at
        // 500 gets 0.8 (400 × 120), ConfigIco at 200 keeps scale 1.
        const float scale = juce::jmin(1.0f, 400.0f / asset.width);
        const auto original = paintDrawable(*drawable, asset.width, asset.height, scale);
        snapshot::savePng(original, snapshotFile(juce::String("asset_") + asset.name));

        // A second parse keeps the first drawable untouched, so the two pictures differ only by
        // the recolouring.
        const auto recoloured = parse(asset.data, asset.size);
        EXPECT_EQ(recoloured->replaceColour(juce::Colours::white, accent), asset.whiteArtwork);
        const auto after = paintDrawable(*recoloured, asset.width, asset.height, scale);

        // The shapes stay where they were; white artwork turns accent, other colours stay.
        int whitePixels = 0;
        for (int y = 0; y < original.getHeight(); ++y)
            for (int x = 0; x < original.getWidth(); ++x)
            {
                const auto was = original.getPixelAt(x, y);
                const auto now = after.getPixelAt(x, y);
                // The alpha of every pixel stays within 1, showing that no shape moved or changed
                // coverage.
                ASSERT_NEAR(now.getAlpha(), was.getAlpha(), 1) << x << ", " << y;
                // No opaque white pixel may survive in any asset, white or not.
                ASSERT_NE(now.getARGB(), 0xffffffffu) << x << ", " << y;

                // Only exactly opaque white pixels are counted; anti-aliased edges blend with the
                // new colour and are checked only by their alpha.
                if (was.getARGB() == 0xffffffffu)
                {
                    ++whitePixels;
                    ASSERT_TRUE(colourNear(now, accent)) << x << ", " << y;
                }
                else if (!asset.whiteArtwork)
                {
                    // For artwork without white, nothing may change at all, pixel for pixel.
                    ASSERT_EQ(now, was) << x << ", " << y;
                }
            }
        // White artwork must show some pure white before recolouring and other artwork none, tying
        // the table's flag to what is actually drawn.
        EXPECT_EQ(whitePixels > 0, asset.whiteArtwork);
    }
}

//==============================================================================
TEST_F(LookTest, EveryFontRequestComesOutAsTheEmbeddedRobotoMedium)
{
    // The typeface the look returns for a default font; every request below is compared with this
    // pointer, not just with its name.
    const auto embedded = look.getTypefaceForFont(juce::Font());
    ASSERT_NE(embedded, nullptr);
    EXPECT_EQ(embedded->getName(), "Roboto");
    EXPECT_EQ(embedded->getStyle(), "Medium");

    // The requests vary size, bold and italic style, a serif family, the monospaced name and an
    // explicit Roboto, and include the look's own menu and combo box fonts; the temporary combo
    // box lives until the array is built.
    const juce::Font requests[] = {
        juce::Font(14.0f),
        juce::Font(12.0f, juce::Font::bold),
        juce::Font("DejaVu Serif", 20.0f, juce::Font::bold | juce::Font::italic),
        juce::Font(juce::Font::getDefaultMonospacedFontName(), 11.0f, juce::Font::plain),
        juce::Font("Roboto", 16.0f, juce::Font::plain),
        look.getPopupMenuFont(),
        look.getComboBoxFont(*std::make_unique<juce::ComboBox>()),
    };

    for (auto font : requests)
    {
        SCOPED_TRACE(font.toString().toStdString());
        // Pointer equality means every request resolves to the one embedded typeface object.
        EXPECT_EQ(font.getTypefacePtr(), embedded);
    }
}

// Without the fixture no look is installed at the start, so the first check sees JUCE's own font
// resolution.
TEST(LookFonts, EveryLookSharesOneTypefaceAndOnlyLooksResolveToIt)
{
    // A font resolved before any look exists, as a host's own window might.
    ASSERT_NE(juce::Font(15.0f).getTypefacePtr(), nullptr);

    // Lays out a fixed string and converts its glyphs into one path, so two typefaces can be
    // compared by the shapes they draw.
    const auto outlineOf = [](const juce::Font& font)
    {
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText(font, "Quorvastine 0123", 0.0f, 0.0f);
        juce::Path outline;
        glyphs.createPath(outline);
        return outline;
    };

    juce::Typeface::Ptr first;
    juce::Path firstOutline;
    // Two passes act as opening the window twice: each creates a new look, installs it, and
    // uninstalls it before the look goes out of scope.
    for (int opening = 0; opening < 2; ++opening)
    {
        SCOPED_TRACE(opening);
        pvwk::gui::PolvaneWorksLook look;
        juce::LookAndFeel::setDefaultLookAndFeel(&look);

        // A font built without a typeface resolves through the default look, so this shows the
        // installed look answering ordinary font requests.
        const auto typeface = juce::Font(15.0f).getTypefacePtr();
        EXPECT_EQ(typeface, look.getTypefaceForFont(juce::Font()));
        const auto outline = outlineOf(juce::Font(15.0f));
        // A non-empty outline shows the glyphs really come from a usable typeface.
        EXPECT_FALSE(outline.isEmpty());

        if (opening == 0)
        {
            first = typeface;
            firstOutline = outline;
        }
        else
        {
            // Reopening the window must not make another copy of the font.
            EXPECT_EQ(typeface, first);
            // Paths compare by their shapes, so the second look must draw the same glyphs as the
            // first.
            EXPECT_TRUE(outline == firstOutline);
        }
        juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
    }

    // With no look installed the default font must resolve to something else, so only a look leads
    // to the shared typeface.
    EXPECT_NE(juce::Font(15.0f).getTypefacePtr(), first);
}

//==============================================================================
struct HeaderCase
{
    // The bar's size in pixels; the mark's top is (height − 8) / 2 in integer arithmetic: 24 and
    // 25 give 8, 31 gives 11.
    int width, height;
    int markTop;
    // The expected bounds of the bar's single child: x 16, y 2, width − 18, height − 4, with a
    // 17-pixel bar giving width 0 rather than −1.
    juce::Rectangle<int> label;
};

TEST_F(LookTest, HeaderBarDrawsTheHollowSquareAndPlacesTheTitle)
{
    // Matches the panel background at 0.8 brightness pinned in the palette test.
    const juce::Colour background(0xff141414);
    const HeaderCase cases[] = {
        {200, 24, 8, {16, 2, 182, 20}},
        {17, 24, 8, {16, 2, 0, 20}},    // too narrow for a title
        {120, 25, 8, {16, 2, 102, 21}}, // odd height: the mark sits half a pixel high
        {120, 31, 11, {16, 2, 102, 27}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.width) + " x " + juce::String(c.height));
        ModuleHeaderBar bar("MIXER");
        const auto image = snapshot::renderToPng(
            bar, c.width, c.height,
            snapshotFile("header_" + juce::String(c.width) + "x" + juce::String(c.height)));

        // The title label must be the bar's only child.
        ASSERT_EQ(bar.getNumChildComponents(), 1);
        EXPECT_EQ(bar.getChildComponent(0)->getBounds(), c.label);

        // An 8 × 8 square at x 6 with a 4 × 4 hole inset by 2 leaves a ring two pixels wide.
        const juce::Rectangle<int> mark(6, c.markTop, 8, 8);
        const juce::Rectangle<int> hole(8, c.markTop + 2, 4, 4);
        // Columns are limited to the first 16, or fewer when the bar is narrower, and compared
        // exactly, so the mark must be drawn without anti-aliasing.
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < juce::jmin(16, c.width); ++x)
            {
                const bool white = mark.contains(x, y) && !hole.contains(x, y);
                ASSERT_EQ(image.getPixelAt(x, y), white ? juce::Colours::white : background)
                    << x << ", " << y;
            }
    }

    // The title is written in white to the right of the mark.
    ModuleHeaderBar bar("RANDOMIZER");
    const auto image = snapshot::render(bar, 200, 24);
    int titlePixels = 0;
    // Scans the title area (x 16 to 197, y 2 to 21) for bright pixels; more than 50 shows text was
    // drawn there.
    for (int y = 2; y < 22; ++y)
        for (int x = 16; x < 198; ++x)
            if (image.getPixelAt(x, y).getBrightness() > 0.9f)
                ++titlePixels;
    EXPECT_GT(titlePixels, 50);
}

//==============================================================================
class BarSliderTest : public LookTest
{
protected:
    BarSliderTest()
    {
        // Puts the slider and caption into the panel; the slider is 202 × 22, which fixes the
        // column numbers in the bar tests.
        setupBarSlider(slider, panel, palette->accent, caption, "CUT");
        panel.setSize(260, 100);
        slider.setBounds(20, 40, 202, 22);
    }

    /** Paints the bar without its value text and tells, column by column along its middle row,
        whether the column carries the fill. */
    std::vector<bool> filledColumns(const juce::String& name)
    {
        // Making the value text transparent leaves only the bar's fill and background on the
        // sampled row.
        slider.setColour(juce::Slider::textBoxTextColourId, juce::Colours::transparentBlack);
        slider.setColour(juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
        const auto image =
            snapshot::renderToPng(slider, slider.getWidth(), slider.getHeight(), snapshotFile(name));

        std::vector<bool> filled;
        // The middle row, 11 for the 22-pixel slider.
        const int row = slider.getHeight() / 2;
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto pixel = image.getPixelAt(x, row);
            // Columns 0 and 201 lie outside the bar; unless filled they must be transparent, while
            // unfilled columns inside it must be black.
            const bool inBar = x >= 1 && x < image.getWidth() - 1;
            // The fill must equal the accent exactly, so a blended edge column counts as unfilled
            // and fails the colour check.
            filled.push_back(pixel == palette->accent);
            if (pixel != palette->accent)
            {
                EXPECT_EQ(pixel, inBar ? juce::Colours::black : juce::Colours::transparentBlack)
                    << name << " column " << x;
            }
        }
        return filled;
    }

    juce::Component panel;
    juce::Slider slider;
    juce::Label caption;
};

TEST_F(BarSliderTest, IsAReadOnlyBarWithItsCaptionAttachedAbove)
{
    // A linear bar whose text box cannot be edited.
    EXPECT_EQ(slider.getSliderStyle(), juce::Slider::LinearBar);
    EXPECT_FALSE(slider.isTextBoxEditable());
    EXPECT_EQ(slider.getParentComponent(), &panel);
    EXPECT_EQ(caption.getParentComponent(), &panel);
    EXPECT_EQ(caption.getText(), "CUT");

    // For each placement the caption must share the slider's x and width and end exactly where the
    // slider begins, so it follows the slider when it moves.
    for (const auto bounds : {juce::Rectangle<int>(20, 40, 202, 22), juce::Rectangle<int>(35, 70, 150, 20)})
    {
        slider.setBounds(bounds);
        EXPECT_EQ(caption.getX(), bounds.getX());
        EXPECT_EQ(caption.getWidth(), bounds.getWidth());
        EXPECT_EQ(caption.getBottom(), bounds.getY());
    }

    slider.setRange(0.0, 100.0, 1.0);
    slider.setValue(40.0);
    // Saved only for viewing; nothing here is asserted on the picture.
    snapshot::renderToPng(panel, panel.getWidth(), panel.getHeight(), snapshotFile("bar_slider_panel"));
}

struct BarCase
{
    const char* name;
    double minimum, maximum, value;
    bool bipolar;
    // For example, 15 in 10 … 20 has proportion 0.5 and ends at 1 + 100 = 101, giving columns [1,
    // 101).
    int firstFilled, endFilled; // the filled columns [first, end) of the 202-pixel slider
};

// Bipolar bars fill between a two-pixel mark at zero and the value: −12 in −24 … 24 lies at 1 +
// 200 × 0.25 = 51, so columns 51 up to the mark's end at 102 are filled.
TEST_F(BarSliderTest, FillsFromTheStartOrFromZeroOutwards)
{
    // The bar itself spans columns 1 … 200; a value's position is 1 + 200 × its proportion.
    const BarCase cases[] = {
        {"bar_plain_min", 0.0, 1.0, 0.0, false, 0, 0},
        {"bar_plain_max", 0.0, 1.0, 1.0, false, 1, 201},
        {"bar_plain_mid", 10.0, 20.0, 15.0, false, 1, 101},
        {"bar_bipolar_zero", -24.0, 24.0, 0.0, true, 100, 102},     // only the two-pixel mark
        {"bar_bipolar_minus12", -24.0, 24.0, -12.0, true, 51, 102}, // quarter point to the mark
        {"bar_bipolar_plus24", -24.0, 24.0, 24.0, true, 100, 201},  // mark to the right edge
        {"bar_bipolar_10_20", 10.0, 20.0, 15.0, true, 0, 101},      // plain bar plus a mark at the left edge
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        slider.setRange(c.minimum, c.maximum);
        slider.setValue(c.value, juce::dontSendNotification);
        // The property is read while painting, so setting it after the value still takes effect.
        slider.getProperties().set("bipolar", c.bipolar);

        const auto filled = filledColumns(c.name);
        // Every column is checked, so stray fill anywhere in the bar fails.
        for (int x = 0; x < static_cast<int>(filled.size()); ++x)
            EXPECT_EQ(filled[static_cast<size_t>(x)], x >= c.firstFilled && x < c.endFilled)
                << "column " << x;
    }
}

TEST_F(BarSliderTest, ValueTextStaysWholeWhereTheFillEdgeRunsThroughIt)
{
    // The fill ends in the middle of the text: the glyphs are solid white on both sides of the
    // edge, and a dark halo keeps the fill from touching them.
    slider.setRange(0.0, 100.0, 0.001);
    slider.setValue(50.0, juce::dontSendNotification);
    const auto image = snapshot::renderToPng(slider, slider.getWidth(), slider.getHeight(),
                                             snapshotFile("bar-text-across-fill"));
    // 101 for the 202-pixel slider, where 50 of 100 ends the fill (1 + 200 × 0.5).
    const int edge = slider.getWidth() / 2;
    int solidLeft = 0, solidRight = 0, touching = 0;
    // The border rows and columns are skipped so the neighbour lookups stay inside the image.
    for (int y = 1; y < image.getHeight() - 1; ++y)
        for (int x = 1; x < image.getWidth() - 1; ++x)
        {
            if (image.getPixelAt(x, y) != juce::Colours::white)
                continue;
            // White pixels are counted on each side of the edge to show the text is solid over
            // both fill and background.
            ++(x < edge ? solidLeft : solidRight);
            for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}})
                touching += image.getPixelAt(x + dx, y + dy) == palette->accent ? 1 : 0;
        }
    EXPECT_GT(solidLeft, 4);
    EXPECT_GT(solidRight, 4);
    // No white pixel may have an accent neighbour in any of the four directions.
    EXPECT_EQ(touching, 0);
}

TEST_F(BarSliderTest, OnlyABipolarPropertyOfExactlyOneSelectsTheBipolarDrawing)
{
    slider.setRange(-24.0, 24.0);
    slider.setValue(0.0, juce::dontSendNotification);

    // The integer 2, zero, false and a string: none is exactly one, so each must draw plainly.
    for (const auto& property : {juce::var(2), juce::var(0), juce::var(false), juce::var("bipolar")})
    {
        slider.getProperties().set("bipolar", property);
        const auto filled = filledColumns("bar_not_bipolar");
        // Drawn plain: filled from the left edge to the middle, no mark beyond it.
        EXPECT_TRUE(filled[1]);
        EXPECT_TRUE(filled[100]);
        EXPECT_FALSE(filled[101]);
    }
}

//==============================================================================
class KnobTest : public LookTest
{
protected:
    KnobTest()
    {
        // Configures the knob inside the panel; each picture is painted at 100 × 100.
        setupRotaryKnob(knob, panel, palette->accent);
        panel.setSize(100, 100);
    }

    juce::Image paint(const juce::String& name)
    {
        // Renders only the knob and saves the picture under the given name.
        return snapshot::renderToPng(knob, size, size, snapshotFile(name));
    }

    /** The pixel at a radius (a proportion of R) and an angle (clockwise from 12 o'clock). */
    juce::Colour at(const juce::Image& image, float proportionOfRadius, float angle) const
    {
        // Converts polar to pixel with the angle clockwise from 12 o'clock and truncates toward
        // zero: proportion 0.5 at angle 0 gives r 24 and pixel (50, 26).
        const float r = proportionOfRadius * radius;
        return image.getPixelAt(static_cast<int>(centre + r * std::sin(angle)),
                                static_cast<int>(centre - r * std::cos(angle)));
    }

    static constexpr int size = 100;
    // With proportion 0.825 the ring sample lies 39.6 pixels from the centre.
    static constexpr float radius = 48.0f; // half the size less 2
    static constexpr float centre = 50.0f;
    static constexpr float ring = 0.825f; // between the front image (0.75) and the end of the arc (0.9)
    // 21.6 pixels from the centre, inside the pointer's span.
    static constexpr float pointer = 0.45f;
    static constexpr float pi = juce::MathConstants<float>::pi;

    const juce::Colour body{0xff1d1d1d}; // the back image under the ring
    const juce::Colour face{0xff333333}; // the front image's centre under the pointer

    juce::Component panel;
    juce::Slider knob;
};

struct KnobCase
{
    const char* name;
    double minimum, maximum, value;
    bool bipolar;
    // Arc angles lie between 1.2 and 2.8, where 2.0 is 12 o'clock.
    std::vector<float> arcAt, noArcAt; // angles, in units of π, clockwise from 12 o'clock
};

// The pointer angle is 1.2π + 1.6π × proportion; bipolar 0.75 in −1 … 1 has proportion 0.875,
// giving 2.6π, so the arc covers 2.1 and 2.4 but not 2.7.
TEST_F(KnobTest, ArcRunsFromTheStartOrFromTheTopToThePointer)
{
    EXPECT_EQ(knob.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    EXPECT_EQ(knob.getTextBoxPosition(), juce::Slider::NoTextBox);

    const std::vector<KnobCase> cases = {
        {"knob_plain_min", 0.0, 1.0, 0.0, false, {}, {1.3f, 1.6f, 1.9f, 2.1f, 2.4f, 2.7f}},
        {"knob_plain_max", 0.0, 1.0, 1.0, false, {1.25f, 1.6f, 1.9f, 2.1f, 2.4f, 2.75f}, {}},
        {"knob_plain_mid", 0.0, 1.0, 0.5, false, {1.3f, 1.6f, 1.9f}, {2.1f, 2.4f, 2.7f}},
        {"knob_bipolar_centre", -1.0, 1.0, 0.0, true, {}, {1.3f, 1.6f, 1.9f, 2.1f, 2.4f, 2.7f}},
        {"knob_bipolar_above", -1.0, 1.0, 0.75, true, {2.1f, 2.4f}, {1.3f, 1.6f, 1.9f, 2.7f}},
        {"knob_bipolar_below", -1.0, 1.0, -0.75, true, {1.6f, 1.9f}, {1.3f, 2.1f, 2.4f, 2.7f}},
    };

    // The arc is expected as the accent at 80 % alpha over the back image's body colour.
    const auto arc = body.overlaidWith(palette->accent.withAlpha(0.8f));

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        knob.setRange(c.minimum, c.maximum);
        knob.setValue(c.value, juce::dontSendNotification);
        knob.getProperties().set("bipolar", c.bipolar);
        const auto image = paint(c.name);

        for (auto angle : c.arcAt)
            EXPECT_TRUE(colourNear(at(image, ring, angle * pi), arc)) << "angle " << angle << " π";
        for (auto angle : c.noArcAt)
            EXPECT_TRUE(colourNear(at(image, ring, angle * pi), body)) << "angle " << angle << " π";

        // The pointer, between 30 % and 60 % of the radius, points at the value.
        const float angle = static_cast<float>(1.2 + 1.6 * knob.valueToProportionOfLength(c.value)) * pi;
        EXPECT_TRUE(colourNear(at(image, pointer, angle), palette->accent));
        // Half a turn away at the same radius only the face shows, so the pointer is drawn on one
        // side only.
        EXPECT_TRUE(colourNear(at(image, pointer, angle + pi), face));
    }
}

TEST_F(KnobTest, DisabledKnobDimsOnlyItsArcAndPointer)
{
    knob.setRange(0.0, 1.0);
    knob.setValue(1.0, juce::dontSendNotification);
    const auto enabled = paint("knob_enabled");
    panel.setEnabled(false); // through the parent, as a disabled panel would
    const auto disabled = paint("knob_disabled");

    // The pointer angle for the maximum value, proportion 1.
    const float end = 2.8f * pi;
    EXPECT_TRUE(
        colourNear(at(disabled, ring, 2.0f * pi), body.overlaidWith(palette->accent.withAlpha(0.4f))));
    EXPECT_TRUE(colourNear(at(disabled, pointer, end), face.overlaidWith(palette->accent.withAlpha(0.5f))));

    // The images are unchanged: the black rim, the back's body beyond the arc and the front's face.
    for (const auto& [proportion, angle] :
         {std::pair{0.97f, 0.3f}, std::pair{0.85f, 1.0f}, std::pair{0.45f, 1.0f}, std::pair{0.65f, 0.5f}})
        EXPECT_EQ(at(disabled, proportion, angle * pi), at(enabled, proportion, angle * pi));
    // The rim sample is pure black in both pictures.
    EXPECT_EQ(at(disabled, 0.97f, 0.3f * pi), juce::Colours::black);
}

TEST_F(KnobTest, WithoutImagesAPlainKnobGetsADarkGreyFace)
{
    // Removing both images makes the look fall back to a flat face.
    look.setKnobImages(nullptr, nullptr);
    knob.setValue(0.0, juce::dontSendNotification);
    const auto image = paint("knob_no_images");

    // At half the radius the face is exactly dark grey, and near the edge nothing is drawn.
    EXPECT_EQ(at(image, 0.5f, pi), palette->darkGrey);
    EXPECT_EQ(at(image, 0.95f, pi).getAlpha(), 0);
}

//==============================================================================
TEST_F(LookTest, ButtonIsDarkenedOnlyWhilePressed)
{
    juce::TextButton button;
    button.setColour(juce::TextButton::buttonColourId, palette->accent);
    // Renders a 100 × 30 button and samples its centre pixel, away from the outline and text.
    const auto centreOf = [&](const juce::String& name)
    { return snapshot::renderToPng(button, 100, 30, snapshotFile(name)).getPixelAt(50, 15); };

    EXPECT_EQ(centreOf("button_normal"), palette->accent);
    button.setState(juce::Button::buttonOver);
    // Hovering leaves the colour unchanged; only the pressed state darkens it.
    EXPECT_EQ(centreOf("button_over"), palette->accent);
    button.setState(juce::Button::buttonDown);
    EXPECT_TRUE(colourNear(centreOf("button_down"), palette->accent.withMultipliedBrightness(0.7f), 1));
    button.setState(juce::Button::buttonNormal);
    button.setEnabled(false);
    // A disabled button draws its colour at half alpha, within 3 per channel.
    EXPECT_TRUE(colourNear(centreOf("button_disabled"), palette->accent.withAlpha(0.5f), 3));
}

TEST_F(LookTest, ButtonCornersAreSquareOnlyWhereConnectedLeftOrRight)
{
    struct Case
    {
        int flags;
        bool squareLeft, squareRight;
    };
    // Connection at top or bottom leaves all four corners rounded.
    const Case cases[] = {
        {0, false, false},
        {juce::Button::ConnectedOnLeft, true, false},
        {juce::Button::ConnectedOnRight, false, true},
        {juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight, true, true},
        {juce::Button::ConnectedOnTop | juce::Button::ConnectedOnBottom, false, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.flags);
        juce::TextButton button;
        button.setConnectedEdges(c.flags);
        const auto image =
            snapshot::renderToPng(button, 80, 24, snapshotFile("button_edges_" + juce::String(c.flags)));
        const auto corner = [&](int x, int y) { return image.getPixelAt(x, y); };

        // The top and bottom rows; with the columns 0 and 79 these are the four corner pixels.
        for (const auto y : {0, 23})
        {
            const auto none = juce::Colours::transparentBlack;
            // A square corner reaches the corner pixel with the outline grey; a rounded one leaves
            // it transparent.
            EXPECT_TRUE(colourNear(corner(0, y), c.squareLeft ? palette->outlineGrey : none, 3));
            EXPECT_TRUE(colourNear(corner(79, y), c.squareRight ? palette->outlineGrey : none, 3));
        }
    }
}

//==============================================================================
TEST_F(LookTest, ScrollBarIsAThinSlotWithoutButtons)
{
    // A vertical bar 8 pixels wide, the look's default width.
    juce::ScrollBar bar(true);
    EXPECT_EQ(look.getDefaultScrollbarWidth(), 8);
    EXPECT_EQ(look.getScrollbarButtonSize(bar), 0);

    bar.setRangeLimits(0.0, 100.0);
    // The thumb covers the upper half of the range, so in 100 pixels row 25 lies on it and row 75
    // in the slot.
    bar.setCurrentRange(0.0, 50.0);
    const auto image = snapshot::renderToPng(bar, 8, 100, snapshotFile("scrollbar"));
    EXPECT_EQ(image.getPixelAt(4, 25), palette->darkGrey);  // the thumb
    EXPECT_EQ(image.getPixelAt(4, 75), palette->lightGrey); // the slot below it
    // The thumb is inset by one pixel; only its faint outline reaches the edge column.
    EXPECT_TRUE(colourNear(image.getPixelAt(0, 25), palette->lightGrey, 16));
}

TEST_F(LookTest, TabsBehindTheFrontOneAreDarkenedAndUnderlined)
{
    juce::TabbedButtonBar bar(juce::TabbedButtonBar::TabsAtTop);
    bar.addTab("ONE", palette->accent, -1);
    bar.addTab("TWO", palette->accent, -1);
    bar.setCurrentTabIndex(0);
    const auto image = snapshot::renderToPng(bar, 200, 30, snapshotFile("tabs"));

    const auto front = bar.getTabButton(0)->getBounds();
    const auto back = bar.getTabButton(1)->getBounds();
    // Samples 12 pixels right of and 6 below each tab's top-left corner, inside the tab's fill.
    const auto sample = [&](juce::Rectangle<int> tab)
    { return image.getPixelAt(tab.getX() + 12, tab.getY() + 6); };
    EXPECT_TRUE(colourNear(sample(front), palette->accent));
    // The back tab's colour is darkened to 70 % brightness.
    EXPECT_TRUE(colourNear(sample(back), palette->accent.withMultipliedBrightness(0.7f)));
}

TEST_F(LookTest, TreeBoxShowsPlusWhenClosedAndMinusWhenOpen)
{
    for (const bool open : {false, true})
    {
        // A fresh transparent 16 × 16 image for each state.
        juce::Image image(juce::Image::ARGB, 16, 16, true);
        {
            // The inner block ends the Graphics context before the image is saved and sampled.
            juce::Graphics g(image);
            // The red colour passed in does not appear in the expected pixels; the box uses the
            // palette's greys.
            look.drawTreeviewPlusMinusBox(g, {0.0f, 0.0f, 16.0f, 16.0f}, juce::Colours::red, open, true);
        }
        snapshot::savePng(image, snapshotFile(open ? "tree_open" : "tree_closed"));

        // An 11-pixel box at (2, 2): outline, minus bar on row 7, plus bar on column 7.
        EXPECT_EQ(image.getPixelAt(1, 1).getAlpha(), 0);
        EXPECT_EQ(image.getPixelAt(2, 2), palette->darkGrey);
        EXPECT_EQ(image.getPixelAt(4, 4), palette->lightGrey);
        EXPECT_EQ(image.getPixelAt(5, 7), palette->darkGrey);
        // A pixel on the plus's vertical bar above the minus row: dark grey when closed, the box's
        // light fill when open.
        EXPECT_EQ(image.getPixelAt(7, 5), open ? palette->lightGrey : palette->darkGrey);
    }
}

} // namespace
