#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

// Microtuning: Scala scale (.scl) and keyboard mapping (.kbm) files, and the table of MIDI note
// frequencies they give.
//
// Without a .kbm a scale starts on middle C: note 60 plays degree 0 at 261.6255653 Hz (its
// equal-tempered pitch with A4 = 440 Hz), and every key up or down plays the next degree.
//
// Keys a .kbm leaves unmapped (an "x" entry, a key past the end of the mapping, or a key outside
// its first..last range) sound at the pitch of the nearest mapped key below them, or above them
// when there is none below: every key always sounds, and the drone never falls silent on one.

// A scale from a .scl text. Degree 0 is 1/1; degrees 1..n are the file's pitches, the last being
// the period (usually the octave, 2/1).
struct ScalaScale
{
    juce::String description;
    // Frequency ratio of degrees 1..n to degree 0: exact where the file gives a ratio.
    std::vector<double> ratios;
};

// A keyboard mapping from a .kbm text.
struct KeyboardMapping
{
    int mapSize = 0; // 0: linear, every key the next degree
    int firstNote = 0, lastNote = 127;
    int middleNote = 60;
    int referenceNote = 60;
    double referenceFrequency = 261.6255653005986;
    int octaveDegree = 0; // 0: the scale's period
    // One entry per mapped key from the middle note up; -1 for "x" (unmapped).
    std::vector<int> degrees;
};

// Parse the text of a .scl or .kbm file. On failure the result's message says what is wrong and
// where (a line number), and the output is unspecified.
juce::Result parseScalaScale(const juce::String& text, ScalaScale& scale);
juce::Result parseKeyboardMapping(const juce::String& text, KeyboardMapping& mapping);

// The frequency in Hz of every MIDI note 0..127.
using NoteFrequencies = std::array<double, 128>;

// A complete tuning: the .scl and .kbm texts it was made from, their names, and the note table.
// A default-constructed tuning is 12-tone equal temperament with A4 (note 69) = 440 Hz.
class Tuning
{
public:
    static constexpr int numNotes = 128;
    static constexpr int maxScaleNotes = 1024;
    static constexpr juce::int64 maxFileBytes = 1024 * 1024;
    static constexpr double minFrequency = 1.0, maxFrequency = 100000.0;

    Tuning();

    // Builds a tuning from file texts. The mapping may be empty (the scale starts on middle C); a
    // mapping without a scale is refused, and so is a text holding a character that the XML of a
    // saved sound cannot carry (a control character other than tab and line ends, a UTF-16
    // surrogate, U+FFFE or U+FFFF). The names keep only the characters XML can carry. Leaves result
    // untouched on failure; the message names the file and, where it can, the line.
    static juce::Result fromText(const juce::String& scaleName, const juce::String& scaleText,
                                 const juce::String& mappingName, const juce::String& mappingText,
                                 Tuning& result);

    // Reads a .scl file and, if mapping is not File(), a .kbm file. Leaves result untouched on failure.
    static juce::Result fromFiles(const juce::File& scale, const juce::File& mapping, Tuning& result);

    // Reads a tuning file as text: a regular file (never a folder, device or pipe) of at most
    // maxFileBytes, well-formed UTF-8, no zero bytes; a leading byte-order mark is dropped.
    static juce::Result readTextFile(const juce::File& file, juce::String& text);

    bool isEqualTemperament() const { return scaleText.isEmpty(); }

    // "12-TET" for the default, otherwise the file names without extensions ("ji-5-limit",
    // or "ji-5-limit + a-440" with a mapping).
    juce::String getName() const;
    // The scale's description line (empty for the default).
    const juce::String& getDescription() const { return description; }

    const juce::String& getScaleName() const { return scaleName; }
    const juce::String& getScaleText() const { return scaleText; }
    const juce::String& getMappingName() const { return mappingName; }
    const juce::String& getMappingText() const { return mappingText; }

    const NoteFrequencies& getFrequencies() const { return frequencies; }
    double getFrequency(int note) const { return frequencies[(size_t)juce::jlimit(0, numNotes - 1, note)]; }

private:
    juce::String scaleName, scaleText, mappingName, mappingText, description;
    NoteFrequencies frequencies{};
};
