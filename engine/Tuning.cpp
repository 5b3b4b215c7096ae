/*
 * Turns Scala scale and keyboard-mapping texts into a table of 128 note frequencies, and checks
 * that the texts can be stored as XML. Tuning::fromFiles reads each file with readTextFile, which
 * limits the size, drops a byte-order mark and requires strict UTF-8, and then hands the texts to
 * fromText. fromText checks size and characters, parses the scale, parses the mapping if one is
 * given, and builds the table with buildTable. It writes result only after every step has
 * succeeded. Error messages carry line numbers counted over all lines, comments included, and
 * withName puts the file's stored name in front of them.
 */
#include "Tuning.h"

#include "BoundedFileReader.h"
#include "NumberText.h"

#include <cmath>
#include <optional>

namespace
{
// Reference frequency when no .kbm is given, so that key 60 plays degree 0 at this pitch; it
// equals KeyboardMapping's default.
constexpr double middleCHz = 261.6255653005986; // note 60 in 12-TET with A4 = 440 Hz
// Upper bound for a .kbm entry's degree. An entry beyond the scale size reaches later periods
// through degreeRatio, and buildTable then limits the resulting frequency.
constexpr int maxMappingValue = 1000000;

// The lines of a text with their numbers, counting from 1, without the comment lines ("!" first).
struct Line
{
    int number;
    juce::String text;
};

// Numbers count every line, including comment lines, so error messages point at the file as
// written. Example: "!c\nname\n5\n" splits into "!c", "name", "5" and "", the trailing empty one
// is dropped, and the result is {2,"name"},{3,"5"}.
std::vector<Line> contentLines(const juce::String& text)
{
    juce::StringArray lines;
    lines.addLines(text);
    if (!lines.isEmpty() && lines[lines.size() - 1].isEmpty())
        lines.remove(lines.size() - 1); // the end of the last line, not a line of its own
    std::vector<Line> result;
    for (int i = 0; i < lines.size(); ++i)
        if (!lines[i].trimStart().startsWithChar('!'))
            result.push_back({i + 1, lines[i]});
    return result;
}

juce::String firstToken(const juce::String& line)
{
    // Cuts at the first space and then at the first tab, so "3/2\tfifth x" and "3/2 fifth" both
    // give "3/2".
    return line.trim().upToFirstOccurrenceOf(" ", false, false).upToFirstOccurrenceOf("\t", false, false);
}

juce::Result lineError(int number, const juce::String& message)
{
    return juce::Result::fail("line " + juce::String(number) + ": " + message);
}

juce::String quoted(const juce::String& s)
{
    // Tokens longer than 40 characters are cut and marked with "..." so a message stays short.
    return "\"" + (s.length() > 40 ? s.substring(0, 40) + "..." : s) + "\"";
}

bool allDigits(const juce::String& s)
{
    return s.isNotEmpty() && s.containsOnly("0123456789");
}

// A whole number written with digits only (and an optional minus sign), within [minimum, maximum].
bool parseInt(const juce::String& token, int minimum, int maximum, int& value)
{
    const auto negative = token.startsWithChar('-');
    const auto digits = negative ? token.substring(1) : token;
    // The 9-digit cap keeps the value at or below 999,999,999, which fits in an int before the
    // range check. A lone "-" leaves no digits and fails, and "+5" is refused.
    if (!allDigits(digits) || digits.length() > 9)
        return false;
    value = negative ? -digits.getIntValue() : digits.getIntValue();
    return value >= minimum && value <= maximum;
}

// Digits and at most one dot, read the same way whatever the process's locale (strtod would
// expect a comma in a host running under a German or French locale).
bool parseUnsignedDecimal(const juce::String& body, double& value)
{
    return parseNumberText(body, value) && std::isfinite(value);
}

// A decimal number without exponent: optional sign, digits and at most one dot.
bool parseDecimal(const juce::String& token, double& value)
{
    const auto negative = token.startsWithChar('-');
    const auto body = negative || token.startsWithChar('+') ? token.substring(1) : token;
    // Requiring a digit refuses "." and "-.". Equal first and last dot positions allow at most one
    // dot. The sign is stripped before these checks, so "-701.955" is read as 701.955 and then
    // negated.
    if (body.isEmpty() || !body.containsOnly("0123456789.") || !body.containsAnyOf("0123456789") ||
        body.indexOfChar('.') != body.lastIndexOfChar('.') || body.length() > 40)
        return false;
    if (!parseUnsignedDecimal(body, value))
        return false;
    value = negative ? -value : value;
    return true;
}

// One pitch of a .scl: cents when it has a dot, otherwise a ratio "a/b" or a whole number "a".
juce::Result parsePitch(const Line& line, double& ratio)
{
    const auto token = firstToken(line.text);
    if (token.containsChar('.'))
    {
        double cents = 0.0;
        if (!parseDecimal(token, cents))
            return lineError(line.number, quoted(token) + " is not a number of cents");
        // 1200 cents gives 2.0, and -1200 gives 0.5. Very large positive cents overflow to
        // infinity and very large negative cents underflow to 0, and both are refused below.
        ratio = std::pow(2.0, cents / 1200.0);
        if (!std::isfinite(ratio) || ratio <= 0.0)
            return lineError(line.number, quoted(token) + " cents is out of range");
        return juce::Result::ok();
    }

    const auto numeratorText = token.upToFirstOccurrenceOf("/", false, false);
    const auto hasSlash = token.containsChar('/');
    // A bare whole number "5" gets the denominator "1" and becomes ratio 5.0. "3/" leaves an empty
    // denominator, and "3/2/1" leaves "2/1"; both then fail the digit check.
    const auto denominatorText =
        hasSlash ? token.fromFirstOccurrenceOf("/", false, false) : juce::String("1");
    // The sign is checked before the digit check so that a negative ratio gets its own message
    // instead of the generic one.
    if (numeratorText.startsWithChar('-') || denominatorText.startsWithChar('-'))
        return lineError(line.number, "the ratio " + quoted(token) + " is negative");
    if (!allDigits(numeratorText) || !allDigits(denominatorText))
        return lineError(line.number,
                         quoted(token) +
                             " is not a pitch: write cents with a dot (701.955) or a ratio (3/2)");
    if (numeratorText.length() > 18 || denominatorText.length() > 18)
        return lineError(line.number, "the ratio " + quoted(token) + " has too many digits");

    double numerator = 0.0, denominator = 0.0;
    if (!parseUnsignedDecimal(numeratorText, numerator) ||
        !parseUnsignedDecimal(denominatorText, denominator))
        return lineError(line.number, quoted(token) + " is not a ratio");
    // "0/1" and "3/0" are refused here, so every ratio is positive and finite.
    if (numerator == 0.0 || denominator == 0.0)
        return lineError(line.number, "the ratio " + quoted(token) + " has a zero in it");
    ratio = numerator / denominator;
    return juce::Result::ok();
}

// Rounds toward negative infinity, where C++ division truncates: floorDiv(-1, 12) gives q = 0, the
// remainder -1 is nonzero and the signs differ, so the result is -1. b must be nonzero; callers
// pass the scale size (at least 1 after a successful parse) or a map size already checked to be
// nonzero.
int floorDiv(int a, int b)
{
    const auto q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// The ratio of any degree, the scale repeated at its period in both directions.
double degreeRatio(const ScalaScale& scale, int degree)
{
    // Example with 12 ratios ending in 2.0: degree -1 gives periods -1 and step 11, so ratios[10]
    // * 0.5. Degree 12 gives periods 1 and step 0, so 1.0 * 2.0.
    const auto n = (int)scale.ratios.size();
    const auto periods = floorDiv(degree, n);
    const auto step = degree - periods * n;
    const auto base = step == 0 ? 1.0 : scale.ratios[(size_t)step - 1];
    return base * std::pow(scale.ratios.back(), periods);
}

// The ratio of a key to degree 0, or nothing when the mapping leaves the key unmapped.
std::optional<double> keyRatio(const ScalaScale& scale, const KeyboardMapping& mapping, int key)
{
    // A map size of 0 is linear: each key one degree above the one below, counted from the middle
    // note.
    const auto offset = key - mapping.middleNote;
    if (mapping.mapSize == 0)
        return degreeRatio(scale, offset);

    // Example with map size 12 and middle note 60: key 47 has offset -13, so repeats is -2 and
    // index is 11. Index 11 plays entry 11 two repeat periods down.
    const auto repeats = floorDiv(offset, mapping.mapSize);
    const auto index = offset - repeats * mapping.mapSize;
    // A .kbm may give fewer entries than its map size; the missing entries are unmapped, exactly
    // like "x" (-1).
    if (index >= (int)mapping.degrees.size() || mapping.degrees[(size_t)index] < 0)
        return std::nullopt;
    const auto octave =
        mapping.octaveDegree == 0 ? scale.ratios.back() : degreeRatio(scale, mapping.octaveDegree);
    return degreeRatio(scale, mapping.degrees[(size_t)index]) * std::pow(octave, repeats);
}

juce::String describeHz(double hz)
{
    return std::isfinite(hz) ? juce::String(hz, 3) + " Hz" : juce::String("a non-finite frequency");
}

juce::Result buildTable(const ScalaScale& scale, const KeyboardMapping& mapping, NoteFrequencies& table)
{
    // Every ratio is divided by the reference key's ratio, so the reference key sounds at exactly
    // referenceFrequency. The reference key only needs a mapped entry; it may lie outside
    // firstNote..lastNote.
    const auto reference = keyRatio(scale, mapping, mapping.referenceNote);
    if (!reference)
        return juce::Result::fail("the reference note " + juce::String(mapping.referenceNote) +
                                  " is unmapped");

    std::array<bool, Tuning::numNotes> mapped{};
    for (int key = 0; key < Tuning::numNotes; ++key)
    {
        if (key < mapping.firstNote || key > mapping.lastNote)
            continue;
        const auto ratio = keyRatio(scale, mapping, key);
        if (!ratio)
            continue;
        const auto hz = mapping.referenceFrequency * (*ratio / *reference);
        // One mapped key outside 1 Hz to 100 kHz fails the whole tuning, so no table with an
        // unusable pitch is ever returned.
        if (!std::isfinite(hz) || hz < Tuning::minFrequency || hz > Tuning::maxFrequency)
            return juce::Result::fail("note " + juce::String(key) + " would sound at " + describeHz(hz) +
                                      ", outside 1 Hz to 100 kHz (a .kbm with a narrower key range helps)");
        table[(size_t)key] = hz;
        mapped[(size_t)key] = true;
    }

    // Unmapped keys take the nearest mapped key below, or above when there is none below.
    int lowestMapped = -1;
    // Finds the lowest mapped key. None exists, for example, when every entry is "x".
    for (int key = 0; key < Tuning::numNotes && lowestMapped < 0; ++key)
        if (mapped[(size_t)key])
            lowestMapped = key;
    if (lowestMapped < 0)
        return juce::Result::fail("the mapping leaves every key unmapped");
    // Keys are filled in ascending order, so table[key - 1] is already final when it is read. With
    // keys 60..72 mapped, key 73 copies 72 and key 74 copies 73, while key 10 copies 60.
    for (int key = 0; key < Tuning::numNotes; ++key)
        if (!mapped[(size_t)key])
            table[(size_t)key] = key < lowestMapped ? table[(size_t)lowestMapped] : table[(size_t)key - 1];
    return juce::Result::ok();
}

// Declared early for withName; defined below with the XML character checks.
juce::String storableName(const juce::String& name);

// A message names its file by its name as stored, cut short: a name from a state may be long.
juce::Result withName(const juce::Result& result, const juce::String& name)
{
    const auto shown = storableName(name);
    // An ok result passes through unchanged. A name that loses all of its characters to
    // storableName gives the message without a prefix.
    if (result.wasOk() || shown.isEmpty())
        return result;
    return juce::Result::fail((shown.length() > 80 ? shown.substring(0, 80) + "..." : shown) + ": " +
                              result.getErrorMessage());
}

juce::String withoutExtension(const juce::String& name)
{
    // Only the last extension goes: "a.b.scl" gives "a.b", and ".scl" gives an empty name.
    return name.containsChar('.') ? name.upToLastOccurrenceOf(".", false, false) : name;
}
} // namespace

juce::Result parseScalaScale(const juce::String& text, ScalaScale& scale)
{
    if (text.trim().isEmpty())
        return juce::Result::fail("the file is empty");

    const auto lines = contentLines(text);
    if (lines.empty())
        return juce::Result::fail("the file holds only comments");

    // The first content line is the description even when blank; blank lines after it are skipped
    // before the note count.
    scale.description = lines[0].text.trim();
    size_t next = 1;
    while (next < lines.size() && lines[next].text.trim().isEmpty())
        ++next;
    if (next == lines.size())
        return juce::Result::fail("the file ends before the note count (truncated)");

    const auto& countLine = lines[next];
    const auto countText = firstToken(countLine.text);
    int count = 0;
    // allDigits runs first so that "-3" is refused as not a whole number; parseInt alone would
    // accept it and only fail the range.
    if (!allDigits(countText) || !parseInt(countText, 0, 1 << 30, count))
        return lineError(countLine.number, "the note count must be a whole number, not " + quoted(countText));
    if (count < 1)
        return lineError(countLine.number, "a scale needs at least one note");
    if (count > Tuning::maxScaleNotes)
        return lineError(countLine.number, "the scale has " + juce::String(count) + " notes; at most " +
                                               juce::String(Tuning::maxScaleNotes) + " are supported");

    scale.ratios.clear();
    for (size_t i = next + 1; i < lines.size(); ++i)
    {
        const auto& line = lines[i];
        if (line.text.trim().isEmpty())
            continue;
        // Checked before parsing, so any further non-blank line after the last expected pitch
        // fails here, even if it is not a pitch.
        if ((int)scale.ratios.size() == count)
            return lineError(line.number, "more pitches than the note count of " + juce::String(count));
        double ratio = 0.0;
        const auto parsed = parsePitch(line, ratio);
        if (parsed.failed())
            return parsed;
        scale.ratios.push_back(ratio);
    }

    if ((int)scale.ratios.size() < count)
        return juce::Result::fail("the note count is " + juce::String(count) + " but the file has " +
                                  juce::String((int)scale.ratios.size()) + " pitches (truncated?)");
    return juce::Result::ok();
}

juce::Result parseKeyboardMapping(const juce::String& text, KeyboardMapping& mapping)
{
    if (text.trim().isEmpty())
        return juce::Result::fail("the file is empty");

    // Blank lines are dropped entirely, so the seven header fields and the entries are simply the
    // non-blank, non-comment lines in order.
    std::vector<Line> lines;
    for (const auto& line : contentLines(text))
        if (line.text.trim().isNotEmpty())
            lines.push_back(line);

    static const char* const fields[] = {"map size",     "first note",     "last note",
                                         "middle note",  "reference note", "reference frequency",
                                         "octave degree"};
    constexpr int numFields = 7;
    // Since fewer than seven lines remain, lines.size() indexes a valid entry of fields and names
    // the first missing field.
    if (lines.size() < (size_t)numFields)
        return juce::Result::fail("the file ends before the " + juce::String(fields[lines.size()]) +
                                  " (truncated)");

    // values[5] is never set or read; the reference frequency goes straight into mapping.
    int values[numFields] = {};
    for (int f = 0; f < numFields; ++f)
    {
        const auto& line = lines[(size_t)f];
        const auto token = firstToken(line.text);
        if (f == 5)
        {
            double hz = 0.0;
            if (!parseDecimal(token, hz))
                return lineError(line.number,
                                 "the reference frequency must be a number, not " + quoted(token));
            if (!(hz >= Tuning::minFrequency && hz <= Tuning::maxFrequency))
                return lineError(line.number, "the reference frequency " + quoted(token) +
                                                  " Hz is outside 1 Hz to 100 kHz");
            mapping.referenceFrequency = hz;
            continue;
        }
        // The map size and octave degree are limited to the scale size bound, and the note fields
        // to MIDI keys 0..127.
        const auto maximum = f == 0 || f == 6 ? Tuning::maxScaleNotes : Tuning::numNotes - 1;
        if (!parseInt(token, 0, maximum, values[f]))
            return lineError(line.number, "the " + juce::String(fields[f]) +
                                              " must be a whole number from 0 to " + juce::String(maximum) +
                                              ", not " + quoted(token));
    }

    mapping.mapSize = values[0];
    mapping.firstNote = values[1];
    mapping.lastNote = values[2];
    mapping.middleNote = values[3];
    mapping.referenceNote = values[4];
    mapping.octaveDegree = values[6];
    if (mapping.firstNote > mapping.lastNote)
        return lineError(lines[2].number, "the last note lies below the first note");

    mapping.degrees.clear();
    // With map size 0, any entry line fails at once, because degrees.size() already equals
    // mapSize. Fewer entries than the map size are allowed, and keyRatio treats the rest as
    // unmapped.
    for (size_t i = numFields; i < lines.size(); ++i)
    {
        const auto& line = lines[i];
        if ((int)mapping.degrees.size() == mapping.mapSize)
            return lineError(line.number,
                             "more mapping entries than the map size of " + juce::String(mapping.mapSize));
        const auto token = firstToken(line.text);
        int degree = -1;
        // "x" or "X" leaves degree at -1, which keyRatio reads as unmapped.
        if (!token.equalsIgnoreCase("x") && !parseInt(token, 0, maxMappingValue, degree))
            return lineError(line.number,
                             "a mapping entry must be a scale degree or x, not " + quoted(token));
        mapping.degrees.push_back(degree);
    }
    return juce::Result::ok();
}

Tuning::Tuning()
{
    // Note 69 gives 440 Hz and note 60 gives 440 * 2^(-9/12), about 261.63 Hz.
    for (int note = 0; note < numNotes; ++note)
        frequencies[(size_t)note] = 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

namespace
{
// A tuning travels inside the host state and preset files as XML text. XML 1.0 cannot carry control
// characters other than tab, line feed and carriage return (not even as references), UTF-16
// surrogates, U+FFFE or U+FFFF: a state holding one could never be read again, and the whole sound
// would be lost with it. Files holding one are refused, and names lose them.
bool isControlCharacter(juce::juce_wchar c)
{
    // C0 controls other than tab, LF and CR, plus DEL (0x7f).
    return (c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7f;
}

bool xmlCanCarry(juce::juce_wchar c)
{
    // Refuses the surrogates D800..DFFF and FFFE/FFFF, and anything above 10FFFF.
    return !isControlCharacter(c) &&
           (c < 0xd800 || (c > 0xdfff && c < 0xfffe) || (c >= 0x10000 && c <= 0x10ffff));
}

juce::String codePoint(juce::juce_wchar c)
{
    // Pads to at least four hex digits: 0x1 gives "U+0001", and 0x1F600 stays five digits.
    return "U+" + juce::String::toHexString((juce::int64)c).toUpperCase().paddedLeft('0', 4);
}

// Fails, naming the line, when the text holds a character that XML cannot carry.
juce::Result checkStorable(const juce::String& text)
{
    int line = 1;
    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        // LF, or a CR not followed by LF, ends a line, so CRLF counts once at its LF. Control
        // characters are checked before xmlCanCarry so that their message names them as such.
        if (c == '\n' || (c == '\r' && *p != '\n'))
            ++line;
        else if (isControlCharacter(c))
            return lineError(line, "holds a control character (" + codePoint(c) +
                                       "), which a saved sound cannot carry");
        else if (!xmlCanCarry(c))
            return lineError(line,
                             "holds the character " + codePoint(c) + ", which a saved sound cannot carry");
    }
    return juce::Result::ok();
}

juce::String storableName(const juce::String& name)
{
    juce::String result;
    for (auto p = name.getCharPointer(); !p.isEmpty();)
        if (const auto c = p.getAndAdvance(); xmlCanCarry(c) && c != '\t' && c != '\n' && c != '\r')
            result += c;
    return result;
}

// The length of the well-formed UTF-8 sequence at bytes[0] (no overlong forms, no surrogates,
// nothing above U+10FFFF), or 0 if there is none.
size_t utf8SequenceLength(const juce::uint8* bytes, size_t remaining)
{
    const auto b0 = bytes[0];
    // The low/high bounds are only narrowed for the second byte; the bounds check against
    // remaining makes a sequence cut off at the end return 0.
    const auto continuation = [&](size_t i, juce::uint8 low = 0x80, juce::uint8 high = 0xbf)
    { return i < remaining && bytes[i] >= low && bytes[i] <= high; };
    if (b0 < 0x80)
        return 1;
    if (b0 >= 0xc2 && b0 <= 0xdf)
        return continuation(1) ? 2 : 0;
    if (b0 >= 0xe0 && b0 <= 0xef)
    {
        // After E0, a second byte of at least A0 refuses overlong forms; after ED, a second byte
        // of at most 9F refuses the surrogates.
        const auto low = b0 == 0xe0 ? 0xa0 : 0x80, high = b0 == 0xed ? 0x9f : 0xbf;
        return continuation(1, (juce::uint8)low, (juce::uint8)high) && continuation(2) ? 3 : 0;
    }
    if (b0 >= 0xf0 && b0 <= 0xf4)
    {
        // After F0, a second byte of at least 90 refuses overlong forms; after F4, a second byte
        // of at most 8F keeps the code point at or below U+10FFFF.
        const auto low = b0 == 0xf0 ? 0x90 : 0x80, high = b0 == 0xf4 ? 0x8f : 0xbf;
        return continuation(1, (juce::uint8)low, (juce::uint8)high) && continuation(2) && continuation(3) ? 4
                                                                                                          : 0;
    }
    return 0;
}

// Fails, naming the line, unless the bytes are well-formed UTF-8 without zero bytes.
juce::Result checkUtf8(const char* text, size_t size)
{
    const auto* bytes = reinterpret_cast<const juce::uint8*>(text);
    int line = 1;
    for (size_t i = 0; i < size;)
    {
        const auto b = bytes[i];
        // Checked first because a zero byte would otherwise pass as a valid one-byte sequence.
        if (b == 0)
            return juce::Result::fail("the file is not text (line " + juce::String(line) +
                                      " holds a zero byte)");
        // Counts lines the same way as checkStorable, so both kinds of error name the same line.
        if (b == '\n' || (b == '\r' && (i + 1 == size || bytes[i + 1] != '\n')))
            ++line;
        const auto length = utf8SequenceLength(bytes + i, size - i);
        if (length == 0)
            return lineError(line,
                             b == 0xed && i + 1 < size && bytes[i + 1] >= 0xa0 && bytes[i + 1] <= 0xbf
                                 ? juce::String("holds an encoded UTF-16 surrogate, which is not UTF-8 text")
                                 : juce::String("is not UTF-8 text"));
        i += length;
    }
    return juce::Result::ok();
}
} // namespace

juce::Result Tuning::fromText(const juce::String& scaleName, const juce::String& scaleText,
                              const juce::String& mappingName, const juce::String& mappingText,
                              Tuning& result)
{
    if (scaleText.isEmpty())
        return juce::Result::fail(mappingText.isEmpty()
                                      ? "no scale given"
                                      : "a keyboard mapping needs a scale (.scl) to go with it");
    // The size is measured in UTF-8 bytes, so texts that come from a saved state meet the same 1
    // MiB limit as files read by readTextFile.
    if ((juce::int64)scaleText.getNumBytesAsUTF8() > maxFileBytes)
        return withName(juce::Result::fail("the file is larger than 1 MiB"), scaleName);
    if ((juce::int64)mappingText.getNumBytesAsUTF8() > maxFileBytes)
        return withName(juce::Result::fail("the file is larger than 1 MiB"), mappingName);
    // Both texts are checked before parsing, so a bad character is reported even where the parser
    // would fail first on something else.
    if (const auto storable = checkStorable(scaleText); storable.failed())
        return withName(storable, scaleName);
    if (const auto storable = checkStorable(mappingText); storable.failed())
        return withName(storable, mappingName);

    ScalaScale scale;
    if (const auto parsed = parseScalaScale(scaleText, scale); parsed.failed())
        return withName(parsed, scaleName);

    KeyboardMapping mapping;
    // Without a .kbm the other fields keep their defaults: linear mapping, with key 60 as both
    // middle and reference note.
    mapping.referenceFrequency = middleCHz;
    if (mappingText.isNotEmpty())
        if (const auto parsed = parseKeyboardMapping(mappingText, mapping); parsed.failed())
            return withName(parsed, mappingName);

    NoteFrequencies table{};
    if (const auto built = buildTable(scale, mapping, table); built.failed())
        return withName(built, mappingText.isNotEmpty() ? scaleName + " with " + mappingName : scaleName);

    result.scaleName = storableName(scaleName);
    result.scaleText = scaleText;
    // The mapping name is stored only with a mapping text, so a name passed without a file is not
    // kept.
    result.mappingName = mappingText.isNotEmpty() ? storableName(mappingName) : juce::String();
    result.mappingText = mappingText;
    result.description = scale.description;
    result.frequencies = table;
    return juce::Result::ok();
}

juce::Result Tuning::readTextFile(const juce::File& file, juce::String& text)
{
    const auto name = storableName(file.getFileName());
    juce::MemoryBlock data;
    if (const auto read = readBoundedFile(file, (size_t)maxFileBytes, data); read.failed())
        return juce::Result::fail(name + ": " + read.getErrorMessage());
    // Checked before the byte-order mark is dropped, so a file holding only a mark passes here and
    // yields empty text.
    if (data.getSize() == 0)
        return juce::Result::fail(name + ": the file is empty");

    auto* bytes = static_cast<const char*>(data.getData());
    auto size = data.getSize();
    if (size >= 3 && (juce::uint8)bytes[0] == 0xef && (juce::uint8)bytes[1] == 0xbb &&
        (juce::uint8)bytes[2] == 0xbf)
    {
        bytes += 3;
        size -= 3;
    }
    if (const auto utf8 = checkUtf8(bytes, size); utf8.failed())
        return juce::Result::fail(name + ": " + utf8.getErrorMessage());

    // The byte-order mark is already skipped, so it never reaches the text, and the texts later
    // stored with the tuning never carry one.
    text = juce::String::fromUTF8(bytes, (int)size);
    return juce::Result::ok();
}

juce::Result Tuning::fromFiles(const juce::File& scale, const juce::File& mapping, Tuning& result)
{
    // Failing on File() here means fromText's "no scale given" case is only reached through text.
    if (scale == juce::File())
        return juce::Result::fail("a keyboard mapping needs a scale (.scl) to go with it");

    juce::String scaleText, mappingText;
    if (const auto read = readTextFile(scale, scaleText); read.failed())
        return read;
    // Without a mapping file, mappingText stays empty and fromText treats the scale as starting on
    // middle C.
    if (mapping != juce::File())
        if (const auto read = readTextFile(mapping, mappingText); read.failed())
            return read;
    return fromText(scale.getFileName(), scaleText, mapping.getFileName(), mappingText, result);
}

juce::String Tuning::getName() const
{
    // Any tuning with a scale text gets a name from its files, even one whose pitches equal
    // 12-TET.
    if (isEqualTemperament())
        return "12-TET";
    auto name = withoutExtension(scaleName);
    if (mappingText.isNotEmpty())
        name << " + " << withoutExtension(mappingName);
    return name;
}
