// The command line of quorvastine-render, read with CLI11: one declaration per option.

#include "RenderOptions.h"

#include "Parameters.h"

#include <CLI/CLI.hpp>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quorvastine::render
{

namespace
{
// Inclusive limits for parseWholeNumber.
constexpr int minSampleRate = 22050, maxSampleRate = 192000;
constexpr int maxBlockSize = 8192;
// One day, 86400 s; the --seconds message prints it as a whole number.
constexpr double maxSeconds = 24.0 * 60.0 * 60.0;

juce::String fromUtf8(const std::string& text)
{
    // CLI11 hands over raw bytes, which are read as UTF-8 with their explicit length, so non-ASCII
    // paths and names survive.
    return juce::String::fromUTF8(text.data(), (int)text.size());
}

juce::File fileArgument(const juce::String& option, const juce::String& value, const char* what)
{
    // An empty value, as from "--preset=", is refused by name; any other value is resolved against
    // the current working directory, which leaves an absolute path unchanged.
    if (value.isEmpty())
        throw UsageError(option + " is missing its " + what);
    return juce::File::getCurrentWorkingDirectory().getChildFile(value);
}

double parseSeconds(const juce::String& text)
{
    double seconds = 0.0;
    if (!parseNumber(text, seconds))
        throw UsageError("--seconds expects a number, not " + quoted(text));
    // Accepts anything above 0 up to 86400 inclusive; the message echoes the trimmed text.
    if (seconds <= 0.0 || seconds > maxSeconds)
        throw UsageError("--seconds must be more than 0 and at most " + juce::String((int)maxSeconds) +
                         ", not " + text.trim());
    return seconds;
}

int parseWholeNumber(const juce::String& option, const juce::String& text, int minimum, int maximum)
{
    double number = 0.0;
    // A whole number within 1e-9 passes, so "48000.0" gives 48000 while "512.5" is refused; the
    // range check happens before rounding, and both bounds are inclusive.
    if (!parseNumber(text, number) || std::abs(number - std::round(number)) > 1.0e-9)
        throw UsageError(option + " expects a whole number, not " + quoted(text));
    if (number < minimum || number > maximum)
        throw UsageError(option + " must be from " + juce::String(minimum) + " to " + juce::String(maximum) +
                         ", not " + text.trim());
    return (int)std::round(number);
}

int parseNote(const juce::String& text)
{
    double number = 0.0;
    // Numeric text always goes through the whole-number check, so "60.5" is refused rather than
    // tried as a name.
    if (parseNumber(text, number))
        return parseWholeNumber("--note", text, 0, 127);

    // Otherwise the trimmed text is compared, ignoring case, with the name getNoteName gives each
    // of the 128 notes, and the first match wins.
    for (int note = 0; note < 128; ++note)
        if (getNoteName(note, true).equalsIgnoreCase(text.trim()))
            return note;

    throw UsageError("--note expects a MIDI note number from 0 to 127 or a note name such as A3, not " +
                     quoted(text));
}

SampleFormat parseFormat(const juce::String& text)
{
    // Trimmed and lower-cased, so " F32 " and "Float" both select 32-bit float.
    const auto t = text.trim().toLowerCase();
    if (t == "16")
        return SampleFormat::pcm16;
    if (t == "24")
        return SampleFormat::pcm24;
    if (t == "f32" || t == "float")
        return SampleFormat::float32;
    throw UsageError("--format must be 16, 24 or f32, not " + quoted(text));
}

juce::File pngArgument(const juce::String& text)
{
    // Only the suffix is checked, ignoring case; the path is resolved against the current working
    // directory like the other file options.
    if (!text.endsWithIgnoreCase(".png"))
        throw UsageError("--spectrogram expects a .png file name, not " + quoted(text));
    return juce::File::getCurrentWorkingDirectory().getChildFile(text);
}

juce::File wavArgument(const juce::String& text)
{
    if (!text.endsWithIgnoreCase(".wav"))
        throw UsageError("the output file must be a .wav file, not " + quoted(text));
    return juce::File::getCurrentWorkingDirectory().getChildFile(text);
}

// The help text: the usage line, what the tool does, one line per option (as declared, with the
// description where it starts to read), the exit codes and examples.
class HelpFormatter : public CLI::Formatter
{
public:
    // Option names take 23 columns before their descriptions start.
    HelpFormatter() { column_width(23); }

    std::string make_help(const CLI::App* app, std::string, CLI::AppFormatMode) const override
    {
        std::string text = "Usage: " + app->get_name() + " [options] OUTPUT.wav\n\n" +
                           app->get_description() + "\n\nOptions:\n";
        // Only nonpositional options are listed, in the order they were added; the positional
        // output file appears in the usage line only.
        for (const auto* option : app->get_options([](const CLI::Option* o) { return o->nonpositional(); }))
            text += make_option(option, false);
        return text + "\n" + app->get_footer();
    }

    std::string make_option_name(const CLI::Option* option, bool positional) const override
    {
        // CLI11 joins a short and a long name with a bare comma; adding a space turns "-h,--help"
        // into "-h, --help".
        return juce::String(CLI::Formatter::make_option_name(option, positional))
            .replace(",", ", ")
            .toStdString();
    }
};

// An option with one value, read by `read` (which throws UsageError for a bad one). Given more than
// once, the last one counts.
CLI::Option* addValueOption(CLI::App& app, const std::string& name, const std::string& valueName,
                            const std::string& description, std::function<void(const juce::String&)> read)
{
    // A UsageError thrown by read leaves app.parse and is caught in parseCommandLine; TakeLast
    // makes the final occurrence the one that is read.
    return app
        .add_option_function<std::string>(
            name, [read](const std::string& value) { read(fromUtf8(value)); }, description)
        ->option_text(valueName)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
}

// Every option of the tool, one declaration each: its name, its line in --help, and how its value
// is read into `options`. Values are checked after the whole command line has been read, in the
// order of these declarations.
void declareOptions(CLI::App& app, Options& options)
{
    app.description("Renders the Quorvastine VST3 plug-in, loaded as a host loads it, to a WAV file.");
    app.footer(R"(Exit codes: 0 success, 2 bad option, value, preset, tuning, plug-in or output file.

Examples:
  quorvastine-render --seconds 20 --spectrogram drone.png drone.wav
  quorvastine-render --preset "Warm Pad.qpst" --set filter_cut=800 pad.wav
  quorvastine-render --preset "Microtonal/Overtone Choir" --seconds 30 choir.wav
  quorvastine-render --set note_0=57 --set scale_root=MINOR --format f32 a3.wav
  quorvastine-render --scl resources/tunings/ji-5-limit.scl --set note_0=60 --set note_1=7 just.wav
)");
    app.formatter(std::make_shared<HelpFormatter>());
    app.set_help_flag(); // declared last, below, so that it is listed last
    app.allow_extras();  // unknown options and surplus files get this tool's own messages

    addValueOption(app, "--seconds", "S", "length of the render in seconds (default 10)",
                   [&](const juce::String& value) { options.seconds = parseSeconds(value); });
    addValueOption(app, "--sample-rate", "R", "sample rate in Hz, 22050 to 192000 (default 48000)",
                   [&](const juce::String& value) {
                       options.sampleRate =
                           parseWholeNumber("--sample-rate", value, minSampleRate, maxSampleRate);
                   });
    addValueOption(app, "--block-size", "N", "samples per processing block, 1 to 8192 (default 512)",
                   [&](const juce::String& value)
                   { options.blockSize = parseWholeNumber("--block-size", value, 1, maxBlockSize); });
    addValueOption(app, "--format", "F", "16 or 24 (bit PCM) or f32 (32-bit float) (default 24)",
                   [&](const juce::String& value) { options.format = parseFormat(value); });
    addValueOption(app, "--preset", "FILE|NAME",
                   "load a preset file into the plug-in before rendering, or a factory\n"
                   "preset by name or Category/Name (\"Lantern\", \"Warm/Lantern\")",
                   [&](const juce::String& value)
                   {
                       options.preset = fileArgument("--preset", value, "file or name");
                       // The raw text is kept as well, because it may name a factory preset rather
                       // than a file.
                       options.presetName = value;
                   });
    addValueOption(app, "--scl", "FILE.scl", "play in the tuning of a Scala scale (instead of the preset's)",
                   [&](const juce::String& value) { options.scale = fileArgument("--scl", value, "file"); });
    addValueOption(
        app, "--kbm", "FILE.kbm", "with --scl: the Scala keyboard mapping (reference note and frequency)",
        [&](const juce::String& value) { options.mapping = fileArgument("--kbm", value, "file"); });
    // Each --set takes exactly one ID=VALUE, and TakeAll keeps every occurrence, parsed one by one
    // in the order given.
    app.add_option_function<std::vector<std::string>>(
           "--set",
           [&](const std::vector<std::string>& values)
           {
               for (const auto& value : values)
                   options.settings.push_back(parseParameterSetting(fromUtf8(value)));
           },
           "set a parameter in its own units, after the preset; repeatable\n"
           "(filter_cut=800, scale_root=MAJOR or 1, note_0=57 or A3, key_tracking=on)")
        ->option_text("ID=VALUE")
        ->expected(1)
        ->allow_extra_args(false) // one ID=VALUE per --set: the output file is never taken for one
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    addValueOption(app, "--note", "N", "send a MIDI note-on (number or name such as A3) at the start",
                   [&](const juce::String& value) { options.note = parseNote(value); });
    addValueOption(
        app, "--plugin", "PATH", "the Quorvastine.vst3 bundle to load (default: the build's, then ~/.vst3)",
        [&](const juce::String& value) { options.plugin = fileArgument("--plugin", value, "path"); });
    addValueOption(app, "--spectrogram", "F.png", "also draw a spectrogram of the render",
                   [&](const juce::String& value) { options.spectrogram = pngArgument(value); });
    // Flags set their bool directly and take no value.
    app.add_flag("--list-params", options.listParams,
                 "print the plug-in's parameters as the host sees them, with their ranges\n"
                 "and defaults in their own units; with an output file the render follows");
    app.add_flag("--list-presets", options.listPresets, "print the factory bank, category by category");
    app.set_help_flag("-h,--help", "print this help");

    // The single positional: a second file name is not taken here but left over, through
    // allow_extras, for refuseSurplusFiles.
    app.add_option_function<std::string>(
           "output", [&](const std::string& text) { options.output = wavArgument(fromUtf8(text)); },
           "the WAV file to write")
        ->option_text("OUTPUT.wav");
}

// Arguments the parser did not take: unknown options, and files after the output file.
void refuseUnknownOptions(const CLI::App& app)
{
    for (const auto& leftOver : app.remaining())
    {
        const auto arg = fromUtf8(leftOver);
        // A lone "-" is not treated as an option; the message shows the name up to any "=", so
        // "--loud=3" is reported as "--loud".
        if (arg.startsWith("-") && arg.length() > 1)
            throw UsageError("unknown option " + arg.upToFirstOccurrenceOf("=", false, false) +
                             " (--help lists the options)");
    }
}

void refuseSurplusFiles(const CLI::App& app, const Options& options)
{
    // Runs after refuseUnknownOptions, so whatever remains is a file name, and only the first one
    // is reported.
    for (const auto& leftOver : app.remaining())
        throw UsageError("more than one output file given: " + options.output.getFullPathName() + " and " +
                         fromUtf8(leftOver));
}

// The option an argument names, if it is one that takes a value.
const CLI::Option* valueOptionNamed(const CLI::App& app, const juce::String& arg)
{
    if (!arg.startsWith("-"))
        return nullptr;
    const auto* option = app.get_option_no_throw(arg.toStdString());
    // get_option_no_throw gives null for an unknown name, and a flag has type size 0, so only
    // options that take a value are returned.
    return option != nullptr && option->get_type_size() != 0 ? option : nullptr;
}
} // namespace

Options parseCommandLine(const juce::StringArray& args)
{
    Options options;
    CLI::App app("", "quorvastine-render");
    declareOptions(app, options);

    // The parser takes its arguments last first. "--option=" with nothing after it is an empty
    // value, which the option refuses with its own message.
    std::vector<std::string> reversed;
    // Example: args {"--preset=", "x.wav"} become {"x.wav", "", "--preset"}, so fileArgument
    // reports "--preset is missing its file or name"; flags and unknown names ending in "=" pass
    // through whole.
    for (int i = args.size(); --i >= 0;)
    {
        const auto& arg = args[i];
        if (arg.startsWith("--") && arg.endsWithChar('=') &&
            valueOptionNamed(app, arg.dropLastCharacters(1)) != nullptr)
        {
            reversed.emplace_back();
            reversed.push_back(arg.dropLastCharacters(1).toStdString());
        }
        else
            reversed.push_back(arg.toStdString());
    }

    // An unknown option is reported before anything else is wrong.
    try
    {
        app.parse(reversed);
    }
    catch (const CLI::CallForHelp&)
    {
        // Help returns before every later check, so --help works without an output file.
        options.help = true;
        return options;
    }
    catch (const CLI::ArgumentMismatch& e)
    {
        // An option that takes a value came last, with nothing after it.
        refuseUnknownOptions(app);
        // Only the last argument as given can lack its value: a value option there is named, and
        // anything else keeps CLI11's own text.
        if (const auto* option = args.isEmpty() ? nullptr : valueOptionNamed(app, args[args.size() - 1]))
            throw UsageError(juce::String(option->get_name()) + " is missing its value");
        throw UsageError(e.what());
    }
    catch (const CLI::ParseError& e)
    {
        refuseUnknownOptions(app);
        throw UsageError(e.what());
    }
    catch (const UsageError&)
    {
        // A value refused by an option's reader is rethrown unchanged unless an unknown option is
        // left over.
        refuseUnknownOptions(app);
        throw;
    }
    // After a clean parse the same order holds: unknown options, then surplus files, then the
    // checks between options.
    refuseUnknownOptions(app);
    refuseSurplusFiles(app, options);

    // A default juce::File means the option was never given.
    const bool haveOutput = options.output != juce::File();
    // Only listing parameters or presets may go without an output file.
    if (!haveOutput && !options.listParams && !options.listPresets)
        throw UsageError("no output file given (usage: quorvastine-render [options] OUTPUT.wav)");

    if (options.mapping != juce::File() && options.scale == juce::File())
        throw UsageError("--kbm needs a scale: give the .scl file with --scl");

    if (options.spectrogram != juce::File() && !haveOutput)
        throw UsageError("--spectrogram needs an output file to render");

    return options;
}

juce::String usageText()
{
    // Nothing is parsed, so this Options stays untouched; the App only supplies the declarations
    // that HelpFormatter turns into text.
    Options unused;
    CLI::App app("", "quorvastine-render");
    declareOptions(app, unused);
    return fromUtf8(app.help());
}

} // namespace quorvastine::render
