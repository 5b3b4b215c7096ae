/*
 * Rewrites the three Turtle descriptions of an LV2 bundle in place, working on the line-grouped
 * statements that TurtleText reads. mendDspTtl fixes each parameter statement (menu values, value
 * type, unit) and the plug-in statement, and collects each parameter's default as a pair of texts.
 * Those pairs must then be passed to mendManifestTtl, which turns them through StateChunk into one
 * encoded state and writes it into every preset. mendUiTtl stands alone. Each function stops at
 * the first problem with a reason in error, leaving any statements it already mended changed.
 */
#include "BundleMends.h"

#include "StateChunk.h"

#include <cctype>
#include <cmath>
#include <cstring>

namespace lv2ttl
{

namespace
{
// The unit of every parameter, by ID; nullptr where no LV2 unit fits (note offsets and the scale
// root, which are steps of the selected scale, counts, choices and switches). A parameter missing
// here stops the build, so a new parameter gets its unit decided.
struct ParameterUnit
{
    // The parameter ID as it follows "plug:" in the statement's subject.
    const char* id;
    // The prefixed unit name written after units:unit.
    const char* unit;
};

// findUnit searches this table in order, so the order of entries has no effect except that an ID
// listed twice resolves to its first entry.
constexpr ParameterUnit parameterUnits[] = {
    {"note_0", "units:midiNote"}, {"note_1", nullptr},          {"note_2", nullptr},
    {"key_tracking", nullptr},    {"scale", nullptr},           {"scale_root", nullptr},
    {"level_0", "units:db"},      {"level_1", "units:db"},      {"level_2", "units:db"},
    {"sub_level", "units:db"},    {"noise_level", "units:db"},  {"filter_type", nullptr},
    {"filter_cut", "units:hz"},   {"filter_res", "units:pc"},   {"drive", "units:db"},
    {"delay_time", "units:ms"},   {"delay_feed", "units:pc"},   {"delay_damp", "units:hz"},
    {"delay_mix", "units:pc"},    {"reverb_size", "units:pc"},  {"reverb_damp", "units:pc"},
    {"reverb_mix", "units:pc"},   {"output_level", "units:db"}, {"num_harmonics", nullptr},
    {"detune_1", "units:cent"},   {"detune_2", "units:cent"},
};

// Returns the entry itself, not its unit, so mendParameter can tell an ID listed with a nullptr
// unit from an ID that is not listed at all.
const ParameterUnit* findUnit(const std::string& id)
{
    for (const auto& entry : parameterUnits)
        if (id == entry.id)
            return &entry;
    return nullptr;
}

// Allows only letters, digits and the characters _ - . +, so the text can go into stateXml's
// attributes unescaped; "-12.5" passes, while "a b" and the empty string do not.
bool isPlainToken(const std::string& text)
{
    if (text.empty())
        return false;
    for (const auto c : text)
        if (!(std::isalnum((unsigned char)c) || c == '_' || c == '-' || c == '.' || c == '+'))
            return false;
    return true;
}

// Both tests are needed: the subject prefix gives mendParameter its ID, and the type line keeps
// other statements with a plug: subject out.
bool isParameter(const Statement& statement)
{
    return startsWith(subjectOf(statement), "plug:") && findLine(statement, "a lv2:Parameter") >= 0;
}

// Sets the menu values of a stepped parameter to the real values of its range. Returns whether the
// parameter has menu values at all.
bool mendScalePoints(Statement& statement, double minimum, double maximum, std::string& error)
{
    // The first pass only counts, because the step between values depends on how many there are.
    int points = 0;
    for (const auto& line : statement)
        if (startsWith(trimmedLeft(line), "rdf:value "))
            ++points;
    if (points == 0)
        return false;
    // With one value the step below would divide by zero.
    if (points < 2)
    {
        error = "a single menu value for " + subjectOf(statement);
        return false;
    }
    // For example, a range of 24..84 with five values gives a step of (84 - 24) / 4 = 15, so the
    // values become 24, 39, 54, 69 and 84.
    const auto step = (maximum - minimum) / (points - 1);
    // Every value must come out whole so the parameter can take atom:Int; a range of 0..1 with
    // three values gives a step of 0.5 and is refused.
    if (std::abs(step - std::round(step)) > 1.0e-9 || std::abs(minimum - std::round(minimum)) > 1.0e-9)
    {
        error = "the menu values of " + subjectOf(statement) + " are not whole numbers";
        return false;
    }
    // The second pass rewrites the rdf:value lines in the order they appear, keeping each line's
    // indentation; all other lines stay as they are.
    int index = 0;
    for (auto& line : statement)
        if (startsWith(trimmedLeft(line), "rdf:value "))
            line = indentOf(line) + "rdf:value " + formatNumber(minimum + step * index++) + " ;";
    return true;
}

bool mendParameter(Statement& statement, ParameterDefaults& defaults, std::string& error)
{
    // isParameter has already checked the "plug:" prefix.
    const auto id = subjectOf(statement).substr(std::strlen("plug:"));
    const auto* unit = findUnit(id);
    if (unit == nullptr)
    {
        error = "no unit is decided for the parameter " + id + " (see parameterUnits)";
        return false;
    }

    // Because of the short-circuiting ||, only the first line with each keyword is read, and later
    // lines cannot overwrite the value.
    double minimum = 0.0, maximum = 0.0, defaultValue = 0.0;
    bool hasMinimum = false, hasMaximum = false, hasDefault = false;
    for (const auto& line : statement)
    {
        hasMinimum = hasMinimum || readNumber(line, "lv2:minimum", minimum);
        hasMaximum = hasMaximum || readNumber(line, "lv2:maximum", maximum);
        hasDefault = hasDefault || readNumber(line, "lv2:default", defaultValue);
    }
    if (!hasMinimum || !hasMaximum || !hasDefault)
    {
        error = "no range or default for the parameter " + id;
        return false;
    }

    // Clearing error lets a failure in mendScalePoints be told apart from a plain false, which
    // only means the parameter has no menu values.
    error.clear();
    const auto stepped = mendScalePoints(statement, minimum, maximum, error);
    if (!error.empty())
        return false;

    // Only the first lv2:portProperty line is read and removed; its lv2:toggled survives as the
    // value type below.
    const auto propertyLine = findLine(statement, "lv2:portProperty ");
    const auto toggledProperty =
        propertyLine >= 0 && statement[(size_t)propertyLine].find("lv2:toggled") != std::string::npos;
    if (propertyLine >= 0)
        statement.erase(statement.begin() + propertyLine);

    // The range line is looked up after the erase, because removing the property line shifts the
    // indices of the lines below it.
    const auto rangeLine = findLine(statement, "rdfs:range ");
    if (rangeLine < 0)
    {
        error = "no value type for the parameter " + id;
        return false;
    }
    const auto toggled =
        toggledProperty || statement[(size_t)rangeLine].find("atom:Bool") != std::string::npos;
    auto& range = statement[(size_t)rangeLine];
    // An on/off parameter becomes atom:Bool even when it also has menu values; a range that is
    // neither toggled nor stepped is left as written.
    if (toggled)
        range = indentOf(range) + "rdfs:range atom:Bool ;";
    else if (stepped)
        range = indentOf(range) + "rdfs:range atom:Int ;";
    if ((toggled || stepped) && std::abs(defaultValue - std::round(defaultValue)) > 1.0e-9)
    {
        error = "the whole-number parameter " + id + " has the default " + formatNumber(defaultValue);
        return false;
    }

    // The unit goes directly below the range line, with the same indentation, and only when no
    // unit line exists yet, so a second run adds nothing.
    if (unit->unit != nullptr && findLine(statement, "units:unit ") < 0)
        statement.insert(statement.begin() + rangeLine + 1,
                         indentOf(range) + "units:unit " + std::string(unit->unit) + " ;");

    // The default is formatted the same way it will appear in the state, for example 2000 as
    // "2000".
    const auto value = formatNumber(defaultValue);
    if (!isPlainToken(id) || !isPlainToken(value))
    {
        error = "the parameter " + id + " cannot be written into a state";
        return false;
    }
    // Defaults are added in the order of dsp.ttl's statements, which becomes the order of the
    // PARAM elements.
    defaults.emplace_back(id, value);
    return true;
}

bool mendPluginDescription(Statement& statement, std::string& error)
{
    // The class line is the first line that starts with "a lv2:".
    const auto typeLine = findLine(statement, "a lv2:");
    if (typeLine < 0)
    {
        error = "the plug-in has no class";
        return false;
    }
    auto& type = statement[(size_t)typeLine];
    if (type.find("doap:Project") == std::string::npos)
    {
        // Trailing spaces, tabs and semicolons are stripped before the class is appended, so "\ta
        // lv2:Plugin ;" becomes "\ta lv2:Plugin , doap:Project ;".
        const auto end = type.find_last_not_of(" \t;");
        type = type.substr(0, end + 1) + " , doap:Project ;";
    }

    // Decrementing i after an erase makes the loop look again at the line that moved into place i;
    // when i is 0 the unsigned value wraps and the ++ brings it back to 0.
    for (size_t i = 0; i < statement.size(); ++i)
        if (trimmedLeft(statement[i]) == "foaf:mbox <> ;")
            statement.erase(statement.begin() + (long)i--);
    return true;
}

void addPrefix(TurtleFile& file, const std::string& prefix, const std::string& iri)
{
    auto& prefixes = file.statements.front();
    size_t last = 0;
    for (size_t i = 0; i < prefixes.size(); ++i)
    {
        if (startsWith(prefixes[i], "@prefix " + prefix + ":"))
            return;
        if (startsWith(prefixes[i], "@prefix "))
            last = i;
    }
    prefixes.insert(prefixes.begin() + (long)last + 1,
                    "@prefix " + prefix + ":" + std::string(prefix.size() < 5 ? 6 - prefix.size() : 1, ' ') +
                        "<" + iri + "> .");
}
} // namespace

// The plug-in statement is recognised by a subject in angle brackets together with an "lv2:port ["
// line. The call fails unless at least one such statement and at least one parameter are found.
bool mendDspTtl(TurtleFile& dsp, ParameterDefaults& defaults, std::string& error)
{
    defaults.clear();
    bool foundPlugin = false;
    for (auto& statement : dsp.statements)
    {
        if (isParameter(statement))
        {
            if (!mendParameter(statement, defaults, error))
                return false;
        }
        else if (startsWith(subjectOf(statement), "<") && findLine(statement, "lv2:port [") >= 0)
        {
            if (!mendPluginDescription(statement, error))
                return false;
            foundPlugin = true;
        }
    }
    if (!foundPlugin || defaults.empty())
    {
        error = "dsp.ttl describes no plug-in with parameters";
        return false;
    }
    return true;
}

// Only the first statement whose subject is in angle brackets is mended, and the results of
// removeObject are ignored.
bool mendUiTtl(TurtleFile& ui, std::string& error)
{
    for (auto& statement : ui.statements)
    {
        if (!startsWith(subjectOf(statement), "<"))
            continue;
        // Either is left alone when it is not there (a later framework may write it right).
        removeObject(statement, "lv2:extensionData", "ui:noUserResize");
        removeObject(statement, "lv2:optionalFeature", "opts:interface");
        return true;
    }
    error = "ui.ttl describes no user interface";
    return false;
}

bool mendManifestTtl(TurtleFile& manifest, const ParameterDefaults& defaults, std::string& error)
{
    std::string pluginUri;
    // If several statements are typed lv2:Plugin, the last one wins.
    for (const auto& statement : manifest.statements)
        if (findLine(statement, "a lv2:Plugin") >= 0)
            pluginUri = subjectOf(statement);
    // The subject must be an IRI in angle brackets with at least one character inside.
    if (pluginUri.size() < 3 || pluginUri.front() != '<' || pluginUri.back() != '>')
    {
        error = "manifest.ttl names no plug-in";
        return false;
    }
    pluginUri = pluginUri.substr(1, pluginUri.size() - 2);
    // For example, a plug-in IRI of "urn:x" gives the key "<urn:x:Program>".
    const auto programKey = "<" + pluginUri + ":Program>";
    const auto stateKey = "<" + pluginUri + ":StateString>";
    // One state is computed for all presets, because every preset gets the same defaults.
    const auto state = frameworkBase64(stateChunk(stateXml(defaults)));

    bool keyDescribed = false;
    for (auto& statement : manifest.statements)
    {
        // Once the state key has a statement of its own, the description is not added again, so
        // running the mend a second time changes nothing.
        if (subjectOf(statement) == stateKey)
            keyDescribed = true;
        if (findLine(statement, "a pset:Preset") < 0)
            continue;
        const auto stateLine = findLine(statement, "state:state [");
        if (stateLine < 0)
        {
            error = "a preset without a state in manifest.ttl";
            return false;
        }
        auto& line = statement[(size_t)stateLine];
        // A program preset is accepted only when its line contains "0" in quotes.
        if (line.find(programKey) != std::string::npos && line.find("\"0\"") == std::string::npos)
        {
            error =
                "manifest.ttl offers a program other than the first, which the processor has no state for";
            return false;
        }
        if (line.find(programKey) == std::string::npos && line.find(stateKey) == std::string::npos)
        {
            error = "a preset in manifest.ttl that is neither a program nor a state";
            return false;
        }
        // The whole line is replaced and closes the statement with " ] .". A line that already
        // uses stateKey passes the check above, so it is simply rewritten.
        line = indentOf(line) + "state:state [ " + stateKey + " \"" + state + "\" ; ] .";
    }

    if (!keyDescribed)
    {
        addPrefix(manifest, "rdf", "http://www.w3.org/1999/02/22-rdf-syntax-ns#");
        // The empty last line leaves a blank line after the added statement.
        manifest.statements.push_back(
            {stateKey, "\ta rdf:Property ;", "\trdfs:label \"state\" ;",
             "\trdfs:comment \"The plug-in's state: the processor's state chunk, as text.\" .", ""});
    }
    return true;
}

} // namespace lv2ttl
