// quorvastine-render run as a child process against the built VST3 bundle.

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_dsp/juce_dsp.h>
#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// The POSIX process environment, copied by runTool for the child.
extern char** environ;

namespace
{

// exitCode stays -1 when the pipe cannot be made or the tool cannot start; otherwise it holds the
// child's exit code, or 128 plus the signal number.
struct CliResult
{
    int exitCode = -1;
    juce::String output; // stdout and stderr together
};

// Runs the tool with HOME and XDG_CONFIG_HOME pointing into the test's own folder, so that
// nothing the plug-in or the tool writes for the user lands outside it.
CliResult runTool(const juce::StringArray& args, const juce::File& home)
{
    // posix_spawn takes argv[0] as the path to run and does no PATH search. The argument strings
    // live in their own vector, and the pointer vector is built only after it is full, so no
    // reallocation moves the pointers.
    std::vector<std::string> argStrings{QUORVASTINE_RENDER_TOOL};
    for (const auto& arg : args)
        argStrings.push_back(arg.toStdString());
    std::vector<char*> argv;
    for (auto& s : argStrings)
        argv.push_back(s.data());
    // posix_spawn needs argv to end with a null pointer; the same holds for envp below.
    argv.push_back(nullptr);

    // The two overriding variables come first and the loop skips the parent's own copies, so the
    // child sees exactly one HOME and one XDG_CONFIG_HOME.
    std::vector<std::string> envStrings{"HOME=" + home.getFullPathName().toStdString(),
                                        "XDG_CONFIG_HOME=" +
                                            home.getChildFile(".config").getFullPathName().toStdString()};
    for (char** e = environ; *e != nullptr; ++e)
        if (std::strncmp(*e, "HOME=", 5) != 0 && std::strncmp(*e, "XDG_CONFIG_HOME=", 16) != 0)
            envStrings.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& s : envStrings)
        envp.push_back(s.data());
    envp.push_back(nullptr);

    // One pipe takes both stdout and stderr, so the output keeps the order in which the child
    // wrote to either.
    int fds[2];
    if (pipe(fds) != 0)
        return {};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
    // After the dup2 calls the child only needs descriptors 1 and 2 on the pipe, so both original
    // ends are closed in it.
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);

    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its write end before reading; if it kept one, read would never see end of
    // file, because a writer would stay open.
    close(fds[1]);

    CliResult result;
    std::string output;
    char chunk[4096];
    // Reading until end of file before waitpid keeps a child that fills the pipe buffer from
    // blocking for ever; the loop also ends on a read error.
    for (ssize_t n; (n = read(fds[0], chunk, sizeof(chunk))) > 0;)
        output.append(chunk, (size_t)n);
    close(fds[0]);
    result.output = juce::String::fromUTF8(output.data(), (int)output.size());

    // On a spawn failure the write end is already closed, so the read above ends at once; the
    // message replaces whatever was read and exitCode stays -1.
    if (spawned != 0)
    {
        result.output = "cannot start " + juce::String(QUORVASTINE_RENDER_TOOL);
        return result;
    }

    int status = 0;
    waitpid(pid, &status, 0);
    // A normal exit gives its code; a child killed by a signal gives 128 plus the signal, as
    // shells report it, so a crash never looks like success or like exit code 2.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

struct Audio
{
    int numChannels = 0, bitsPerSample = 0;
    bool floatingPoint = false;
    double sampleRate = 0.0;
    juce::AudioBuffer<float> samples;
};

// The true argument has the reader delete the stream if the file cannot be opened as WAV;
// otherwise the reader owns it. The whole file is read into a buffer sized to its length; false is
// returned for an unreadable file or a failed read.
bool readWav(const juce::File& file, Audio& audio)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader(
        wav.createReaderFor(new juce::FileInputStream(file), true));
    if (reader == nullptr)
        return false;
    audio.numChannels = (int)reader->numChannels;
    audio.bitsPerSample = (int)reader->bitsPerSample;
    audio.floatingPoint = reader->usesFloatingPointData;
    audio.sampleRate = reader->sampleRate;
    audio.samples.setSize(audio.numChannels, (int)reader->lengthInSamples);
    return reader->read(&audio.samples, 0, (int)reader->lengthInSamples, 0, true, true);
}

// The largest absolute sample over every channel; 0 for an empty buffer.
float peakOf(const juce::AudioBuffer<float>& buffer)
{
    float peak = 0.0f;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            peak = std::max(peak, std::abs(buffer.getSample(ch, i)));
    return peak;
}

// The lowest spectral peak within 30 dB of the strongest one (above 40 Hz), from the last
// 32768 samples of the first channel, refined between bins. 0 if there is too little audio.
double lowestStrongPeakHz(const Audio& audio)
{
    // 2^15 is 32768 samples. The data holds twice that, as JUCE's frequency-only transform needs,
    // and the window is applied without normalisation.
    constexpr int order = 15, size = 1 << order;
    const int available = audio.samples.getNumSamples();
    if (available < size)
        return 0.0;

    std::vector<float> data((size_t)size * 2, 0.0f);
    const auto* source = audio.samples.getReadPointer(0) + (available - size);
    std::copy(source, source + size, data.begin());
    juce::dsp::WindowingFunction<float> window((size_t)size,
                                               juce::dsp::WindowingFunction<float>::blackmanHarris, false);
    window.multiplyWithWindowingTable(data.data(), (size_t)size);
    // With the true argument only the non-negative frequencies are computed, and the magnitudes
    // land in the first half of data.
    juce::dsp::FFT(order).performFrequencyOnlyForwardTransform(data.data(), true);

    const double binWidth = audio.sampleRate / size;
    // At 48 kHz a bin is 48000 / 32768 ≈ 1.465 Hz, so first is ceil(27.3) = 28. first is never
    // below 1 and the loop stops before size / 2 - 1, so k - 1 and k + 1 stay in range.
    const int first = (int)std::ceil(40.0 / binWidth), last = size / 2 - 1;
    float strongest = 0.0f;
    for (int k = first; k < last; ++k)
        strongest = std::max(strongest, data[(size_t)k]);
    if (strongest <= 0.0f)
        return 0.0;

    // 30 dB below the strongest is a factor of 10^-1.5 ≈ 0.0316 in magnitude.
    const float threshold = strongest * std::pow(10.0f, -30.0f / 20.0f);
    for (int k = first; k < last; ++k)
    {
        const float m = data[(size_t)k];
        // The first bin from the low end that passes the threshold and is no smaller than either
        // neighbour; ties count as a peak.
        if (m >= threshold && m >= data[(size_t)k - 1] && m >= data[(size_t)k + 1])
        {
            // A parabola through the log magnitudes of three bins gives the offset of the true
            // peak. For a = 0, b = 1, c = 0.5 the denominator is -1.5 and the offset 0.5 × -0.5 /
            // -1.5 ≈ 0.167 bins toward c. The 1e-20 keeps the log finite on empty bins, and a
            // denominator that is not negative gives no offset.
            const double a = std::log(data[(size_t)k - 1] + 1.0e-20), b = std::log(m + 1.0e-20),
                         c = std::log(data[(size_t)k + 1] + 1.0e-20);
            const double denominator = a - 2.0 * b + c;
            const double offset = denominator < 0.0 ? 0.5 * (a - c) / denominator : 0.0;
            return (k + offset) * binWidth;
        }
    }
    return 0.0;
}

double midiToHz(int note)
{
    // Equal temperament with note 69 at 440 Hz: note 57 gives 220 Hz and note 45 gives 110 Hz.
    return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

// A preset with a fixed partial character: partial k of every voice at 1 / (k + 1), all
// swelling at the slowest rate, so that the fundamental is the strongest partial; only voice 1
// and its note are heard unless the extra parameters say otherwise.
juce::String presetText(int note0, std::initializer_list<std::pair<const char*, double>> extra = {})
{
    juce::XmlElement root("Quorvastine");
    auto addParam = [&root](const juce::String& id, double value)
    {
        // A parameter already present is overwritten, so an extra entry such as level_1 = -6
        // replaces the -70 set below.
        auto* param = root.getChildByAttribute("id", id);
        if (param == nullptr)
            param = root.createNewChildElement("PARAM");
        param->setAttribute("id", id);
        param->setAttribute("value", value);
    };
    addParam("note_0", note0);
    addParam("key_tracking", 0);
    addParam("scale_root", 0);
    addParam("level_1", -70);
    addParam("level_2", -70);
    addParam("sub_level", -70);
    addParam("noise_level", -70);
    addParam("reverb_mix", 0);
    addParam("delay_mix", 0);
    for (const auto& [id, value] : extra)
        addParam(id, value);

    // modulations_0 to modulations_2 each hold 32 partials with amplitudes 1, 1/2, ... 1/32.
    for (int voice = 0; voice < 3; ++voice)
    {
        auto* modulations = root.createNewChildElement("modulations_" + juce::String(voice));
        for (int k = 0; k < 32; ++k)
        {
            modulations->setAttribute("partial_amp_" + juce::String(k), 1.0 / (k + 1));
            modulations->setAttribute("partial_mod_rate_" + juce::String(k), 0.0001);
        }
    }
    return root.toString();
}

class RenderCliTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A Uuid in the name gives each test its own folder; TearDown removes it with everything
        // the tool wrote.
        root = juce::File::getSpecialLocation(juce::File::tempDirectory)
                   .getChildFile("quorvastine_render_cli_test_" + juce::Uuid().toString());
        ASSERT_TRUE(root.getChildFile("home").createDirectory());
        ASSERT_TRUE(root.getChildFile("files").createDirectory());
    }

    void TearDown() override { root.deleteRecursively(); }

    juce::File files() const { return root.getChildFile("files"); }
    juce::String path(const juce::String& name) const { return files().getChildFile(name).getFullPathName(); }

    CliResult run(const juce::StringArray& args) const { return runTool(args, root.getChildFile("home")); }

    // Sorted names of every file and folder directly in the files folder, case-sensitive, so two
    // listings compare as arrays.
    juce::StringArray fileNames() const
    {
        juce::StringArray names;
        // Hidden files too: the tool's temporary files are hidden.
        for (const auto& entry :
             juce::RangedDirectoryIterator(files(), false, "*", juce::File::findFilesAndDirectories))
            names.add(entry.getFile().getFileName());
        names.sort(false);
        return names;
    }

    // Runs the tool expecting a refusal: exit code 2, the message in the output, and no file made or
    // removed (the files folder holds the names it held before).
    void expectRefused(const juce::StringArray& args, const juce::String& message,
                       const juce::StringArray& namesBefore) const
    {
        SCOPED_TRACE(args.joinIntoString(" "));
        const auto result = run(args);
        EXPECT_EQ(result.exitCode, 2) << result.output;
        EXPECT_TRUE(result.output.contains(message))
            << "expected \"" << message << "\" in: " << result.output;
        // The sorted names must equal the snapshot, so an output file, a temporary file left
        // behind or a removed fixture fails the check.
        EXPECT_EQ(fileNames(), namesBefore);
    }

    // Renders with the given arguments to name (f32), expecting success, and reads it back.
    Audio render(const juce::String& name, juce::StringArray args)
    {
        // The format and output path go last, after the caller's arguments; args is a copy, so the
        // caller's list is unchanged.
        args.addArray({"--format", "f32", path(name)});
        const auto result = run(args);
        EXPECT_EQ(result.exitCode, 0) << result.output;
        Audio audio;
        EXPECT_TRUE(readWav(files().getChildFile(name), audio)) << name;
        return audio;
    }

    juce::File root;
};

TEST_F(RenderCliTest, HelpPrintsUsageAndSucceeds)
{
    const auto result = run({"--help"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.output.contains("Usage: quorvastine-render")) << result.output;
    EXPECT_TRUE(result.output.contains("--spectrogram")) << result.output;
}

TEST_F(RenderCliTest, BadArgumentsExitWithCode2AndLeaveNoFiles)
{
    ASSERT_TRUE(files().getChildFile("notxml.qpst").replaceWithText("this is not XML"));
    ASSERT_TRUE(
        files().getChildFile("wrongroot.qpst").replaceWithText("<?xml version=\"1.0\"?>\n<Other/>\n"));
    ASSERT_TRUE(
        files().getChildFile("doctype.qpst").replaceWithText("<!DOCTYPE q [<!ENTITY b \"&b;\">]><q>&b;</q>"));
    ASSERT_TRUE(files().getChildFile("Fake.vst3").createDirectory());
    ASSERT_TRUE(files().getChildFile("folder.wav").createDirectory());
    // The snapshot is taken after the fixtures are made, so each refusal must leave exactly these
    // five names.
    const auto fixtures = fileNames();
    const auto out = path("out.wav");

    struct Case
    {
        juce::StringArray args;
        const char* message;
    };
    // The "--seconds" case puts the option last so that no value follows it. "Lanter" appears
    // twice to check two parts of one message, and "Dark Drone" checks only that the suggestions
    // start in the Dark category. An empty argument list must also be refused.
    const std::vector<Case> cases{
        {{"--bogus", out}, "unknown option --bogus"},
        {{out, "--seconds"}, "--seconds is missing its value"},
        {{"--seconds", "abc", out}, "--seconds expects a number"},
        {{"--seconds", "0", out}, "--seconds must be more than 0"},
        {{"--seconds", "-3", out}, "--seconds must be more than 0"},
        {{"--sample-rate", "8000", out}, "--sample-rate must be from 22050 to 192000"},
        {{"--sample-rate", "192001", out}, "--sample-rate must be from 22050 to 192000"},
        {{"--sample-rate", "fast", out}, "--sample-rate expects a whole number"},
        {{"--block-size", "0", out}, "--block-size must be from 1 to 8192"},
        {{"--block-size", "8193", out}, "--block-size must be from 1 to 8192"},
        {{"--format", "12", out}, "--format must be 16, 24 or f32"},
        {{"--set", "bogus_id=1", out}, "unknown parameter ID \"bogus_id\""},
        {{"--set", "filter_cut", out}, "--set expects ID=VALUE"},
        {{"--set", "filter_cut=", out}, "has no value"},
        {{"--set", "filter_cut=20", out}, "outside its range 40 .. 18000 Hz"},
        {{"--set", "filter_cut=loud", out}, "invalid value \"loud\" for filter_cut"},
        {{"--set", "note_0=85", out}, "outside its range 24 .. 84"},
        {{"--set", "output_level=7", out}, "outside its range -70 .. 6 dB"},
        {{"--set", "scale_root=LYDIAN", out}, "expected one of CHROMATIC, MAJOR"},
        {{"--set", "scale_root=14", out}, "outside its range 0 .. 13"},
        {{"--set", "key_tracking=maybe", out}, "expected on or off"},
        {{"--set", "num_harmonics=8.5", out}, "must be a whole number"},
        {{"--note", "128", out}, "--note must be from 0 to 127"},
        {{"--note", "H2", out}, "--note expects a MIDI note number"},
        {{"--preset", path("missing.qpst"), out}, "no such file"},
        {{"--preset", path("notxml.qpst"), out}, "not an XML document"},
        {{"--preset", path("wrongroot.qpst"), out}, "the root element is <Other>"},
        {{"--preset", path("doctype.qpst"), out}, "not an XML document (a DOCTYPE is not accepted)"},
        // Neither a file nor a factory preset: the closest names of the bank.
        {{"--preset", "Lanter", out}, "unknown preset \"Lanter\": no such file, and no factory preset"},
        {{"--preset", "Lanter", out}, "closest: Warm/Lantern"},
        {{"--preset", "Microtonal/Wolf Fith", out}, "closest: Microtonal/Wolf Fifth"},
        {{"--preset", "Dark Drone", out}, "closest: Dark/"},
        {{"--plugin", path("Missing.vst3"), out}, "plug-in not found"},
        {{"--plugin", path("Fake.vst3"), out}, "no loadable VST3 plug-in"},
        {{path("no-such-folder/out.wav")}, "does not exist"},
        {{path("folder.wav")}, "it is a folder"},
        {{"--spectrogram", path("spectrum.jpg"), out}, "--spectrogram expects a .png"},
        {{path("out.mp3")}, "must be a .wav file"},
        {{out, path("second.wav")}, "more than one output file"},
        {{}, "no output file given"},
    };

    for (const auto& c : cases)
        expectRefused(c.args, c.message, fixtures);
}

TEST_F(RenderCliTest, OptionsTakeValuesEitherWayAndTheLastOneCounts)
{
    // Values after "=" or as the next argument; a repeated option keeps its last value, --set keeps
    // them all in order (the later one wins), and no option takes the output file for its value.
    const auto result = run({"--seconds=0.2", "--set", "filter_cut=800", "--set=filter_cut=900",
                             path("out.wav"), "--seconds", "0.1", "--format", "16"});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_TRUE(result.output.contains("filter_cut = 900 Hz")) << result.output;
    Audio audio;
    ASSERT_TRUE(readWav(files().getChildFile("out.wav"), audio));
    // 0.1 s gives 4800 samples, which the test expects at the tool's default rate with no
    // --sample-rate given.
    EXPECT_EQ(audio.samples.getNumSamples(), 4800);
    EXPECT_EQ(audio.bitsPerSample, 16);

    // "--option=" with nothing after it is an empty value, never the next argument.
    for (const auto& [option, message] : {std::pair{"--seconds=", "--seconds expects a number, not \"\""},
                                          std::pair{"--preset=", "--preset is missing its file"}})
    {
        // second.wav follows the empty option and must not become its value; after both refusals
        // only the earlier out.wav may exist.
        const auto empty = run({option, path("second.wav")});
        EXPECT_EQ(empty.exitCode, 2) << empty.output;
        EXPECT_TRUE(empty.output.contains(message)) << empty.output;
    }
    EXPECT_EQ(fileNames(), juce::StringArray({"out.wav"}));
}

TEST_F(RenderCliTest, ListParamsShowsEveryParameterAsTheHostSeesIt)
{
    // The --set values change what is listed, so 800 Hz and MAJOR must appear as the current
    // values next to each ID, display name and range.
    const auto result = run({"--list-params", "--set", "filter_cut=800", "--set", "scale_root=MAJOR"});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    for (const auto* fragment :
         {"note_0", "Note 1", "C1 .. C6", "scale_root", "MAJOR", "filter_cut", "Filter Cutoff",
          "40 Hz .. 18000 Hz", "800 Hz", "11000 Hz", "detune_2", "Detune 3"})
        EXPECT_TRUE(result.output.contains(fragment)) << fragment << " missing from:\n" << result.output;
}

TEST_F(RenderCliTest, FactoryPresetsAreListedAndRenderByNameOrCategoryAndName)
{
    // One preset path per line after trimming; at least 32 must be listed, including the three
    // named below.
    const auto list = run({"--list-presets"});
    ASSERT_EQ(list.exitCode, 0) << list.output;
    const auto lines = juce::StringArray::fromLines(list.output.trim());
    EXPECT_GE(lines.size(), 32);
    for (const auto* path : {"Warm/Lantern", "Microtonal/Wolf Fifth", "Deep/Bedrock"})
        EXPECT_TRUE(lines.contains(path)) << path << " missing from:\n" << list.output;

    // By name, by Category/Name in any case: the same preset, so the same samples.
    for (const auto* name : {"Lantern", "warm/lantern"})
    {
        // The output names replace "/" with "-", giving Lantern.wav and warm-lantern.wav.
        const auto result =
            run({"--seconds", "1", "--preset", name, path(juce::String(name).replace("/", "-") + ".wav")});
        ASSERT_EQ(result.exitCode, 0) << result.output;
    }
    Audio audio;
    ASSERT_TRUE(readWav(files().getChildFile("Lantern.wav"), audio));
    EXPECT_GT(peakOf(audio.samples), 0.01f);
    juce::MemoryBlock a, b;
    ASSERT_TRUE(files().getChildFile("Lantern.wav").loadFileAsData(a));
    ASSERT_TRUE(files().getChildFile("warm-lantern.wav").loadFileAsData(b));
    // Byte-for-byte equality of the two WAV files.
    EXPECT_TRUE(a == b) << "the name and the Category/Name rendered different sounds";

    // A file of that name wins over the bank.
    ASSERT_TRUE(files().getChildFile("Lantern").replaceWithText("not a preset"));
    // A full path to a file named Lantern must be read as that file and refused, and not fall back
    // to the factory preset.
    EXPECT_EQ(run({"--preset", path("Lantern"), path("file.wav")}).exitCode, 2);
}

class RenderFormatTest : public RenderCliTest, public ::testing::WithParamInterface<const char*>
{
};

TEST_P(RenderFormatTest, ShortRenderHasTheAskedShapeAndSaneSamples)
{
    const juce::String format = GetParam();
    // 0.5 s at 44.1 kHz in blocks of 100: the last block is a short one.
    const auto result = run({"--seconds", "0.5", "--sample-rate", "44100", "--block-size", "100", "--format",
                             format, "--spectrogram", path("out.png"), path("out.wav")});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    for (const auto* fragment : {"peak:", "RMS:", "dBFS", "strongest spectral peak", "x real time"})
        EXPECT_TRUE(result.output.contains(fragment)) << fragment << " missing from:\n" << result.output;
    EXPECT_EQ(fileNames(), juce::StringArray({"out.png", "out.wav"})); // no temporary files left

    Audio audio;
    ASSERT_TRUE(readWav(files().getChildFile("out.wav"), audio));
    EXPECT_EQ(audio.numChannels, 2);
    // 0.5 s × 44100 = 22050 samples: 220 full blocks of 100 and a last block of 50.
    EXPECT_EQ(audio.samples.getNumSamples(), 22050);
    EXPECT_EQ(audio.sampleRate, 44100.0);
    // f32 is written as 32-bit float; 16 and 24 as integer PCM of that many bits.
    EXPECT_EQ(audio.bitsPerSample, format == "f32" ? 32 : format.getIntValue());
    EXPECT_EQ(audio.floatingPoint, format == "f32");

    for (int ch = 0; ch < audio.numChannels; ++ch)
        for (int i = 0; i < audio.samples.getNumSamples(); ++i)
            ASSERT_TRUE(std::isfinite(audio.samples.getSample(ch, i))) << "channel " << ch << " sample " << i;
    EXPECT_LE(peakOf(audio.samples), 1.01f);

    // The spectrogram must load as an image wider than 1000 pixels.
    const auto image = juce::ImageFileFormat::loadFrom(files().getChildFile("out.png"));
    EXPECT_TRUE(image.isValid());
    EXPECT_GT(image.getWidth(), 1000);
}

INSTANTIATE_TEST_SUITE_P(Formats, RenderFormatTest, ::testing::Values("16", "24", "f32"),
                         [](const auto& test) {
                             // The instances are named Pcm16, Pcm24 and Float32.
                             return std::string(test.param) == "f32" ? std::string("Float32")
                                                                     : "Pcm" + std::string(test.param);
                         });

struct PitchCase
{
    const char* name;
    int presetNote;
    std::vector<const char*> args;
    int expectedNote;
};

// Googletest calls this to print a parameter, so failures show the case name and not raw bytes.
void PrintTo(const PitchCase& c, std::ostream* os)
{
    *os << c.name;
}

class RenderPitchTest : public RenderCliTest, public ::testing::WithParamInterface<PitchCase>
{
};

TEST_P(RenderPitchTest, FundamentalIsTheExpectedNote)
{
    const auto& c = GetParam();
    ASSERT_TRUE(files().getChildFile("p.qpst").replaceWithText(presetText(c.presetNote)));
    juce::StringArray args{"--seconds", "2", "--sample-rate", "48000", "--preset", path("p.qpst")};
    for (const auto* arg : c.args)
        args.add(arg);

    const auto audio = render("pitch.wav", args);
    // 2 s × 48000 = 96000 samples.
    ASSERT_EQ(audio.samples.getNumSamples(), 96000);
    const auto peak = peakOf(audio.samples);
    EXPECT_GT(peak, 1.0e-3f) << "the drone is silent";
    EXPECT_LE(peak, 1.01f);

    // A bin is about 1.465 Hz at this rate, so the 1 Hz tolerance holds only with the
    // interpolation between bins.
    EXPECT_NEAR(lowestStrongPeakHz(audio), midiToHz(c.expectedNote), 1.0);
}

INSTANTIATE_TEST_SUITE_P(
    Notes, RenderPitchTest,
    ::testing::Values(
        // The single setting wins over the preset's note: 57 is A3, 220 Hz.
        PitchCase{"SetNote0",
                  48,
                  {"--set", "note_0=57", "--set", "scale_root=CHROMATIC", "--set", "key_tracking=off"},
                  57},
        // The preset alone sets the note: 45 is A2, 110 Hz (the default note is 48).
        PitchCase{"PresetNote0", 45, {}, 45},
        // With key tracking on, the note-on at the start sets the first note.
        PitchCase{"KeyTrackedNoteOn", 48, {"--set", "key_tracking=on", "--note", "57"}, 57}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(RenderCliTest, SamePresetRendersIdenticalFiles)
{
    // Noise, delay and reverb on: all of them must be as repeatable as the partials.
    ASSERT_TRUE(files().getChildFile("p.qpst").replaceWithText(presetText(50, {{"level_1", -6},
                                                                               {"note_1", 7},
                                                                               {"noise_level", -30},
                                                                               {"reverb_mix", 50},
                                                                               {"delay_mix", 30},
                                                                               {"delay_feed", 40}})));
    // No format is given here, since render appends it; the sample rate is the tool's default.
    const juce::StringArray args{"--seconds", "1.5", "--preset", path("p.qpst")};

    const auto first = render("a.wav", args);
    const auto second = render("b.wav", args);
    ASSERT_GT(peakOf(first.samples), 1.0e-3f) << "the drone is silent";

    juce::MemoryBlock a, b;
    ASSERT_TRUE(files().getChildFile("a.wav").loadFileAsData(a));
    ASSERT_TRUE(files().getChildFile("b.wav").loadFileAsData(b));
    EXPECT_TRUE(a == b) << "two renders of the same preset differ";
}

// The RMS of every channel together over [start, end) seconds, in dB.
double rmsDecibels(const Audio& audio, double start, double end)
{
    // Sample indices are truncated and the end is clamped to the buffer: 0 to 0.1 s at 48 kHz
    // covers samples 0 to 4799. The mean of the squares over every channel is returned in dB, and
    // -1000 for an empty or all-zero range.
    const auto first = (int)(start * audio.sampleRate);
    const auto last = std::min(audio.samples.getNumSamples(), (int)(end * audio.sampleRate));
    double sum = 0.0;
    for (int ch = 0; ch < audio.numChannels; ++ch)
        for (int i = first; i < last; ++i)
            sum += (double)audio.samples.getSample(ch, i) * audio.samples.getSample(ch, i);
    const auto count = (double)audio.numChannels * (last - first);
    return count > 0.0 && sum > 0.0 ? 10.0 * std::log10(sum / count) : -1000.0;
}

TEST_F(RenderCliTest, QuietLevelsAreQuietFromTheFirstSample)
{
    // Steady partials (no swell to speak of), so that the level of the render holds from start to end
    // and any difference is the start. The plug-in's defaults are far louder than -70 dB levels: a
    // render that glided from them would start some 40 dB too loud, and with a delay and a reverb
    // that burst would echo on.
    ASSERT_TRUE(files()
                    .getChildFile("steady.qpst")
                    .replaceWithText(presetText(48, {{"level_1", -6}, {"level_2", -6}, {"sub_level", -12}})));
    ASSERT_TRUE(files()
                    .getChildFile("quiet.qpst")
                    .replaceWithText(presetText(48, {{"level_0", -70},
                                                     {"delay_time", 40},
                                                     {"delay_feed", 30},
                                                     {"delay_mix", 30},
                                                     {"reverb_size", 50},
                                                     {"reverb_mix", 30}})));

    struct Case
    {
        const char* name;
        juce::StringArray args;
    };
    const Case cases[] = {
        {"every level at -70 dB by --set",
         {"--preset", path("steady.qpst"), "--set", "level_0=-70", "--set", "level_1=-70", "--set",
          "level_2=-70", "--set", "sub_level=-70"}},
        {"a preset with every level at -70 dB, a delay and a reverb", {"--preset", path("quiet.qpst")}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto args = c.args;
        args.addArray({"--seconds", "2", "--sample-rate", "48000"});
        const auto audio = render("quiet.wav", args);
        ASSERT_EQ(audio.samples.getNumSamples(), 96000);

        // The first 100 ms must be within 3 dB of the level from 1 s to 2 s.
        const auto start = rmsDecibels(audio, 0.0, 0.1), settled = rmsDecibels(audio, 1.0, 2.0);
        // The bounds show that the -70 dB levels took effect and that the render is not silent.
        EXPECT_LT(settled, -75.0) << "the levels did not reach the plug-in";
        EXPECT_GT(settled, -130.0) << "the render is silent";
        EXPECT_NEAR(start, settled, 3.0)
            << "first 100 ms at " << start << " dBFS, from 1 s on at " << settled;
    }
}

// The strongest spectral peak within searchHz of expectedHz, from the last 2^17 samples of the
// first channel, refined between bins.
double peakHzNear(const Audio& audio, double expectedHz, double searchHz)
{
    // 2^17 is 131072 samples, about 2.73 s at 48 kHz, so the renders below last 3.5 s (168000
    // samples). A bin is 48000 / 131072 ≈ 0.366 Hz, and ±5 Hz spans about ±13.7 bins.
    constexpr int order = 17, size = 1 << order;
    if (audio.samples.getNumSamples() < size)
        return 0.0;
    std::vector<float> data((size_t)size * 2, 0.0f);
    const auto* source = audio.samples.getReadPointer(0) + (audio.samples.getNumSamples() - size);
    std::copy(source, source + size, data.begin());
    juce::dsp::WindowingFunction<float> window((size_t)size, juce::dsp::WindowingFunction<float>::hann,
                                               false);
    window.multiplyWithWindowingTable(data.data(), (size_t)size);
    juce::dsp::FFT(order).performFrequencyOnlyForwardTransform(data.data(), true);

    const double binWidth = audio.sampleRate / size;
    // The search starts at the truncated lowest bin of the window, and only a strictly larger bin
    // replaces the best, so ties keep the lower frequency.
    int best = (int)((expectedHz - searchHz) / binWidth);
    for (int k = best; k <= (int)((expectedHz + searchHz) / binWidth); ++k)
        if (data[(size_t)k] > data[(size_t)best])
            best = k;
    // The same log-parabola refinement as lowestStrongPeakHz, with the same example numbers.
    const double a = std::log(data[(size_t)best - 1] + 1.0e-20), b = std::log(data[(size_t)best] + 1.0e-20),
                 c = std::log(data[(size_t)best + 1] + 1.0e-20);
    const double denominator = a - 2.0 * b + c;
    return (best + (denominator < 0.0 ? 0.5 * (a - c) / denominator : 0.0)) * binWidth;
}

const juce::File tuningsFolder(QUORVASTINE_TUNINGS_DIR);

TEST_F(RenderCliTest, JustFifthSoundsInTheSpectrumOfATunedRender)
{
    // Voice 1 on C4, voice 2 a fifth above it. In 5-limit just intonation the fifth is exactly
    // 3/2 (12-TET would give 1.4983); with the A4 = 440 Hz mapping the whole scale moves so that
    // A4 is 440 Hz and C4 is 264 Hz.
    ASSERT_TRUE(
        files().getChildFile("p.qpst").replaceWithText(presetText(60, {{"level_1", -6}, {"note_1", 7}})));
    const auto scl = tuningsFolder.getChildFile("ji-5-limit.scl").getFullPathName();
    const auto kbm = tuningsFolder.getChildFile("a440.kbm").getFullPathName();

    struct Case
    {
        juce::StringArray tuning;
        double tonic;
    };
    // Without a mapping the tonic stays at midiToHz(60) ≈ 261.626 Hz. With a440.kbm it is 264 Hz,
    // since 264 × 5/3 = 440. The fifths are 392.44 Hz and 396 Hz.
    const Case cases[] = {
        {{"--scl", scl}, 261.6255653005986},
        {{"--scl", scl, "--kbm", kbm}, 264.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.tuning.joinIntoString(" "));
        juce::StringArray args{"--seconds", "3.5", "--sample-rate", "48000", "--preset", path("p.qpst")};
        args.addArray(c.tuning);
        const auto audio = render("just.wav", args);
        const auto tonic = peakHzNear(audio, c.tonic, 5.0);
        const auto fifth = peakHzNear(audio, c.tonic * 1.5, 5.0);
        EXPECT_NEAR(tonic, c.tonic, 0.05);
        EXPECT_NEAR(fifth, c.tonic * 1.5, 0.05);
        // 12-TET's 1.4983 is off by 0.0017, far more than the 2e-4 allowed for the ratio.
        EXPECT_NEAR(fifth / tonic, 1.5, 2.0e-4);
    }

    // Without a tuning the same preset plays the equal-tempered fifth.
    const auto plain =
        render("plain.wav", {"--seconds", "3.5", "--sample-rate", "48000", "--preset", path("p.qpst")});
    // midiToHz(67) ≈ 391.995 Hz, against 392.44 Hz for the just fifth over the same tonic.
    EXPECT_NEAR(peakHzNear(plain, midiToHz(67), 5.0), midiToHz(67), 0.05);
}

TEST_F(RenderCliTest, BadTuningFilesExitWithCode2AndLeaveNoFiles)
{
    ASSERT_TRUE(files().getChildFile("zero.scl").replaceWithText("zero\n1\n0/1\n"));
    ASSERT_TRUE(files().getChildFile("short.kbm").replaceWithText("0\n0\n127\n"));
    // A character XML cannot carry: the sound would never load again.
    const char fffe[] = "! x\n! \xef\xbf\xbe\nodd\n1\n101/100\n";
    ASSERT_TRUE(files().getChildFile("fffe.scl").replaceWithData(fffe, sizeof(fffe) - 1));
    ASSERT_TRUE(files().getChildFile("p.qpst").replaceWithText(presetText(60)));
    const auto good = tuningsFolder.getChildFile("ji-5-limit.scl").getFullPathName();
    const auto before = fileNames();

    struct Case
    {
        juce::StringArray args;
        const char* message;
    };
    // --kbm without --scl is refused, and so is --scl with no value; the U+FFFE error must come
    // out whether or not a preset is given.
    const Case cases[] = {
        {{"--scl", path("missing.scl")}, "missing.scl: no such file"},
        {{"--scl", path("zero.scl")}, "zero.scl: line 3"},
        {{"--scl", good, "--kbm", path("short.kbm")}, "short.kbm"},
        {{"--kbm", tuningsFolder.getChildFile("a440.kbm").getFullPathName()}, "--kbm needs a scale"},
        {{"--scl"}, "--scl is missing its value"},
        {{"--scl", path("fffe.scl")}, "fffe.scl: line 2: holds the character U+FFFE"},
        {{"--preset", path("p.qpst"), "--scl", path("fffe.scl")},
         "fffe.scl: line 2: holds the character U+FFFE"},
    };
    for (const auto& c : cases)
    {
        auto args = c.args;
        // The output path goes first in each case, yet nothing may be written.
        args.insert(0, path("out.wav"));
        expectRefused(args, c.message, before);
    }
}

TEST_F(RenderCliTest, PathsThatAreNoFilesExitWithCode2)
{
    // A device has no size and never ends; a named pipe without a writer would block for ever.
    ASSERT_EQ(::mkfifo(path("pipe").toRawUTF8(), 0600), 0);
    ASSERT_TRUE(files().getChildFile("folder").createDirectory());
    const auto good = tuningsFolder.getChildFile("ji-5-limit.scl").getFullPathName();
    const auto before = fileNames();

    struct Case
    {
        juce::StringArray args;
        juce::String message;
    };
    // Tuning errors name the file by its name without folder or extension, while preset errors
    // give the path as given.
    const Case cases[] = {
        {{"--scl", "/dev/zero"}, "bad tuning: zero: a device, not a file"},
        {{"--scl", good, "--kbm", "/dev/zero"}, "bad tuning: zero: a device, not a file"},
        {{"--preset", "/dev/zero"}, "cannot read preset /dev/zero: a device, not a file"},
        {{"--scl", path("pipe")}, "bad tuning: pipe: a named pipe, not a file"},
        {{"--scl", good, "--kbm", path("pipe")}, "bad tuning: pipe: a named pipe, not a file"},
        {{"--preset", path("pipe")}, "cannot read preset " + path("pipe") + ": a named pipe, not a file"},
        {{"--scl", path("folder")}, "bad tuning: folder: a folder, not a file"},
        {{"--preset", path("folder")}, "cannot read preset " + path("folder") + ": a folder, not a file"},
    };
    for (const auto& c : cases)
    {
        auto args = c.args;
        args.insert(0, path("out.wav"));
        expectRefused(args, c.message, before);
    }
}

TEST_F(RenderCliTest, APresetsTuningIsNamedAndABrokenOneReported)
{
    // A preset holding a TUNING element with the scale's file name and its full text.
    const auto withTuning = [](const juce::String& scaleText)
    {
        auto xml = juce::parseXML(presetText(60));
        auto* tuning = xml->createNewChildElement("TUNING");
        tuning->setAttribute("scl_name", "ji-5-limit.scl");
        tuning->setAttribute("scl", scaleText);
        return xml->toString();
    };
    const auto just = tuningsFolder.getChildFile("ji-5-limit.scl").loadFileAsString();
    ASSERT_TRUE(files().getChildFile("just.qpst").replaceWithText(withTuning(just)));
    // A scale whose note count is 2 but which lists one pitch.
    ASSERT_TRUE(files().getChildFile("broken.qpst").replaceWithText(withTuning("broken\n2\n3/2\n")));
    ASSERT_TRUE(files().getChildFile("plain.qpst").replaceWithText(presetText(60)));
    const auto pythagorean = tuningsFolder.getChildFile("pythagorean.scl").getFullPathName();

    struct Case
    {
        juce::StringArray args;
        juce::String expected, absent;
    };
    // Each case needs one fragment in the output and must lack another: a valid tuning is named
    // without a warning, a broken one brings a warning and no tuning line, --scl replaces a broken
    // preset tuning, and a preset without a tuning prints no tuning line.
    const Case cases[] = {
        {{"--preset", path("just.qpst")}, "tuning: ji-5-limit\n", "warning"},
        {{"--preset", path("broken.qpst")},
         "warning: the tuning of the preset " + path("broken.qpst") +
             " is not valid and is ignored; rendering in 12-TET: ji-5-limit.scl: the note count is 2",
         "tuning:"},
        // A tuning given on the command line replaces the preset's, broken or not.
        {{"--preset", path("broken.qpst"), "--scl", pythagorean}, "tuning: pythagorean\n", "warning"},
        {{"--preset", path("plain.qpst")}, "Wrote", "tuning:"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.args.joinIntoString(" "));
        auto args = c.args;
        // 0.05 s is enough here, since only the messages are checked, together with the exit code
        // 0.
        args.addArray({"--seconds", "0.05", path("out.wav")});
        const auto result = run(args);
        EXPECT_EQ(result.exitCode, 0) << result.output;
        EXPECT_TRUE(result.output.contains(c.expected)) << result.output;
        EXPECT_FALSE(result.output.contains(c.absent)) << result.output;
    }
}

} // namespace
