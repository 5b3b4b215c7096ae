/*
 * Tests ScaleQuantizer, which moves a note to a tone of the selected scale relative to a root,
 * against tables written out here rather than the quantizer's own. The local Scale enum gives the
 * index passed to setSelectedScale for each of the 14 scales, and expectedTables lists, per scale,
 * where each of the 12 pitch classes lands. withScale builds a quantizer with one scale selected.
 * The tests cover every note of every scale at root zero, hand-picked cases for rounding down,
 * transposition, small scales and clamping, idempotence for every root, and scale indices outside
 * the tables.
 */
#include "ScaleQuantizer.h"

#include <gtest/gtest.h>

#include <array>

namespace
{
enum Scale
{
    chromatic,
    major,
    minor,
    harmonicMajor,
    harmonicMinor,
    locrian,
    pyramidHexatonic,
    kung,
    hiraJoshi,
    ritsu,
    melaCitrambari,
    ragaBilwadala,
    maqamHijaz,
    gnossiennes
};

// Where each pitch class goes, per scale, written out independently of the quantizer's own tables.
const std::array<std::array<int, 12>, 14> expectedTables{{
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
    {0, 0, 2, 2, 4, 5, 5, 7, 7, 9, 9, 11},
    {0, 0, 2, 3, 3, 5, 5, 7, 8, 8, 10, 10},
    {0, 0, 2, 2, 4, 5, 5, 7, 8, 8, 8, 11},
    {0, 0, 2, 3, 3, 5, 5, 7, 8, 8, 8, 11},
    {0, 1, 1, 3, 3, 5, 6, 6, 8, 8, 10, 10},
    {0, 0, 2, 3, 3, 5, 6, 6, 6, 9, 9, 9},
    {0, 0, 2, 2, 4, 4, 6, 6, 6, 9, 9, 9},
    {0, 0, 2, 3, 3, 3, 3, 7, 8, 8, 8, 8},
    {0, 1, 1, 3, 3, 5, 5, 5, 8, 8, 10, 10},
    {0, 0, 2, 2, 4, 4, 6, 7, 7, 7, 10, 11},
    {0, 0, 0, 0, 4, 4, 4, 4, 4, 9, 9, 9},
    {0, 1, 1, 1, 4, 5, 5, 7, 8, 8, 10, 11},
    {0, 0, 2, 3, 3, 3, 6, 7, 7, 9, 10, 10},
}};

// Returned by value, so each check gets its own quantizer that differs from the default only in
// its scale.
ScaleQuantizer withScale(int scale)
{
    ScaleQuantizer quantizer;
    quantizer.setSelectedScale(scale);
    return quantizer;
}
} // namespace

TEST(ScaleQuantizer, EveryScaleAtRootZeroFollowsItsTableInEveryOctave)
{
    for (int scale = 0; scale < ScaleQuantizer::numScales; ++scale)
    {
        const auto quantizer = withScale(scale);
        for (int note = 0; note <= 127; ++note)
        {
            // The octave is kept and the pitch class replaced: major, note 61 gives 12 * 5 +
            // table[1] = 60 + 0 = 60.
            const auto expected = 12 * (note / 12) + expectedTables[(size_t)scale][(size_t)(note % 12)];
            EXPECT_EQ(quantizer.quantize(note, 0), expected) << "scale " << scale << ", note " << note;
        }
    }
}

TEST(ScaleQuantizer, SelectedCases)
{
    struct Case
    {
        int scale, root, note, expected;
    };
    // Worked root case: major at root 2 takes note 61 to 63, pitch class 3 maps to 2, giving 62,
    // and 62 - 2 = 60. Root 40 gives the same 126 as root 11 and root -4 the same as root 0, so
    // the root is held to 0...11.
    const Case cases[] = {
        // A note between two scale tones goes down, even when the upper one is nearer.
        {major, 0, 61, 60},
        {major, 0, 70, 69},
        {major, 0, 71, 71},
        {hiraJoshi, 0, 66, 63},
        // The root is added before the lookup and subtracted after: MAJOR at root 2 gives B-flat major.
        {major, 2, 60, 60},
        {major, 2, 61, 60},
        {major, 2, 62, 62},
        {major, 2, 63, 63},
        {major, 2, 64, 63},
        {major, 2, 65, 65},
        {major, 2, 66, 65},
        {major, 2, 67, 67},
        {major, 2, 68, 67},
        {major, 2, 69, 69},
        {major, 2, 70, 70},
        {major, 2, 71, 70},
        // Three tones only.
        {ragaBilwadala, 0, 60, 60},
        {ragaBilwadala, 0, 63, 60},
        {ragaBilwadala, 0, 64, 64},
        {ragaBilwadala, 0, 68, 64},
        {ragaBilwadala, 0, 69, 69},
        {ragaBilwadala, 0, 71, 69},
        // Results are clamped to 0...127; note and root are clamped before use.
        {major, 1, 0, 0},
        {major, 11, 127, 126},
        {major, 0, -20, 0},
        {major, 0, 300, 127},
        {major, -4, 61, 60},
        {major, 40, 127, 126},
        {chromatic, 7, 61, 61},
        {chromatic, 11, 127, 127},
    };

    for (const auto& c : cases)
        EXPECT_EQ(withScale(c.scale).quantize(c.note, c.root), c.expected)
            << "scale " << c.scale << ", root " << c.root << ", note " << c.note;
}

// Every result must already lie on the scale: quantizing it again with the same root must return
// it unchanged, for all 14 scales, 12 roots and 128 notes.
TEST(ScaleQuantizer, QuantizingIsIdempotentForEveryScaleAndRoot)
{
    for (int scale = 0; scale < ScaleQuantizer::numScales; ++scale)
    {
        const auto quantizer = withScale(scale);
        for (int root = 0; root < 12; ++root)
            for (int note = 0; note <= 127; ++note)
            {
                const auto once = quantizer.quantize(note, root);
                ASSERT_EQ(quantizer.quantize(once, root), once)
                    << "scale " << scale << ", root " << root << ", note " << note;
            }
    }
}

// A fresh quantizer starts on chromatic; indices -1, 14 and 99 are ignored and major stays
// selected, which the final quantize confirms by taking 61 down to 60.
TEST(ScaleQuantizer, ScaleIndexOutsideTheTablesKeepsTheSelection)
{
    ScaleQuantizer quantizer;
    EXPECT_EQ(quantizer.getSelectedScale(), chromatic);

    quantizer.setSelectedScale(major);
    for (const auto index : {-1, 14, 99})
    {
        quantizer.setSelectedScale(index);
        EXPECT_EQ(quantizer.getSelectedScale(), major) << index;
    }
    EXPECT_EQ(quantizer.quantize(61, 0), 60);
}
