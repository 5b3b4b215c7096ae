// The processor's microtuning: the voices and the sub follow the loaded tuning, no tuning leaves
// sound and state exactly as they were, bad files (and paths that are no files) change nothing, and
// every tuning the readers take travels with the host state and the preset files, byte for byte and
// in any locale.
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
#include <sys/stat.h>
#endif

namespace
{
const juce::File tuningsFolder(QUORVASTINE_TUNINGS_DIR);

bool identical(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int c = 0; c < 2; ++c)
        if (std::memcmp(a.getReadPointer(c), b.getReadPointer(c),
                        sizeof(float) * (size_t)a.getNumSamples()) != 0)
            return false;
    return true;
}

juce::File tuningFile(const char* name)
{
    return tuningsFolder.getChildFile(name);
}

bool sameTable(const Tuning& a, const Tuning& b)
{
    return a.getFrequencies() == b.getFrequencies() && a.getName() == b.getName();
}

struct TempFolder
{
    TempFolder() { folder.createDirectory(); }
    ~TempFolder() { folder.deleteRecursively(); }
    juce::File write(const juce::String& name, const juce::String& text) const
    {
        const auto file = folder.getChildFile(name);
        file.replaceWithText(text, false, false, "\n");
        return file;
    }
    // The text's UTF-8 bytes as they are, line ends included.
    juce::File writeExactly(const juce::String& name, const juce::String& text) const
    {
        const auto file = folder.getChildFile(name);
        file.replaceWithData(text.toRawUTF8(), text.getNumBytesAsUTF8());
        return file;
    }
    juce::File folder = juce::File::createTempFile("tuning-test");
};

juce::String character(juce::juce_wchar c)
{
    return juce::String::charToString(c);
}

// The texts, names and table of the tuning in both are the same, and the state each writes is the
// same to the byte.
void expectSameSound(QuorvastineAudioProcessor& restored, QuorvastineAudioProcessor& original)
{
    const auto a = restored.getTuning(), b = original.getTuning();
    EXPECT_EQ(a.getScaleName(), b.getScaleName());
    EXPECT_EQ(a.getScaleText(), b.getScaleText());
    EXPECT_EQ(a.getMappingName(), b.getMappingName());
    EXPECT_EQ(a.getMappingText(), b.getMappingText());
    EXPECT_TRUE(a.getFrequencies() == b.getFrequencies());
    EXPECT_TRUE(chunkOf(restored) == chunkOf(original));
}

const double c4 = 261.6255653005986;
} // namespace

TEST_F(StateFixture, WithoutTuningSoundAndStateAreExactlyAsBefore)
{
    giveASound(processor);
    setParameter(processor, "key_tracking", 0);
    setParameter(processor, "detune_1", 37);
    const auto before = chunkOf(processor);
    EXPECT_FALSE(xmlTextOf(before).contains("TUNING"));

    // The same sound twice: one instance never saw a tuning, the other loaded one and reset it.
    QuorvastineAudioProcessor untouched, reset, tuned;
    for (auto* p : {&untouched, &reset, &tuned})
    {
        p->setStateInformation(before.getData(), (int)before.getSize());
        prepare(*p, 48000.0, 256);
    }
    ASSERT_TRUE(reset.loadTuning(tuningFile("ji-5-limit.scl")).wasOk());
    reset.resetTuning();
    EXPECT_EQ(reset.getTuningName(), "12-TET");
    ASSERT_TRUE(tuned.loadTuning(tuningFile("ji-5-limit.scl")).wasOk());

    const auto a = render(untouched, 24000, 256), b = render(reset, 24000, 256),
               c = render(tuned, 24000, 256);
    EXPECT_TRUE(identical(a, b));
    EXPECT_FALSE(identical(a, c));
    EXPECT_TRUE(chunkOf(reset) == before);
    EXPECT_TRUE(chunkOf(untouched) == before);

    // The default voice pitch is the single-precision formula the engine has always used.
    const auto q0 = 57, q1 = 64;
    EXPECT_EQ(untouched.engines[0]->getPartial(0).getFrequency(),
              std::pow(2.0f, (0.0f * 0.01f + (float)q0 - 69.0f) / 12.0f) * 440.0f);
    EXPECT_EQ(untouched.engines[1]->getPartial(3).getFrequency(),
              std::pow(2.0f, (37.0f * 0.01f + (float)q1 - 69.0f) / 12.0f) * 440.0f * 4.0f);
}

TEST(ProcessorTuning, VoicesAndSubFollowTheTuningOfTheQuantizedNote)
{
    QuorvastineAudioProcessor p;
    ASSERT_TRUE(p.loadTuning(tuningFile("ji-5-limit.scl")).wasOk());
    EXPECT_EQ(p.getTuningName(), "ji-5-limit");

    // C#4 in C MAJOR goes down to C4; the second voice a fifth and the third a major third above,
    // the third detuned by +50 cents; only the sub is audible.
    setParameter(p, "note_0", 61);
    setParameter(p, "scale_root", 1);
    setParameter(p, "note_1", 7);
    setParameter(p, "note_2", 4);
    setParameter(p, "detune_2", 50);
    for (const auto* id : {"level_0", "level_1", "level_2", "noise_level"})
        setParameter(p, id, -70.0f);
    setParameter(p, "sub_level", 0.0f);
    setParameter(p, "reverb_mix", 0.0f);
    prepare(p, 48000.0, 256);
    const auto out = render(p, 48000, 256);

    EXPECT_EQ(p.engines[0]->getPartial(0).getFrequency(), (float)c4);
    EXPECT_EQ(p.engines[1]->getPartial(0).getFrequency(), (float)(c4 * 1.5));
    EXPECT_FLOAT_EQ(p.engines[2]->getPartial(0).getFrequency(),
                    (float)(c4 * 1.25 * std::pow(2.0, 50.0 / 1200.0)));
    EXPECT_FLOAT_EQ(p.engines[1]->getPartial(2).getFrequency(), (float)(c4 * 1.5 * 3.0));
    EXPECT_NEAR(zeroCrossingFrequency(out, 4800, 48000.0), c4 / 2.0, c4 * 1.0e-5);

    // Key tracking: the played G4 is the just fifth, and a mapping that moves the reference to
    // A4 = 432 Hz retunes the next block.
    setParameter(p, "key_tracking", 1);
    render(p, 256, 256, 67);
    EXPECT_EQ(p.engines[0]->getPartial(0).getFrequency(), (float)(c4 * 1.5));

    TempFolder temp;
    const auto kbm = temp.write("a432.kbm", "0\n0\n127\n60\n69\n432.0\n0\n");
    ASSERT_TRUE(p.loadTuning(tuningFile("ji-5-limit.scl"), kbm).wasOk());
    EXPECT_EQ(p.getTuningName(), "ji-5-limit + a432");
    render(p, 256, 256);
    EXPECT_EQ(p.engines[0]->getPartial(0).getFrequency(), (float)(432.0 * (1.5 / (5.0 / 3.0))));
}

TEST_F(StateFixture, BadTuningFilesChangeNothing)
{
    ASSERT_TRUE(processor.loadTuning(tuningFile("pythagorean.scl"), tuningFile("a440.kbm")).wasOk());
    const auto tuning = processor.getTuning();
    const auto chunk = chunkOf(processor);

    TempFolder temp;
    const auto good = tuningFile("ji-5-limit.scl");
    juce::String manyNotes = "many\n1025\n";
    for (int i = 1; i <= 1025; ++i)
        manyNotes << i << ".0\n";
    const auto latin1 = temp.folder.getChildFile("latin1.scl");
    latin1.replaceWithData("caf\xe9\n1\n2/1\n", 11);

    struct Case
    {
        const char* what;
        juce::Array<juce::File> files;
        const char* error;
    };
    const Case cases[] = {
        {"empty", {temp.write("empty.scl", "")}, "empty"},
        {"truncated", {temp.write("short.scl", "short\n12\n100.0\n200.0\n")}, "truncated"},
        {"non-numeric", {temp.write("words.scl", "words\n2\nfifth\n2/1\n")}, "not a pitch"},
        {"not UTF-8", {latin1}, "UTF-8"},
        {"zero ratio", {temp.write("zero.scl", "zero\n1\n0/2\n")}, "zero"},
        {"negative ratio", {temp.write("negative.scl", "negative\n1\n-2/1\n")}, "negative"},
        {"count disagrees", {temp.write("count.scl", "count\n1\n3/2\n2/1\n")}, "more pitches"},
        {"more than 1024 notes", {temp.write("many.scl", manyNotes)}, "1024"},
        {"over 1 MiB", {temp.write("big.scl", juce::String::repeatedString("!", 1024 * 1024 + 1))}, "1 MiB"},
        {"frequency out of range",
         {good, temp.write("high.kbm", "0\n0\n127\n60\n60\n90000.0\n0\n")},
         "100 kHz"},
        {"mapping alone", {tuningFile("a440.kbm")}, "needs a scale"},
        {"two scales", {good, tuningFile("pythagorean.scl")}, "one .scl"},
        {"other file", {temp.write("notes.txt", "1\n")}, "neither"},
        {"missing file", {temp.folder.getChildFile("gone.scl")}, "no such file"},
        {"nothing chosen", {}, "no tuning"},
        // A character XML cannot carry would make a state that never loads again.
        {"U+FFFE in a comment",
         {temp.writeExactly("odd.scl", "! \n! " + character(0xfffe) + "\nodd\n1\n2/1\n")},
         "odd.scl: line 2: holds the character U+FFFE"},
        {"a pitch line of a million characters",
         {temp.write("long.scl", "long\n1\n" + juce::String::repeatedString("1", 1000000) + "/1\n")},
         "long.scl: line 3: the ratio \"1111111111111111111111111111111111111111...\" has too many digits"},
        {"a folder", {temp.folder.getChildFile("folder.scl")}, "folder.scl: a folder, not a file"},
#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
        {"a device", {good, temp.folder.getChildFile("zero.kbm")}, "zero.kbm: a device, not a file"},
        {"a named pipe", {temp.folder.getChildFile("pipe.scl")}, "pipe.scl: a named pipe, not a file"},
#endif
    };
    ASSERT_TRUE(temp.folder.getChildFile("folder.scl").createDirectory());
#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
    ASSERT_TRUE(juce::File("/dev/zero").createSymbolicLink(temp.folder.getChildFile("zero.kbm"), true));
    ASSERT_EQ(::mkfifo(temp.folder.getChildFile("pipe.scl").getFullPathName().toRawUTF8(), 0600), 0);
#endif
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto result = processor.loadTuningFiles(c.files);
        ASSERT_TRUE(result.failed());
        EXPECT_TRUE(result.getErrorMessage().contains(c.error)) << result.getErrorMessage().substring(0, 300);
        EXPECT_LT(result.getErrorMessage().length(), 200);
        EXPECT_TRUE(sameTable(processor.getTuning(), tuning));
        EXPECT_TRUE(chunkOf(processor) == chunk);
    }

    // A state whose tuning element is broken restores everything else and keeps the tuning.
    QuorvastineAudioProcessor other;
    setParameter(other, "filter_cut", 800.0f);
    auto text = xmlTextOf(chunkOf(other));
    text = text.replace("</Quorvastine>",
                        "<TUNING scl_name=\"bad.scl\" scl=\"bad&#10;2&#10;3/2&#10;\"/></Quorvastine>");
    const auto broken = wrapText(text);
    processor.setStateInformation(broken.getData(), (int)broken.getSize());
    EXPECT_EQ(processor.parameters.getParameter("filter_cut")
                  ->convertFrom0to1(processor.parameters.getParameter("filter_cut")->getValue()),
              800.0f);
    EXPECT_TRUE(sameTable(processor.getTuning(), tuning));
    EXPECT_FALSE(processor.parameters.copyState().getChildWithName("TUNING").isValid());
}

TEST_F(StateFixture, TuningTravelsWithHostStateAndPresets)
{
    ASSERT_TRUE(processor.loadTuning(tuningFile("ji-7-limit.scl"), tuningFile("a440.kbm")).wasOk());
    giveASound(processor);
    const auto tuning = processor.getTuning();
    const auto chunk = chunkOf(processor);
    const auto xml = xmlTextOf(chunk);
    EXPECT_TRUE(xml.contains("<TUNING scl_name=\"ji-7-limit.scl\""));
    EXPECT_TRUE(xml.contains("kbm_name=\"a440.kbm\""));

    // Host state: a fresh instance takes the tuning, saves it again byte for byte, and a state
    // without the element puts it back to 12-TET.
    QuorvastineAudioProcessor restored;
    restored.setStateInformation(chunk.getData(), (int)chunk.getSize());
    restored.setStateInformation(chunk.getData(), (int)chunk.getSize());
    EXPECT_TRUE(sameTable(restored.getTuning(), tuning));
    EXPECT_EQ(restored.getTuning().getScaleText(), tuning.getScaleText());
    EXPECT_EQ(restored.getTuning().getMappingText(), tuning.getMappingText());
    EXPECT_FALSE(restored.parameters.copyState().getChildWithName("TUNING").isValid());
    EXPECT_TRUE(chunkOf(restored) == chunk);

    // The largest tuning a file may hold (1024 notes, the rest of the 1 MiB in comments) still
    // makes a state that loads again.
    juce::String largest = "largest\n1024\n";
    for (int i = 1; i <= 1024; ++i)
        largest << juce::String(i * 1200.0 / 1024.0, 6) << " ! degree " << i << "\n";
    const auto line = juce::String("! ") + juce::String::repeatedString("-", 1021) + "\n";
    while (largest.getNumBytesAsUTF8() + line.getNumBytesAsUTF8() <= (size_t)Tuning::maxFileBytes)
        largest << line;
    // A file name may hold characters XML cannot carry; the name loses them and the state still loads.
    Tuning oddlyNamed;
    ASSERT_TRUE(Tuning::fromText("odd\x01name\n.scl", tuning.getScaleText(), {}, {}, oddlyNamed).wasOk());
    EXPECT_EQ(oddlyNamed.getScaleName(), "oddname.scl");
    QuorvastineAudioProcessor odd;
    odd.setTuning(oddlyNamed);
    const auto oddChunk = chunkOf(odd);
    restored.setStateInformation(oddChunk.getData(), (int)oddChunk.getSize());
    EXPECT_TRUE(sameTable(restored.getTuning(), oddlyNamed));
    EXPECT_EQ(restored.getTuning().getScaleName(), "oddname.scl");

    Tuning big;
    ASSERT_TRUE(Tuning::fromText("largest.scl", largest, "a440.kbm", tuning.getMappingText(), big).wasOk());
    QuorvastineAudioProcessor large;
    large.setTuning(big);
    const auto largeChunk = chunkOf(large);
    restored.setStateInformation(largeChunk.getData(), (int)largeChunk.getSize());
    EXPECT_TRUE(sameTable(restored.getTuning(), big));
    EXPECT_EQ(restored.getTuning().getScaleText(), largest);

    QuorvastineAudioProcessor plain;
    const auto plainChunk = chunkOf(plain);
    restored.setStateInformation(plainChunk.getData(), (int)plainChunk.getSize());
    EXPECT_TRUE(restored.getTuning().isEqualTemperament());
    EXPECT_TRUE(chunkOf(restored) == plainChunk);

    // Presets: the same, through files.
    TempFolder temp;
    const auto tunedPreset = temp.folder.getChildFile("Just.qpst");
    const auto plainPreset = temp.folder.getChildFile("Plain.qpst");
    ASSERT_TRUE(processor.savePreset(tunedPreset));
    ASSERT_TRUE(plain.savePreset(plainPreset));
    EXPECT_TRUE(tunedPreset.loadFileAsString().contains("<TUNING"));
    EXPECT_FALSE(plainPreset.loadFileAsString().contains("TUNING"));

    QuorvastineAudioProcessor loaded;
    loaded.loadPreset(tunedPreset);
    EXPECT_TRUE(sameTable(loaded.getTuning(), tuning));
    EXPECT_TRUE(snapshotOf(loaded) == snapshotOf(processor));
    loaded.loadPreset(plainPreset);
    EXPECT_TRUE(loaded.getTuning().isEqualTemperament());
    EXPECT_EQ(loaded.getTuningName(), "12-TET");
}

TEST_F(StateFixture, EveryTuningTheReadersTakeComesBackByteForByte)
{
    TempFolder temp;
    const auto kbm = tuningFile("a440.kbm");
    // Everything XML escapes or might change on the way: quotes, ampersands, angle brackets, tabs,
    // carriage returns alone and before line feeds, a byte-order mark inside the text, characters of
    // every UTF-8 length up to U+10FFFF, a C1 control and the line separator, no final line end.
    const juce::String texts[] = {
        "tabs\tand \"quotes\" & <angles> ]]> '\n3\n\t101/100\t! step\n51/50\r\n103/100",
        "cr\r2\r  50.0\r100.0\r\r\n\n",
        "! " + character(0xfeff) + character(0xfffd) + character(0x85) + character(0x2028) +
            character(0x1f3b5) + character(0x10ffff) + character(0xe000) + "\nwide \xc3\xa9\n1\n100.0\n",
        "&#10; &amp; &lt;\n1\n100.0\n",
    };
    std::vector<std::pair<juce::File, juce::File>> tunings;
    for (const auto* name : {"ji-5-limit.scl", "ji-7-limit.scl", "harmonic-8-16.scl", "pythagorean.scl",
                             "meantone-quarter-comma.scl"})
    {
        tunings.push_back({tuningFile(name), {}});
        tunings.push_back({tuningFile(name), kbm});
    }
    for (int i = 0; i < (int)std::size(texts); ++i)
    {
        const auto file = temp.writeExactly("odd-" + juce::String(i) + ".scl", texts[i]);
        tunings.push_back({file, {}});
        tunings.push_back({file, temp.writeExactly("odd-" + juce::String(i) + ".kbm",
                                                   "! " + texts[i].replaceCharacters("\r\n", "  ") +
                                                       "\r\n0\r\n0\r\n127\r\n60\r\n"
                                                       "69\r\n440.0\r\n0")});
    }
    // File names hold whatever the file system allows; the stored names keep what XML can carry.
    const auto oddName =
        "odd" + character(0xfffe) + character(0xd800) + "\x1b\t" + character(0xffff) + " name";
    tunings.push_back({temp.writeExactly(oddName + ".scl", texts[0]),
                       temp.writeExactly(oddName + ".kbm", "0\n0\n127\n60\n69\n440.0\n0\n")});

    for (const auto& [scl, mapping] : tunings)
    {
        SCOPED_TRACE((scl.getFileName() + " " + mapping.getFileName()).toStdString());
        const auto loaded = processor.loadTuning(scl, mapping);
        ASSERT_TRUE(loaded.wasOk()) << loaded.getErrorMessage();
        const auto chunk = chunkOf(processor);

        QuorvastineAudioProcessor restored;
        restored.setStateInformation(chunk.getData(), (int)chunk.getSize());
        expectSameSound(restored, processor);

        const auto preset = temp.folder.getChildFile("round trip.qpst");
        ASSERT_TRUE(processor.savePreset(preset));
        QuorvastineAudioProcessor fromPreset;
        fromPreset.loadPreset(preset);
        expectSameSound(fromPreset, processor);
    }
    EXPECT_EQ(processor.getTuning().getScaleName(), "odd name.scl");
    EXPECT_EQ(processor.getTuningName(), "odd name + odd name");
}

TEST(ProcessorTuning, SubFallsSilentAboveHalfTheSampleRate)
{
    // Every key of the tuning at one frequency, the sub an octave below it; only the sub could be
    // heard. At 48 kHz a sub at 49.5 kHz would fold back to a 1.5 kHz tone.
    struct Case
    {
        double keyHz;
        bool audible;
    };
    for (const auto& c :
         {Case{99000.0, false}, Case{48100.0, false}, Case{47900.0, true}, Case{4000.0, true}})
    {
        SCOPED_TRACE(c.keyHz);
        QuorvastineAudioProcessor p;
        Tuning tuning;
        ASSERT_TRUE(Tuning::fromText("unison.scl", "unison\n1\n1/1\n", "high.kbm",
                                     "0\n0\n127\n60\n60\n" + juce::String(c.keyHz, 1) + "\n0\n", tuning)
                        .wasOk());
        p.setTuning(tuning);
        for (const auto* id : {"level_0", "level_1", "level_2", "noise_level"})
            setParameter(p, id, -70.0f);
        setParameter(p, "sub_level", 0.0f);
        setParameter(p, "filter_cut", 18000.0f);
        setParameter(p, "reverb_mix", 0.0f);
        prepare(p, 48000.0, 256);
        const auto out = render(p, 24000, 256);
        const auto peak = out.getMagnitude(0, 12000, 12000);
        // What is left of a silent sub is the noise channel at its lowest level, -70 dB; a sub just
        // below half the sample rate is dimmed by the low-pass filter.
        if (c.audible)
            EXPECT_GT(peak, 1.0e-3f);
        else
            EXPECT_LT(peak, 1.0e-4f);
    }
}

TEST(ProcessorTuning, DecimalNumbersReadAlikeUnderADecimalCommaLocale)
{
    // A host may set the process's locale from the user's, where a decimal number is written 440,5.
    // The locale is built into a folder of the test's own, as no German locale may be installed.
    TempFolder temp;
    const auto locale = temp.folder.getChildFile("de_DE.UTF-8");
    juce::ChildProcess localedef;
    if (!localedef.start(
            juce::StringArray{"localedef", "-i", "de_DE", "-f", "UTF-8", locale.getFullPathName()}, 0) ||
        !localedef.waitForProcessToFinish(120000) || !locale.isDirectory())
        GTEST_SKIP() << "localedef could not make a German locale (is the locales package installed?)";

    const auto scl = temp.writeExactly("cents.scl", "cents\n3\n386.3137\n701.955\n1200.0\n");
    // Three degrees to the octave: keys far from the middle go beyond 1 Hz to 100 kHz.
    const auto kbm = temp.writeExactly("a.kbm", "0\n50\n80\n60\n69\n440.5\n0\n");

    ::setenv("LOCPATH", temp.folder.getFullPathName().toRawUTF8(), 1);
    const auto* set = std::setlocale(LC_ALL, "de_DE.UTF-8");
    ::unsetenv("LOCPATH");
    if (set == nullptr)
        GTEST_SKIP() << "the German locale made by localedef does not load";
    EXPECT_STREQ(std::localeconv()->decimal_point, ",");

    QuorvastineAudioProcessor p, restored;
    const auto loaded = p.loadTuning(scl, kbm);
    const auto chunk = chunkOf(p);
    restored.setStateInformation(chunk.getData(), (int)chunk.getSize());
    std::setlocale(LC_ALL, "C");

    ASSERT_TRUE(loaded.wasOk()) << loaded.getErrorMessage();
    EXPECT_EQ(p.getTuning().getFrequency(69), 440.5);
    EXPECT_DOUBLE_EQ(p.getTuning().getFrequency(68) / p.getTuning().getFrequency(69),
                     std::pow(2.0, (701.955 - 1200.0) / 1200.0));
    expectSameSound(restored, p);
}

TEST_F(StateFixture, PresetPathsThatAreNoFilesChangeNothing)
{
    giveASound(processor);
    processor.currentPresetName = "Before";
    const auto before = chunkOf(processor);
    TempFolder temp;
    std::vector<juce::File> paths{temp.folder, temp.folder.getChildFile("missing.qpst")};
    ASSERT_TRUE(temp.folder.getChildFile("folder.qpst").createDirectory());
    paths.push_back(temp.folder.getChildFile("folder.qpst"));
#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
    // A device never ends; a named pipe without a writer would block the window for ever.
    ASSERT_EQ(::mkfifo(temp.folder.getChildFile("pipe.qpst").getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_TRUE(juce::File("/dev/zero").createSymbolicLink(temp.folder.getChildFile("zero.qpst"), true));
    paths.push_back(temp.folder.getChildFile("pipe.qpst"));
    paths.push_back(temp.folder.getChildFile("zero.qpst"));
    paths.push_back(juce::File("/dev/zero"));
#endif
    for (const auto& path : paths)
    {
        SCOPED_TRACE(path.getFullPathName().toStdString());
        processor.loadPreset(path);
        EXPECT_TRUE(chunkOf(processor) == before);
        EXPECT_EQ(processor.currentPresetName, "Before");
    }
}
