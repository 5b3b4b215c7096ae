/*
 * Turns command-line text into checked parameter values and runs a tool's main body.
 * parseParameterSetting splits ID=VALUE, finds the ID in the parameter table and picks a parser by
 * the parameter's kind: on/off words for bools, whole numbers or value names for ints and choices,
 * and ranged numbers for floats. Each parser throws UsageError naming the valid range or names,
 * and the chosen value is also converted to its 0..1 form. runTool sets up JUCE for the whole run
 * and turns UsageError into exit code 2 and any other std::exception into 1.
 */
#include "RenderOptions.h"

#include "Parameters.h"

#include <juce_events/juce_events.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <iostream>

namespace quorvastine::render
{

namespace
{
juce::String formatNumber(double v)
{
    // Six decimals with trailing zeros, then a bare dot, trimmed: 2.500000 becomes "2.5" and
    // 3.000000 becomes "3".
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
    // One name for each whole value from start to end, so a name's index plus start gives its
    // value.
    for (int i = (int)p.start; i <= (int)p.end; ++i)
        names.add(formatParameterValue(p.text, (float)i));
    return names;
}

float parseBool(const ParameterInfo& p, const juce::String& text)
{
    const auto t = text.trim().toLowerCase();
    // The match is case-insensitive after trimming, so " ON " counts as on.
    if (t == "on" || t == "true" || t == "yes" || t == "1")
        return 1.0f;
    if (t == "off" || t == "false" || t == "no" || t == "0")
        return 0.0f;
    throw UsageError("invalid value " + quoted(text) + " for " + p.id + ": expected on or off (or 1 / 0)");
}

float parseStepped(const ParameterInfo& p, const juce::String& text)
{
    double number = 0.0;
    // A number is tried before any name, so "3" always means the value 3. The 1e-9 tolerance
    // accepts "2.0" and rejects "2.5".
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
        // The second argument makes the name lookup ignore case; the name at index i stands for
        // the value start + i.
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

} // namespace

juce::String quoted(const juce::String& text)
{
    return "\"" + text + "\"";
}

// Accepts a number only if strtod consumes the whole trimmed text: "3x" fails, and "inf" or an
// out-of-range value such as "1e999" fails too. On failure, result is left untouched.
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
    // Int, choice and bool values map linearly: value 3 on a range of 0..11 gives 3/11, about
    // 0.273. A zero-width range gives 0 rather than dividing by zero.
    if (p.kind != ParamKind::floatParam)
        return p.end > p.start ? (value - p.start) / (p.end - p.start) : 0.0f;
    // Floats go through NormalisableRange, so the table's interval and skew shape the 0..1 value.
    return juce::NormalisableRange<float>(p.start, p.end, p.interval, p.skew).convertTo0to1(value);
}

ParameterSetting parseParameterSetting(const juce::String& text)
{
    const auto equals = text.indexOfChar('=');
    // A return of -1 (no '=' at all) and 0 (an empty ID, as in "=5") are both rejected.
    if (equals <= 0)
        throw UsageError("--set expects ID=VALUE, not " + quoted(text));

    const auto id = text.substring(0, equals).trim();
    // The value text keeps its spaces; each parser trims it itself.
    const auto valueText = text.substring(equals + 1);
    if (valueText.trim().isEmpty())
        throw UsageError("--set " + id + " has no value");

    for (size_t i = 0; i < parameterTable.size(); ++i)
    {
        const auto& p = parameterTable[i];
        // IDs must match exactly, case included.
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
    // float32 breaks out of the switch to this return, as does any value the cases do not list.
    return 32;
}

juce::String describeFormat(SampleFormat format)
{
    return format == SampleFormat::float32 ? "32-bit float"
                                           : juce::String(bitsPerSample(format)) + "-bit PCM";
}

int runTool(const char* name, int argc, char* argv[], const std::function<int(const juce::StringArray&)>& run)
{
    juce::StringArray args;
    // argv[0], the program's own name, is left out.
    for (int i = 1; i < argc; ++i)
        args.add(juce::String::fromUTF8(argv[i]));

    // JUCE's VST3 hosting runs on a message thread: this one.
    juce::ScopedJuceInitialiser_GUI juce;

    // The initialiser is declared before the try, so JUCE stays set up while run executes and
    // while any error is reported.
    try
    {
        return run(args);
    }
    catch (const UsageError& e)
    {
        std::cerr << name << ": " << e.what() << "\n";
        return 2;
    }
    catch (const std::exception& e)
    {
        std::cerr << name << ": internal error: " << e.what() << "\n";
        return 1;
    }
}

} // namespace quorvastine::render
