#include "RenderOptions.h"

#include "Parameters.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace quorvastine::render
{

namespace
{
constexpr double minSampleRate = 22050.0, maxSampleRate = 192000.0;
constexpr int maxBlockSize = 8192;
constexpr double maxSeconds = 24.0 * 60.0 * 60.0;

juce::String quoted(const juce::String& s)
{
    return "\"" + s + "\"";
}

juce::String formatNumber(double v)
{
    auto text = juce::String(v, 6);
    if (text.containsChar('.'))
        text = text.trimCharactersAtEnd("0").trimCharactersAtEnd(".");
    return text;
}

juce::String describeRange(const ParameterInfo& p)
{
    auto text = formatNumber(p.start) + " .. " + formatNumber(p.end);
    if (juce::String(p.label).isNotEmpty())
        text << " " << p.label;
    return text;
}

// The names a value of an int or choice parameter can be given by (its value text), if any.
bool hasValueNames(const ParameterInfo& p)
{
    switch (p.text)
    {
    case ValueText::noteWithOctave:
    case ValueText::noteName:
    case ValueText::scaleName:
    case ValueText::filterType:
        return true;
    default:
        return false;
    }
}

juce::StringArray valueNames(const ParameterInfo& p)
{
    juce::StringArray names;
    for (int i = (int)p.start; i <= (int)p.end; ++i)
        names.add(formatParameterValue(p.text, (float)i));
    return names;
}

float parseBool(const ParameterInfo& p, const juce::String& text)
{
    const auto t = text.trim().toLowerCase();
    if (t == "on" || t == "true" || t == "yes" || t == "1")
        return 1.0f;
    if (t == "off" || t == "false" || t == "no" || t == "0")
        return 0.0f;
    throw UsageError("invalid value " + quoted(text) + " for " + p.id + ": expected on or off (or 1 / 0)");
}

float parseStepped(const ParameterInfo& p, const juce::String& text)
{
    double number = 0.0;
    if (parseNumber(text, number))
    {
        if (number < p.start || number > p.end)
            throw UsageError("value " + text.trim() + " for " + p.id + " is outside its range " +
                             describeRange(p));
        if (std::abs(number - std::round(number)) > 1.0e-9)
            throw UsageError("value " + text.trim() + " for " + p.id + " must be a whole number");
        return (float)std::round(number);
    }

    if (hasValueNames(p))
    {
        const auto names = valueNames(p);
        const auto found = names.indexOf(text.trim(), true);
        if (found >= 0)
            return p.start + (float)found;

        if (p.kind == ParamKind::choiceParam)
            throw UsageError("invalid value " + quoted(text) + " for " + p.id + ": expected one of " +
                             names.joinIntoString(", ") + " or an index from 0 to " +
                             juce::String((int)p.end));

        throw UsageError("invalid value " + quoted(text) + " for " + p.id + ": expected a number from " +
                         describeRange(p) + " or a note name from " + names[0] + " to " +
                         names[names.size() - 1]);
    }

    throw UsageError("invalid value " + quoted(text) + " for " + p.id + ": expected a whole number from " +
                     describeRange(p));
}

float parseFloat(const ParameterInfo& p, const juce::String& text)
{
    double number = 0.0;
    if (!parseNumber(text, number))
        throw UsageError("invalid value " + quoted(text) + " for " + p.id + ": expected a number from " +
                         describeRange(p));

    // A little slack for values written with more digits than a float holds.
    const double slack = 1.0e-6 * (p.end - p.start);
    if (number < p.start - slack || number > p.end + slack)
        throw UsageError("value " + text.trim() + " for " + p.id + " is outside its range " +
                         describeRange(p));
    return (float)juce::jlimit((double)p.start, (double)p.end, number);
}

int parseWholeNumber(const juce::String& option, const juce::String& text, int minimum, int maximum)
{
    double number = 0.0;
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
    if (parseNumber(text, number))
        return parseWholeNumber("--note", text, 0, 127);

    for (int note = 0; note < 128; ++note)
        if (getNoteName(note, true).equalsIgnoreCase(text.trim()))
            return note;

    throw UsageError("--note expects a MIDI note number from 0 to 127 or a note name such as A3, not " +
                     quoted(text));
}

SampleFormat parseFormat(const juce::String& text)
{
    const auto t = text.trim().toLowerCase();
    if (t == "16")
        return SampleFormat::pcm16;
    if (t == "24")
        return SampleFormat::pcm24;
    if (t == "f32" || t == "float")
        return SampleFormat::float32;
    throw UsageError("--format must be 16, 24 or f32, not " + quoted(text));
}

} // namespace

bool parseNumber(const juce::String& text, double& result)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty())
        return false;

    const char* start = trimmed.toRawUTF8();
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(start, &end);
    if (end == start || *end != 0 || errno == ERANGE || !std::isfinite(value))
        return false;

    result = value;
    return true;
}

float normalisedValue(int tableIndex, float value)
{
    const auto& p = parameterTable[(size_t)tableIndex];
    if (p.kind != ParamKind::floatParam)
        return p.end > p.start ? (value - p.start) / (p.end - p.start) : 0.0f;
    return juce::NormalisableRange<float>(p.start, p.end, p.interval, p.skew).convertTo0to1(value);
}

ParameterSetting parseParameterSetting(const juce::String& text)
{
    const auto equals = text.indexOfChar('=');
    if (equals <= 0)
        throw UsageError("--set expects ID=VALUE, not " + quoted(text));

    const auto id = text.substring(0, equals).trim();
    const auto valueText = text.substring(equals + 1);
    if (valueText.trim().isEmpty())
        throw UsageError("--set " + id + " has no value");

    for (size_t i = 0; i < parameterTable.size(); ++i)
    {
        const auto& p = parameterTable[i];
        if (id != p.id)
            continue;

        ParameterSetting setting;
        setting.index = (int)i;
        switch (p.kind)
        {
        case ParamKind::boolParam:
            setting.value = parseBool(p, valueText);
            break;
        case ParamKind::intParam:
        case ParamKind::choiceParam:
            setting.value = parseStepped(p, valueText);
            break;
        case ParamKind::floatParam:
            setting.value = parseFloat(p, valueText);
            break;
        }
        setting.normalised = normalisedValue((int)i, setting.value);
        return setting;
    }

    throw UsageError("unknown parameter ID " + quoted(id) + " (--list-params shows them all)");
}

int bitsPerSample(SampleFormat format)
{
    switch (format)
    {
    case SampleFormat::pcm16:
        return 16;
    case SampleFormat::pcm24:
        return 24;
    case SampleFormat::float32:
        break;
    }
    return 32;
}

juce::String describeFormat(SampleFormat format)
{
    return format == SampleFormat::float32 ? "32-bit float"
                                           : juce::String(bitsPerSample(format)) + "-bit PCM";
}

Options parseCommandLine(const juce::StringArray& args)
{
    Options options;
    bool haveOutput = false;

    for (int i = 0; i < args.size(); ++i)
    {
        auto arg = args[i];

        if (arg == "-h" || arg == "--help")
        {
            options.help = true;
            continue;
        }
        if (arg == "--list-params")
        {
            options.listParams = true;
            continue;
        }
        if (arg == "--list-presets")
        {
            options.listPresets = true;
            continue;
        }

        if (arg.startsWith("--"))
        {
            // Every other option takes a value, as the next argument or after "=".
            juce::String name = arg, value;
            bool haveValue = false;
            if (arg.containsChar('='))
            {
                name = arg.upToFirstOccurrenceOf("=", false, false);
                value = arg.fromFirstOccurrenceOf("=", false, false);
                haveValue = true;
            }

            static const juce::StringArray valueOptions{
                "--seconds", "--sample-rate", "--block-size",  "--format", "--preset", "--set",
                "--note",    "--plugin",      "--spectrogram", "--scl",    "--kbm"};
            if (!valueOptions.contains(name))
                throw UsageError("unknown option " + name + " (--help lists the options)");

            if (!haveValue)
            {
                if (i + 1 >= args.size())
                    throw UsageError(name + " is missing its value");
                value = args[++i];
            }

            if (name == "--seconds")
            {
                double seconds = 0.0;
                if (!parseNumber(value, seconds))
                    throw UsageError("--seconds expects a number, not " + quoted(value));
                if (seconds <= 0.0 || seconds > maxSeconds)
                    throw UsageError("--seconds must be more than 0 and at most " + formatNumber(maxSeconds) +
                                     ", not " + value.trim());
                options.seconds = seconds;
            }
            else if (name == "--sample-rate")
            {
                options.sampleRate =
                    parseWholeNumber("--sample-rate", value, (int)minSampleRate, (int)maxSampleRate);
            }
            else if (name == "--block-size")
            {
                options.blockSize = parseWholeNumber("--block-size", value, 1, maxBlockSize);
            }
            else if (name == "--format")
            {
                options.format = parseFormat(value);
            }
            else if (name == "--preset")
            {
                if (value.isEmpty())
                    throw UsageError("--preset is missing its file or name");
                options.preset = juce::File::getCurrentWorkingDirectory().getChildFile(value);
                options.presetName = value;
            }
            else if (name == "--scl" || name == "--kbm")
            {
                if (value.isEmpty())
                    throw UsageError(name + " is missing its file");
                (name == "--scl" ? options.scale : options.mapping) =
                    juce::File::getCurrentWorkingDirectory().getChildFile(value);
            }
            else if (name == "--set")
            {
                options.settings.push_back(parseParameterSetting(value));
            }
            else if (name == "--note")
            {
                options.note = parseNote(value);
            }
            else if (name == "--plugin")
            {
                if (value.isEmpty())
                    throw UsageError("--plugin is missing its path");
                options.plugin = juce::File::getCurrentWorkingDirectory().getChildFile(value);
            }
            else if (name == "--spectrogram")
            {
                if (!value.endsWithIgnoreCase(".png"))
                    throw UsageError("--spectrogram expects a .png file name, not " + quoted(value));
                options.spectrogram = juce::File::getCurrentWorkingDirectory().getChildFile(value);
            }
            continue;
        }

        if (arg.startsWith("-") && arg.length() > 1)
            throw UsageError("unknown option " + arg + " (--help lists the options)");

        if (haveOutput)
            throw UsageError("more than one output file given: " + options.output.getFullPathName() +
                             " and " + arg);
        if (!arg.endsWithIgnoreCase(".wav"))
            throw UsageError("the output file must be a .wav file, not " + quoted(arg));
        options.output = juce::File::getCurrentWorkingDirectory().getChildFile(arg);
        haveOutput = true;
    }

    if (options.help)
        return options;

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
    return R"(Usage: quorvastine-render [options] OUTPUT.wav

Renders the Quorvastine VST3 plug-in, loaded as a host loads it, to a WAV file.

Options:
  --seconds S          length of the render in seconds (default 10)
  --sample-rate R      sample rate in Hz, 22050 to 192000 (default 48000)
  --block-size N       samples per processing block, 1 to 8192 (default 512)
  --format F           16 or 24 (bit PCM) or f32 (32-bit float) (default 24)
  --preset FILE.qpst   load a preset file into the plug-in before rendering
  --preset NAME        or a factory preset, by name or Category/Name ("Lantern", "Warm/Lantern")
  --scl FILE.scl       play in the tuning of a Scala scale (instead of the preset's)
  --kbm FILE.kbm       with --scl: the Scala keyboard mapping (reference note and frequency)
  --set ID=VALUE       set a parameter in its own units, after the preset; repeatable
                       (filter_cut=800, scale_root=MAJOR or 1, note_0=57 or A3, key_tracking=on)
  --note N             send a MIDI note-on (number or name such as A3) at the start
  --plugin PATH        the Quorvastine.vst3 bundle to load (default: the build's, then ~/.vst3)
  --spectrogram F.png  also draw a spectrogram of the render
  --list-params        print the plug-in's parameters as the host sees them; with an
                       output file the render follows
  --list-presets       print the factory bank, category by category
  -h, --help           print this help

Exit codes: 0 success, 2 bad option, value, preset, tuning, plug-in or output file.

Examples:
  quorvastine-render --seconds 20 --spectrogram drone.png drone.wav
  quorvastine-render --preset "Warm Pad.qpst" --set filter_cut=800 pad.wav
  quorvastine-render --preset "Microtonal/Overtone Choir" --seconds 30 choir.wav
  quorvastine-render --set note_0=57 --set scale_root=MINOR --format f32 a3.wav
  quorvastine-render --scl resources/tunings/ji-5-limit.scl --set note_0=60 --set note_1=7 just.wav
)";
}

} // namespace quorvastine::render
