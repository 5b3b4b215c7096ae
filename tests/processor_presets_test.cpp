// Preset files, the preset list and reset to defaults.
#include "FactoryBank.h"
#include "Presets.h"
#include "ProcessorTestSupport.h"
#include "XmlReader.h"

#include <algorithm>
#include <unistd.h>

namespace
{
// Gives each test its own empty directory: the TemporaryFile only supplies a unique path, SetUp
// creates a directory at that path, and TearDown removes it with everything the test wrote into
// it.
struct PresetFixture : StateFixture
{
    juce::TemporaryFile folderHolder;
    juce::File folder;

    void SetUp() override
    {
        folder = folderHolder.getFile();
        ASSERT_TRUE(folder.createDirectory());
    }
    void TearDown() override { folder.deleteRecursively(); }

    // Lists the preset names in the fixture's folder using the processor's own extension, so the
    // tests check the same filter the processor applies.
    juce::StringArray list() { return quorvastine::listPresetNames(folder, processor.presetExtension); }
};
} // namespace

TEST_F(PresetFixture, PresetsFolderLivesUnderTheUserApplicationData)
{
    const auto expected = juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory)
                              .getChildFile("Polvane_Works/Presets/Quorvastine");
    EXPECT_EQ(processor.presetsFolder, expected);
    // The folder already exists right after the processor is constructed, before anything has been
    // saved.
    EXPECT_TRUE(expected.isDirectory());
    EXPECT_EQ(processor.presetExtension, "qpst");
    EXPECT_EQ(processor.currentPresetName, "Init");
}

TEST_F(PresetFixture, SavedFileIsPlainXmlWithTheState)
{
    // The name is passed without an extension; the next line shows that ".qpst" is appended and
    // that the file's base name becomes the current preset name.
    ASSERT_TRUE(processor.savePreset(folder.getChildFile("Warm Pad")));
    const auto file = folder.getChildFile("Warm Pad.qpst");
    ASSERT_TRUE(file.existsAsFile());
    EXPECT_EQ(processor.currentPresetName, "Warm Pad");

    const auto text = file.loadFileAsString();
    EXPECT_TRUE(text.startsWith(R"(<?xml version="1.0" encoding="UTF-8"?>)")) << text.substring(0, 60);
    const auto xml = juce::parseXML(text);
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getTagName(), "Quorvastine");
    // The count of top-level elements in the saved state; this check fails whenever the state
    // gains or loses an element.
    EXPECT_EQ(xml->getNumChildElements(), 29);
}

TEST_F(PresetFixture, NamesAreListedInNaturalOrder)
{
    // "Bright.pad" shows that the extension the caller gives is replaced rather than kept: the
    // file becomes "Bright.qpst" and the name "Bright".
    for (auto name : {"Pad 10", "pad 3", "Warm Pad", "Pad 2", "Ambient", "Bright.pad"})
        ASSERT_TRUE(processor.savePreset(folder.getChildFile(name))) << name;
    EXPECT_EQ(processor.currentPresetName, "Bright") << "the name as chosen, before the extension";
    EXPECT_TRUE(folder.getChildFile("Bright.qpst").existsAsFile());

    // Neither backups, nor folders, nor presets in sub-folders are listed.
    folder.getChildFile("Old.qpst.bak").replaceWithText("x");
    // A directory whose name ends in the preset extension is still not a preset, and the file
    // inside it lies in a sub-folder.
    folder.getChildFile("Folder.qpst").createDirectory();
    folder.getChildFile("Folder.qpst/Inner.qpst").replaceWithText("x");
    folder.getChildFile("notes.txt").replaceWithText("x");

    // The order ignores case and compares digit runs as numbers: "Pad 2" < "pad 3" < "Pad 10",
    // whereas a plain text comparison would put "Pad 10" before "Pad 2".
    EXPECT_EQ(list(), juce::StringArray({"Ambient", "Bright", "Pad 2", "pad 3", "Pad 10", "Warm Pad"}));
    // A folder that does not exist gives an empty list rather than an error.
    EXPECT_TRUE(quorvastine::listPresetNames(folder.getChildFile("missing"), "qpst").isEmpty());
}

TEST_F(PresetFixture, LoadingRestoresParametersPartialsAndName)
{
    QuorvastineAudioProcessor other;
    giveASound(other);
    ASSERT_TRUE(other.savePreset(folder.getChildFile("Dark Drone")));

    processor.loadPreset(folder.getChildFile("Dark Drone.qpst"));
    EXPECT_TRUE(snapshotOf(processor) == snapshotOf(other));
    EXPECT_EQ(processor.currentPresetName, "Dark Drone");

    // The next host save holds the loaded sound.
    QuorvastineAudioProcessor third;
    // Loading must also update the state the host reads back, so a third instance restored from
    // that chunk sounds like the preset.
    const auto chunk = chunkOf(processor);
    third.setStateInformation(chunk.getData(), (int)chunk.getSize());
    EXPECT_TRUE(snapshotOf(third) == snapshotOf(other));
}

TEST_F(PresetFixture, LowerCaseRootLoadsAndSavesReadably)
{
    QuorvastineAudioProcessor other;
    giveASound(other);
    ASSERT_TRUE(other.savePreset(folder.getChildFile("Case")));
    const auto file = folder.getChildFile("Case.qpst");
    // Replacing "Quorvastine>" rewrites both the opening and the closing tag, giving a lower-case
    // root element.
    file.replaceWithText(file.loadFileAsString().replace("Quorvastine>", "quorvastine>"));

    processor.loadPreset(file);
    EXPECT_TRUE(snapshotOf(processor) == snapshotOf(other));
    // On load, the root type is normalised back to "Quorvastine", so the next save writes the
    // usual tag.
    EXPECT_EQ(processor.parameters.state.getType().toString(), "Quorvastine");
    EXPECT_TRUE(xmlTextOf(chunkOf(processor)).contains("<Quorvastine>"));
}

TEST_F(PresetFixture, BadPresetFilesChangeNothing)
{
    QuorvastineAudioProcessor other;
    giveASound(other);
    ASSERT_TRUE(other.savePreset(folder.getChildFile("Good")));
    const auto goodText = folder.getChildFile("Good.qpst").loadFileAsString();

    // Each entry is a file name and its text. Cases include: not XML, empty, the wrong root, cut
    // off halfway, 200000 unclosed nested elements, a DOCTYPE, and a file whose comment padding
    // alone reaches the reader's byte limit.
    std::vector<std::pair<juce::String, juce::String>> files = {
        {"not xml", "this is no preset"},
        {"empty", ""},
        {"another root", goodText.replace("Quorvastine", "Other")},
        {"truncated", goodText.substring(0, goodText.length() / 2)},
        {"deep", "<Quorvastine>" + juce::String::repeatedString("<a>", 200000) + "</Quorvastine>"},
        {"doctype", "<!DOCTYPE Quorvastine>" + goodText.fromFirstOccurrenceOf("?>", false, false)},
        // A valid preset padded beyond any preset's size is not even read.
        {"oversized", "<!--" + juce::String::repeatedString(" ", (int)quorvastine::XmlReadLimits().maxBytes) +
                          "-->" + goodText.fromFirstOccurrenceOf("?>", false, false)},
    };
    for (const auto& [name, text] : files)
        folder.getChildFile(name + ".qpst").replaceWithText(text);

    // 10 MiB of random bytes; the fixed seed 99 makes the same file on every run.
    juce::MemoryBlock junk(10 * 1024 * 1024);
    juce::Random(99).fillBitsRandomly(junk.getData(), junk.getSize());
    folder.getChildFile("junk.qpst").replaceWithData(junk.getData(), junk.getSize());
    folder.getChildFile("Folder.qpst").createDirectory();

    const auto before = snapshotOf(processor);
    for (const auto& [name, text] : files)
        processor.loadPreset(folder.getChildFile(name + ".qpst"));
    // The empty entry loads from a default-constructed File; the others are a binary file, a
    // directory and a path that does not exist.
    for (auto name : {"junk.qpst", "Folder.qpst", "missing.qpst", ""})
        processor.loadPreset(name[0] == 0 ? juce::File() : folder.getChildFile(name));

    EXPECT_TRUE(snapshotOf(processor) == before);
    // No load succeeded, so the name stays at the fresh instance's "Init".
    EXPECT_EQ(processor.currentPresetName, "Init");

    // A well-formed preset whose values are all unusable loads, but changes no value.
    folder.getChildFile("Unusable.qpst")
        .replaceWithText(replaceAllNumbers(goodText.fromFirstOccurrenceOf("?>", false, false), "zz"));
    processor.loadPreset(folder.getChildFile("Unusable.qpst"));
    EXPECT_TRUE(snapshotOf(processor) == before);
}

TEST_F(PresetFixture, UnreadableFileChangesNothing)
{
    // root ignores file permissions, so the file below could still be read.
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads any file";
    QuorvastineAudioProcessor other;
    ASSERT_TRUE(other.savePreset(folder.getChildFile("Locked")));
    const auto file = folder.getChildFile("Locked.qpst");
    ASSERT_TRUE(file.setReadOnly(true));
    // Mode 0 also removes read permission, which setReadOnly alone would leave in place.
    chmod(file.getFullPathName().toRawUTF8(), 0);
    const auto before = snapshotOf(processor);
    processor.loadPreset(file);
    EXPECT_TRUE(snapshotOf(processor) == before);
}

TEST_F(PresetFixture, FailedWriteIsReportedAndKeepsTheName)
{
    folder.getChildFile("plain-file").replaceWithText("x");
    // A path below a plain file cannot be created, so the save reports failure and leaves the
    // current name unchanged.
    EXPECT_FALSE(processor.savePreset(folder.getChildFile("plain-file/Inside")));
    EXPECT_EQ(processor.currentPresetName, "Init");

    // Replacing an existing preset leaves no temporary file behind.
    ASSERT_TRUE(processor.savePreset(folder.getChildFile("Same")));
    ASSERT_TRUE(processor.savePreset(folder.getChildFile("Same")));
    // The two entries are "plain-file" and "Same.qpst"; any temporary file left by the second save
    // would make this three.
    EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 2);
}

namespace
{
// Counts the listener callbacks, so the test can check that a reset reaches the host as one
// complete gesture per parameter.
struct GestureCounter : juce::AudioProcessorListener
{
    int begins = 0, ends = 0, changes = 0;
    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override { ++changes; }
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int) override { ++begins; }
    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int) override { ++ends; }
};
} // namespace

TEST_F(PresetFixture, ResetRestoresDefaultsAsGesturesAndKeepsPartialsAndName)
{
    giveASound(processor);
    ASSERT_TRUE(processor.savePreset(folder.getChildFile("Mine")));
    const auto before = snapshotOf(processor);

    GestureCounter counter;
    processor.addListener(&counter);
    processor.resetToDefaults();
    processor.removeListener(&counter);

    for (auto* parameter : processor.getParameters())
        EXPECT_EQ(parameter->getValue(), parameter->getDefaultValue()) << parameter->getName(64);
    // The processor has 26 parameters, so each gets exactly one begin, one change and one end.
    EXPECT_EQ(counter.begins, 26);
    EXPECT_EQ(counter.ends, 26);
    EXPECT_EQ(counter.changes, 26);

    const auto after = snapshotOf(processor);
    // Reset touches only the parameters: the partials' amplitudes and rates and the preset name
    // survive.
    EXPECT_EQ(after.amplitudes, before.amplitudes);
    EXPECT_EQ(after.rates, before.rates);
    EXPECT_EQ(processor.currentPresetName, "Mine");
}

// The factory bank loads like a preset file, through the same reader and restore path; it is read-only
// data, and a user's save never lands in it.
TEST_F(PresetFixture, FactoryPresetsLoadLikeFilesAndStayFactoryUntilAnotherLoadOrSave)
{
    const auto& bank = quorvastine::FactoryBank::get();
    ASSERT_GE(bank.getPresets().size(), 2u);
    const auto& first = bank.getPresets().front();
    // Picks the first bank preset that contains a TUNING element, so the test can show that
    // loading a factory preset replaces the tuning.
    const auto& tuned = *std::find_if(bank.getPresets().begin(), bank.getPresets().end(),
                                      [](const auto& p) { return p.getText().contains("<TUNING "); });

    // A fresh instance is "Init", whatever the bank holds.
    EXPECT_EQ(processor.currentPresetName, "Init");
    EXPECT_TRUE(processor.currentFactoryPreset.isEmpty());

    // Loading the bytes as a file from disk gives the same sound as loading from the bank.
    const auto file = folder.getChildFile(tuned.name + ".qpst");
    // Writes the bank's raw bytes unchanged, so the file load and the bank load read identical
    // data.
    ASSERT_TRUE(file.replaceWithData(tuned.data, (size_t)tuned.size));
    QuorvastineAudioProcessor fromFile;
    fromFile.loadPreset(file);

    ASSERT_TRUE(processor.loadFactoryPreset(tuned));
    EXPECT_TRUE(snapshotOf(processor) == snapshotOf(fromFile));
    EXPECT_FALSE(processor.getTuning().isEqualTemperament());
    EXPECT_EQ(processor.currentPresetName, tuned.name);
    // A factory load records the preset's bank path, kept apart from the display name.
    EXPECT_EQ(processor.currentFactoryPreset, tuned.getPath());

    // Another factory preset undoes it entirely, the tuning included.
    ASSERT_TRUE(processor.loadFactoryPreset(first));
    EXPECT_EQ(processor.currentFactoryPreset, first.getPath());
    // The first preset is only checked for equal temperament when it has no TUNING element of its
    // own.
    if (!first.getText().contains("<TUNING "))
    {
        EXPECT_TRUE(processor.getTuning().isEqualTemperament());
    }

    // A user preset of the same name is the user's, not the factory's.
    ASSERT_TRUE(processor.savePreset(folder.getChildFile(first.name)));
    EXPECT_EQ(processor.currentPresetName, first.name);
    EXPECT_TRUE(processor.currentFactoryPreset.isEmpty());
    ASSERT_TRUE(processor.loadFactoryPreset(first));
    // Loading a user file clears the factory path that the line before had just set.
    processor.loadPreset(folder.getChildFile(first.name + ".qpst"));
    EXPECT_TRUE(processor.currentFactoryPreset.isEmpty());

    // Data that is no preset loads nothing and keeps the current preset.
    ASSERT_TRUE(processor.loadFactoryPreset(first));
    const auto before = snapshotOf(processor);
    const char junk[] = "<Other/>";
    // The size excludes the string's terminating null; the root "Other" is rejected, so the call
    // returns false.
    quorvastine::FactoryPreset bad{"Deep", "Bad", junk, (int)sizeof(junk) - 1};
    EXPECT_FALSE(processor.loadFactoryPreset(bad));
    EXPECT_TRUE(snapshotOf(processor) == before);
    EXPECT_EQ(processor.currentFactoryPreset, first.getPath());

    // A host's restore changes the sound but neither name.
    QuorvastineAudioProcessor other;
    giveASound(other);
    const auto chunk = chunkOf(other);
    // A host restore replaces the sound but leaves the factory path, and with it the name, as they
    // were.
    processor.setStateInformation(chunk.getData(), (int)chunk.getSize());
    EXPECT_EQ(processor.currentFactoryPreset, first.getPath());
    EXPECT_TRUE(snapshotOf(processor) == snapshotOf(other));
}

TEST(PreferencesFile, OptionsPointAtQuorvastinePrefs)
{
    const auto options = quorvastine::getPreferencesFileOptions();
    EXPECT_EQ(options.getDefaultFile().getFileName(), "Quorvastine.prefs");
    EXPECT_EQ(options.getDefaultFile().getParentDirectory().getFileName(), "Polvane_Works");
    EXPECT_EQ(options.storageFormat, juce::PropertiesFile::storeAsXML);
    // Changes to the preferences are written out only 3000 ms after the latest one.
    EXPECT_EQ(options.millisecondsBeforeSaving, 3000);
    EXPECT_FALSE(options.commonToAllUsers);
}
