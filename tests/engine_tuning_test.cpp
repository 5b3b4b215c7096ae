// Scala scales and keyboard mappings: the note table they give, the shipped tunings, the files that
// must be refused without touching the tuning in hand, and the bounded reader of files.
#include "BoundedFileReader.h"
#include "Tuning.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
#include <sys/stat.h>
#endif

namespace
{
// Holds the shipped .scl and .kbm files that shipped() and the mutation test read by name.
const juce::File tuningsFolder(QUORVASTINE_TUNINGS_DIR);

// Twelve-tone equal temperament with note 69 at 440 Hz; for example, note 60 gives 440 * 2^(-9/12)
// ≈ 261.6256 Hz, the c4 constant used below.
double equalTempered(int note)
{
    return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

// Interval from b up to a in cents, e.g. cents(880, 440) = 1200; the tests compare within a small
// cent tolerance rather than exact hertz.
double cents(double a, double b)
{
    return 1200.0 * std::log2(a / b);
}

// A parse failure is reported through EXPECT_TRUE, but the tuning is still returned, so a test
// using a bad text goes on and fails again on its frequencies.
Tuning fromText(const juce::String& scl, const juce::String& kbm = {})
{
    Tuning tuning;
    const auto result = Tuning::fromText("test.scl", scl, "test.kbm", kbm, tuning);
    EXPECT_TRUE(result.wasOk()) << result.getErrorMessage();
    return tuning;
}

// An empty mapping name passes a default juce::File, which the tuning reader receives as "no
// keyboard mapping".
Tuning shipped(const juce::String& scl, const juce::String& kbm = {})
{
    Tuning tuning;
    const auto result =
        Tuning::fromFiles(tuningsFolder.getChildFile(scl),
                          kbm.isEmpty() ? juce::File() : tuningsFolder.getChildFile(kbm), tuning);
    EXPECT_TRUE(result.wasOk()) << result.getErrorMessage();
    return tuning;
}

// The second pitch "200." has a trailing dot with no digits after it, so the reader must still
// treat it as a cents value.
const juce::String twelveTet = "12-tone equal temperament\n12\n100.0\n200.\n300.0\n400.0\n500.0\n600.0\n"
                               "700.0\n800.0\n900.0\n1000.0\n1100.0\n2/1\n";
// Degrees 1 to 11 of a 5-limit just scale; the mapping tests count from it, e.g. degree 4 is 5/4
// and degree 7 is 3/2.
const juce::String fiveLimit =
    "5-limit\n12\n16/15\n9/8\n6/5\n5/4\n4/3\n45/32\n3/2\n8/5\n5/3\n9/5\n15/8\n2/1\n";
} // namespace

TEST(Tuning, DefaultIsEqualTemperamentWithA440)
{
    const Tuning tuning;
    EXPECT_TRUE(tuning.isEqualTemperament());
    EXPECT_EQ(tuning.getName(), "12-TET");
    // Exact equality: the reference note must come out at exactly 440 Hz, not merely close to it.
    EXPECT_EQ(tuning.getFrequency(69), 440.0);
    for (int note = 0; note < Tuning::numNotes; ++note)
        EXPECT_DOUBLE_EQ(tuning.getFrequency(note), equalTempered(note)) << note;
}

TEST(Tuning, TwelveToneScaleMatchesTheDefault)
{
    // Without a mapping the scale starts on middle C at its equal-tempered pitch; with A4 = 440 Hz
    // as the reference the same scale gives the same table.
    const auto plain = fromText(twelveTet);
    // In mapping order these are: size 0 (linear), first key 0, last key 127, degree 0 on key 60,
    // reference key 69, 440 Hz, and octave degree 12.
    const auto referenced = fromText(twelveTet, "0\n0\n127\n60\n69\n440.0\n12\n");
    // A loaded scale is never reported as equal temperament, even when its table matches the
    // default.
    EXPECT_FALSE(plain.isEqualTemperament());
    for (int note = 0; note < Tuning::numNotes; ++note)
    {
        EXPECT_NEAR(cents(plain.getFrequency(note), equalTempered(note)), 0.0, 0.001) << note;
        EXPECT_NEAR(cents(referenced.getFrequency(note), equalTempered(note)), 0.0, 0.001) << note;
    }
}

TEST(Tuning, ShippedTuningsHaveTheirPublishedRatios)
{
    // Equal-tempered C4 (equalTempered(60)); unmapped scales put degree 0 here.
    const double c4 = 261.6255653005986;

    const auto ji5 = shipped("ji-5-limit.scl");
    EXPECT_EQ(ji5.getFrequency(60), c4);
    // A ratio of exactly 1.5 shows that the fifth comes from 3/2 itself and is not rounded through
    // cents.
    EXPECT_EQ(ji5.getFrequency(67) / ji5.getFrequency(60), 1.5); // a pure fifth above the reference
    EXPECT_DOUBLE_EQ(ji5.getFrequency(64), c4 * 5.0 / 4.0);
    // Key 81 is degree 9 (5/3) one period above key 72, so the ratio to c4 is 2 * 5/3.
    EXPECT_DOUBLE_EQ(ji5.getFrequency(72 + 9), c4 * 2.0 * 5.0 / 3.0);
    // Key 59 is degree 11 (15/8) one period below c4, so c4 / 2 * 15/8 ≈ 245.27 Hz.
    EXPECT_DOUBLE_EQ(ji5.getFrequency(60 - 12 + 11), c4 / 2.0 * 15.0 / 8.0);
    EXPECT_EQ(ji5.getName(), "ji-5-limit");
    EXPECT_TRUE(ji5.getDescription().startsWith("5-limit just intonation"));

    const auto pythagorean = shipped("pythagorean.scl");
    EXPECT_DOUBLE_EQ(pythagorean.getFrequency(64), c4 * 81.0 / 64.0);
    EXPECT_DOUBLE_EQ(pythagorean.getFrequency(61), c4 * 256.0 / 243.0);

    const auto harmonics = shipped("harmonic-8-16.scl");
    // Nine keys upward from c4 give harmonics 8 to 16 over 8; key 52 wraps to the period below, c4
    // / 2.
    for (int k = 0; k <= 8; ++k)
        EXPECT_DOUBLE_EQ(harmonics.getFrequency(60 + k), c4 * (8 + k) / 8.0) << "harmonic " << 8 + k;
    EXPECT_DOUBLE_EQ(harmonics.getFrequency(60 - 8), c4 / 2.0);

    const auto ji7 = shipped("ji-7-limit.scl");
    EXPECT_DOUBLE_EQ(ji7.getFrequency(70), c4 * 7.0 / 4.0);
    EXPECT_DOUBLE_EQ(ji7.getFrequency(66), c4 * 7.0 / 5.0);

    // Quarter-comma meantone: pure major thirds, four fifths up make a major third two octaves up.
    const auto meantone = shipped("meantone-quarter-comma.scl");
    EXPECT_NEAR(meantone.getFrequency(64) / meantone.getFrequency(60), 1.25, 1.0e-8);
    EXPECT_NEAR(cents(meantone.getFrequency(67), meantone.getFrequency(60)), 1200.0 * std::log2(5.0) / 4.0,
                1.0e-5);
    // After the scale's 2/1 closing line, the octave must be exact, with no drift left over from
    // the tempered fifths.
    EXPECT_EQ(meantone.getFrequency(72), 2.0 * c4);

    // With the shipped mapping, A4 is 440 Hz and the 5-limit C sits a just major sixth below it.
    const auto ji5a440 = shipped("ji-5-limit.scl", "a440.kbm");
    EXPECT_EQ(ji5a440.getFrequency(69), 440.0);
    // Key 69 is degree 9 (5/3) and is tuned to 440 Hz, so degree 0 on key 60 is 440 / (5/3) = 264
    // Hz.
    EXPECT_DOUBLE_EQ(ji5a440.getFrequency(60), 264.0);
    EXPECT_EQ(ji5a440.getName(), "ji-5-limit + a440");
}

TEST(Tuning, KeyboardMappingMovesReferenceAndMapsKeys)
{
    // Degree 0 on D (62), the key A (69, degree 7 = 3/2) tuned to 432 Hz.
    const auto moved = fromText(fiveLimit, "0\n0\n127\n62\n69\n432.0\n0\n");
    // Key 69 is 7 keys above 62, which is degree 7 (3/2), so D gets 432 / 1.5 = 288 Hz.
    EXPECT_EQ(moved.getFrequency(69), 432.0);
    EXPECT_DOUBLE_EQ(moved.getFrequency(62), 288.0);
    EXPECT_DOUBLE_EQ(moved.getFrequency(74), 576.0);
    // Key 66 is 4 keys above 62, degree 4 (5/4): 288 * 1.25 = 360 Hz. Key 74 is the 2/1 period
    // above, 576 Hz.
    EXPECT_DOUBLE_EQ(moved.getFrequency(66), 360.0); // 5/4 above D

    // A seven-note scale on the white keys: the black keys are "x" and sound like the key below;
    // keys outside 48..84 take the nearest mapped key.
    const auto major = "major\n7\n9/8\n5/4\n4/3\n3/2\n5/3\n15/8\n2/1\n";
    // A 12-entry map for keys 48 to 84, with key 60 as both degree 0 and the reference at 200 Hz;
    // octave degree 7 makes each repeat of the map rise by 2/1.
    const auto whiteKeys = "! white keys\n12\n48\n84\n60\n60\n200.0\n7\n0\nx\n1\nx\n2\n3\nx\n4\nx\n5\nx\n6\n";
    const auto white = fromText(major, whiteKeys);
    EXPECT_EQ(white.getFrequency(60), 200.0);
    EXPECT_DOUBLE_EQ(white.getFrequency(62), 225.0);
    EXPECT_DOUBLE_EQ(white.getFrequency(64), 250.0);
    EXPECT_DOUBLE_EQ(white.getFrequency(71), 375.0);
    EXPECT_DOUBLE_EQ(white.getFrequency(72), 400.0);
    // Key 57 is entry 9 of the repeat below, degree 5 (5/3), one octave down: 200 * 5/3 / 2 = 200
    // * 5/6.
    EXPECT_DOUBLE_EQ(white.getFrequency(57), 200.0 * 5.0 / 6.0);
    EXPECT_EQ(white.getFrequency(61), white.getFrequency(60));
    EXPECT_EQ(white.getFrequency(70), white.getFrequency(69));
    // Keys above the last mapped key and below the first one copy the nearest mapped key, here 84
    // and 48.
    EXPECT_EQ(white.getFrequency(90), white.getFrequency(84));
    EXPECT_EQ(white.getFrequency(0), white.getFrequency(48));

    // A mapping shorter than its size leaves the rest unmapped; the octave degree sets the step
    // between repeats of the map (here a fifth, degree 4, every 3 keys).
    const auto fifths = fromText(major, "3\n40\n80\n60\n60\n100.0\n4\n0\n2\n");
    EXPECT_EQ(fifths.getFrequency(60), 100.0);
    // Key 61 is entry 1, degree 2 (5/4): 125 Hz. Key 62 falls on the third entry, which the map
    // leaves out, so it sounds as key 61.
    EXPECT_DOUBLE_EQ(fifths.getFrequency(61), 125.0);
    EXPECT_EQ(fifths.getFrequency(62), fifths.getFrequency(61));
    // Key 63 begins the next repeat and sits at degree 0 times degree 4 (3/2) = 150 Hz. Key 57 is
    // one repeat down, 100 / 1.5.
    EXPECT_DOUBLE_EQ(fifths.getFrequency(63), 150.0);
    EXPECT_DOUBLE_EQ(fifths.getFrequency(57), 100.0 / 1.5);
}

TEST(Tuning, ReadsTheScalaNotations)
{
    // Comments anywhere, an empty description, CR LF line ends, labels after values, a whole
    // number as a ratio, unreduced and negative-cents pitches, blank lines among the pitches.
    const auto tuning = fromText("! header\r\n\r\n! count next\r\n 4 notes\r\n 3/2 fifth\r\n\r\n"
                                 "-100.0 ! below\r\n 10/8\r\n 2\r\n",
                                 "0\n48\n72\n60\n60\n261.6255653005986\n0\n");
    // The first non-comment line is the description, and here it is blank; " 4 notes" is the count
    // with a label after it.
    EXPECT_TRUE(tuning.getDescription().isEmpty());
    const double c4 = 261.6255653005986;
    // The pitch lines, in order, are 3/2, -100 cents, 10/8 and 2. The last one, 2, is the period,
    // so key 64 lands at exactly c4 * 2.
    EXPECT_DOUBLE_EQ(tuning.getFrequency(61), c4 * 1.5);
    EXPECT_NEAR(tuning.getFrequency(62), c4 * std::pow(2.0, -100.0 / 1200.0), 1.0e-9);
    EXPECT_DOUBLE_EQ(tuning.getFrequency(63), c4 * 1.25);
    EXPECT_DOUBLE_EQ(tuning.getFrequency(64), c4 * 2.0);
}

TEST(Tuning, BadTextsAreRefusedAndChangeNothing)
{
    struct Case
    {
        const char* what;
        juce::String scl, kbm, error;
    };
    // The count of 1025 and its 1025 pitches are one more than the 1024 the reader accepts.
    juce::String manyNotes = "too many\n1025\n";
    for (int i = 1; i <= 1025; ++i)
        manyNotes << juce::String(i) << ".0\n";
    // The text is valid apart from its size: a trailing comment longer than 1 MiB.
    const juce::String overSize = "big\n1\n2/1\n! " + juce::String::repeatedString("x", 1024 * 1024);

    // Each case names a substring that must appear in the error. Some cases are refused for the
    // range of the whole key table, not for the syntax: for example, a single 3/2 period puts key
    // 0 at c4 / 1.5^60, far below 1 Hz, and a 1000/1 period puts key 61 near 262 kHz.
    const Case cases[] = {
        {"empty", "", "", "no scale"},
        {"blank", " \n\n", "", "empty"},
        {"only comments", "! a\n! b\n", "", "only comments"},
        {"no count", "description\n", "", "truncated"},
        {"truncated", "description\n3\n9/8\n5/4\n", "", "truncated"},
        {"non-numeric count", "description\ntwelve\n", "", "note count"},
        {"negative count", "description\n-3\n", "", "note count"},
        {"zero notes", "description\n0\n", "", "at least one"},
        {"more than 1024 notes", manyNotes, "", "at most 1024"},
        {"more lines than the count", "description\n2\n9/8\n5/4\n2/1\n", "", "more pitches"},
        {"non-numeric pitch", "description\n2\nfifth\n2/1\n", "", "line 3"},
        {"cents with two dots", "description\n1\n1.2.3\n", "", "cents"},
        {"cents with an exponent", "description\n1\n1.2e3\n", "", "cents"},
        {"zero ratio", "description\n2\n0/1\n2/1\n", "", "zero"},
        {"zero denominator", "description\n1\n3/0\n", "", "zero"},
        {"negative ratio", "description\n1\n-3/2\n", "", "negative"},
        {"non-finite pitch", "description\n1\n9999999999.0\n", "", "out of range"},
        {"frequency above 100 kHz", "description\n1\n1000/1\n", "", "outside 1 Hz to 100 kHz"},
        {"frequency below 1 Hz", "description\n1\n3/2\n", "", "outside 1 Hz to 100 kHz"},
        {"larger than 1 MiB", overSize, "", "1 MiB"},
        {"mapping without scale", "", "0\n0\n127\n60\n69\n440.0\n0\n", "needs a scale"},
        {"empty mapping", fiveLimit, " ", "empty"},
        {"truncated mapping", fiveLimit, "0\n0\n127\n60\n69\n", "reference frequency (truncated)"},
        {"non-numeric mapping", fiveLimit, "0\n0\n127\nmiddle\n69\n440.0\n0\n", "middle note"},
        {"note beyond 127", fiveLimit, "0\n0\n128\n60\n69\n440.0\n0\n", "last note"},
        {"zero reference frequency", fiveLimit, "0\n0\n127\n60\n69\n0.0\n0\n", "outside 1 Hz"},
        {"reference frequency too high", fiveLimit, "0\n0\n127\n60\n69\n200000.0\n0\n", "outside 1 Hz"},
        {"first above last", fiveLimit, "0\n100\n20\n60\n69\n440.0\n0\n", "below the first"},
        {"more entries than the size", fiveLimit, "1\n0\n127\n60\n60\n440.0\n12\n0\n1\n",
         "more mapping entries"},
        {"bad entry", fiveLimit, "1\n0\n127\n60\n60\n440.0\n12\ny\n", "degree or x"},
        {"unmapped reference", fiveLimit, "2\n0\n127\n60\n61\n440.0\n12\n0\nx\n",
         "reference note 61 is unmapped"},
        {"mapping pushes keys past 100 kHz", fiveLimit, "0\n0\n127\n60\n60\n50000.0\n0\n",
         "outside 1 Hz to 100 kHz"},
        // The texts travel in the state as XML, which cannot hold these; the message names the file
        // and the line.
        {"control character in a comment", "! bell \x07\n" + fiveLimit, "",
         "bad.scl: line 1: holds a control character (U+0007)"},
        {"control character in a mapping", fiveLimit, "! \x1b[0m\n0\n0\n127\n60\n69\n440.0\n0\n",
         "bad.kbm: line 1: holds a control character (U+001B)"},
        {"U+FFFE in a comment", "! \n!" + juce::String::charToString(0xfffe) + "\n" + fiveLimit, "",
         "bad.scl: line 2: holds the character U+FFFE"},
        {"U+FFFF in the description", "scale " + juce::String::charToString(0xffff) + "\r\n1\n2/1\n", "",
         "bad.scl: line 1: holds the character U+FFFF"},
        {"surrogate in a mapping", fiveLimit, "0\r0\n! " + juce::String::charToString(0xd800) + "\n",
         "bad.kbm: line 3: holds the character U+D800"},
    };

    const auto before = fromText(fiveLimit);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case parses into a copy of an accepted tuning, so that a refusal can be checked
        // against text and frequencies that are really set.
        auto tuning = before;
        const auto result = Tuning::fromText("bad.scl", c.scl, "bad.kbm", c.kbm, tuning);
        ASSERT_TRUE(result.failed());
        EXPECT_TRUE(result.getErrorMessage().contains(c.error)) << result.getErrorMessage();
        // Both the stored scale text and the whole frequency table must stay as they were, which
        // shows the reader changes nothing until the entire input is accepted.
        EXPECT_EQ(tuning.getScaleText(), before.getScaleText());
        EXPECT_EQ(tuning.getFrequencies(), before.getFrequencies());
    }
}

TEST(Tuning, MessagesQuoteAtMostAFewDozenCharactersOfAToken)
{
    // Each message of these is about a token of a million characters.
    const auto huge = juce::String::repeatedString("1", 1000 * 1000);
    // The last entry in each list is a value of only about thirty digits, which overflows on its
    // own, so a message about a range also has to stay short.
    const juce::String scales[] = {
        "d\n1\n" + huge + ".0\n",
        "d\n1\n" + huge + "/1\n",
        "d\n1\n-" + huge + "/1\n",
        "d\n1\n0" + huge + "/0\n",
        "d\n1\n" + huge + "x\n",
        "d\n" + huge + "\n",
        "d\n1\n9" + huge.substring(0, 30) + ".0\n",
    };
    const juce::String mappings[] = {
        "0\n0\n127\n60\n69\n" + huge + ".5\n0\n",
        "0\n0\n127\n60\n69\n9" + huge.substring(0, 30) + ".0\n0\n",
        "0\n0\n" + huge + "\n",
        "1\n0\n127\n60\n60\n440.0\n12\n" + huge + "\n",
    };
    const auto fiveLimitText = fiveLimit;
    const auto check = [](const juce::String& scl, const juce::String& kbm)
    {
        Tuning tuning;
        const auto result = Tuning::fromText("t.scl", scl, "t.kbm", kbm, tuning);
        ASSERT_TRUE(result.failed());
        // The limit of 200 characters bounds how much of a token a message may quote; the failure
        // output prints only the first 300 characters.
        EXPECT_LT(result.getErrorMessage().length(), 200) << result.getErrorMessage().substring(0, 300);
    };
    for (const auto& scl : scales)
        check(scl, {});
    for (const auto& kbm : mappings)
        check(fiveLimitText, kbm);
}

TEST(Tuning, OnlyRegularFilesAreReadAndNeverBeyondTheLimit)
{
    const auto folder = juce::File::createTempFile("bounded-read");
    ASSERT_TRUE(folder.createDirectory());
    const auto ten = folder.getChildFile("ten");
    const auto eleven = folder.getChildFile("eleven");
    ASSERT_TRUE(ten.replaceWithText("0123456789"));
    ASSERT_TRUE(eleven.replaceWithText("0123456789A"));

    struct Case
    {
        juce::File file;
        const char* error; // empty: read
    };
    std::vector<Case> cases{{ten, ""},
                            {eleven, "larger than 10 bytes"},
                            {folder, "a folder, not a file"},
                            {folder.getChildFile("missing"), "no such file"}};
#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
    // A device reports no size and never ends; a named pipe with no writer would block for ever.
    const auto fifo = folder.getChildFile("fifo");
    ASSERT_EQ(::mkfifo(fifo.getFullPathName().toRawUTF8(), 0600), 0);
    cases.push_back({juce::File("/dev/zero"), "a device, not a file"});
    cases.push_back({fifo, "a named pipe, not a file"});
#endif
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file.getFullPathName().toStdString());
        // The data starts out holding stale bytes, so the check below shows that a success
        // replaces them and a failure clears them.
        juce::MemoryBlock data("stale", 5);
        const auto result = readBoundedFile(c.file, 10, data);
        EXPECT_EQ(result.getErrorMessage(), juce::String(c.error));
        // A file of exactly the limit, 10 bytes, is read in full, while the 11-byte file is
        // refused and not cut short.
        EXPECT_EQ(data.getSize(), result.wasOk() ? 10u : 0u);
    }

    // Through the tuning reader, the file's name comes first.
    Tuning tuning;
    // Passing a folder as the scale shows that fromFiles puts the file name and ": " in front of
    // the reader's message.
    const auto result = Tuning::fromFiles(folder, {}, tuning);
    EXPECT_EQ(result.getErrorMessage(), folder.getFileName() + ": a folder, not a file");
    folder.deleteRecursively();
}

TEST(Tuning, FilesMustBeSmallUtf8Text)
{
    const auto folder = juce::File::createTempFile("tuning-files");
    ASSERT_TRUE(folder.createDirectory());
    const auto write = [&](const char* name, const void* data, size_t size)
    {
        const auto file = folder.getChildFile(name);
        EXPECT_TRUE(file.replaceWithData(data, size));
        return file;
    };

    const char latin1[] = "Pythagor\xe4isch\n1\n2/1\n";
    // sizeof - 1 keeps the embedded zero byte and drops only the array's closing terminator.
    const char withZero[] = "scale\n1\n2/1\n\0\n";
    // UTF-8 in form, but not UTF-8: a surrogate, a zero byte in two bytes, beyond U+10FFFF.
    const char surrogate[] = "! ok\r\n! \xed\xa0\x80\nscale\n1\n2/1\n";
    const char overlong[] = "scale \xc0\x80\n1\n2/1\n";
    const char beyond[] = "! \xf4\x90\x80\x80\nscale\n1\n2/1\n";
    // Well-formed UTF-8 of a character XML cannot carry.
    const char noncharacter[] = "scale\n1\n2/1 ! \xef\xbf\xbe\n";
    // One byte over Tuning::maxFileBytes, filled with zeros; the expected message shows the size
    // check is done first.
    const juce::MemoryBlock big(Tuning::maxFileBytes + 1, true);
    juce::MemoryBlock bom("\xef\xbb\xbf", 3);
    bom.append(fiveLimit.toRawUTF8(), fiveLimit.getNumBytesAsUTF8());

    struct Case
    {
        juce::File file;
        const char* error;
    };
    const Case cases[] = {
        {write("empty.scl", "", 0), "empty"},
        {write("latin1.scl", latin1, sizeof(latin1) - 1), "not UTF-8"},
        {write("zero.scl", withZero, sizeof(withZero) - 1), "not text (line 4 holds a zero byte)"},
        {write("surrogate.scl", surrogate, sizeof(surrogate) - 1),
         "line 2: holds an encoded UTF-16 surrogate"},
        {write("overlong.scl", overlong, sizeof(overlong) - 1), "line 1: is not UTF-8 text"},
        {write("beyond.scl", beyond, sizeof(beyond) - 1), "line 1: is not UTF-8 text"},
        {write("noncharacter.scl", noncharacter, sizeof(noncharacter) - 1),
         "line 3: holds the character U+FFFE"},
        {write("big.scl", big.getData(), big.getSize()), "1 MiB"},
        {folder.getChildFile("missing.scl"), "no such file"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file.getFileName().toStdString());
        Tuning tuning;
        const auto result = Tuning::fromFiles(c.file, {}, tuning);
        ASSERT_TRUE(result.failed());
        // Every message starts with the file's name, before the reason.
        EXPECT_TRUE(result.getErrorMessage().startsWith(c.file.getFileName())) << result.getErrorMessage();
        EXPECT_TRUE(result.getErrorMessage().contains(c.error)) << result.getErrorMessage();
        // Even after a failure, a freshly built tuning stays in its default equal temperament.
        EXPECT_TRUE(tuning.isEqualTemperament());
    }

    // A byte-order mark is not part of the text.
    Tuning tuning;
    const auto withBom = write("bom.scl", bom.getData(), bom.getSize());
    EXPECT_TRUE(Tuning::fromFiles(withBom, {}, tuning).wasOk());
    EXPECT_EQ(tuning.getDescription(), "5-limit");
    folder.deleteRecursively();
}

TEST(Tuning, MutatedFilesNeverGiveAnUnplayableTable)
{
    // Every shipped file with bytes changed, inserted and removed at random: whatever is accepted
    // keeps every note finite and within 1 Hz to 100 kHz, and whatever is refused says why.
    const juce::String texts[] = {tuningsFolder.getChildFile("ji-5-limit.scl").loadFileAsString(),
                                  tuningsFolder.getChildFile("harmonic-8-16.scl").loadFileAsString(),
                                  tuningsFolder.getChildFile("meantone-quarter-comma.scl").loadFileAsString(),
                                  tuningsFolder.getChildFile("a440.kbm").loadFileAsString()};
    // Seventeen characters from the Scala syntax (digits, '.', '/', '-', 'x', '!', space,
    // newline), so that most mutations give texts that are almost valid; nextInt(17) never picks
    // the terminator.
    const char alphabet[] = "0123456789./-x! \n";
    juce::Random random(1313);
    int accepted = 0;
    for (int run = 0; run < 4000; ++run)
    {
        // Each scale is used in turn, and on even runs the a440 mapping is attached as well.
        auto scl = texts[run % 3];
        auto kbm = run % 2 == 0 ? texts[3] : juce::String();
        // A reference to whichever text the mutations will change; the mapping is chosen only when
        // one is attached.
        auto& target = kbm.isNotEmpty() && random.nextBool() ? kbm : scl;
        // Makes 1 to 4 edits: the counter is decremented before each pass, so the starting value n
        // runs exactly n times.
        for (int edits = 1 + random.nextInt(4); --edits >= 0;)
        {
            // jmax keeps the bound at 1 or more when deletions have emptied the text.
            const auto at = random.nextInt(juce::jmax(1, target.length()));
            const auto c =
                juce::String::charToString((juce::juce_wchar)(juce::uint8)alphabet[random.nextInt(17)]);
            switch (random.nextInt(3))
            {
            case 0:
                target = target.replaceSection(at, 1, c);
                break;
            case 1:
                target = target.replaceSection(at, 0, c);
                break;
            default:
                // Deletes 1 to 8 characters; replaceSection stops at the end of the text.
                target = target.replaceSection(at, 1 + random.nextInt(8), {});
                break;
            }
        }

        Tuning tuning;
        const auto result = Tuning::fromText("m.scl", scl, "m.kbm", kbm, tuning);
        if (result.failed())
        {
            EXPECT_TRUE(result.getErrorMessage().isNotEmpty());
            // A refused text leaves the new tuning in its default state.
            EXPECT_TRUE(tuning.isEqualTemperament());
            continue;
        }
        ++accepted;
        // Every accepted table must be playable: each entry finite and within the
        // Tuning::minFrequency to maxFrequency range.
        for (const auto hz : tuning.getFrequencies())
            ASSERT_TRUE(std::isfinite(hz) && hz >= Tuning::minFrequency && hz <= Tuning::maxFrequency)
                << hz << " from\n"
                << scl << "\n"
                << kbm;
    }
    EXPECT_GT(accepted, 100); // the mutations do not merely break every file
}
