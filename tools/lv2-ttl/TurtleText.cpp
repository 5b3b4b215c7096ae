/*
 * Handles Turtle as lines rather than parsing it. readTurtleFile groups lines into statements,
 * each starting at a line that is neither empty nor indented and taking every indented or empty
 * line that follows. writeTurtleFile writes them back line for line, so unchanged lines keep their
 * exact text. The other helpers find lines by their text after leading spaces and tabs, and
 * rewrite predicate and object lines by their indentation and trailing punctuation.
 */
#include "TurtleText.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <locale>
#include <sstream>

namespace lv2ttl
{

bool readTurtleFile(const std::string& path, TurtleFile& file, std::string& error)
{
    std::ifstream in(path);
    if (!in)
    {
        error = "cannot read " + path;
        return false;
    }
    file.statements.clear();
    for (std::string line; std::getline(in, line);)
    {
        const auto startsStatement = !line.empty() && line[0] != '\t' && line[0] != ' ';
        // Any leading indented or empty lines go into a first statement of their own, so no line
        // is lost.
        if (file.statements.empty() || startsStatement)
            file.statements.emplace_back();
        file.statements.back().push_back(line);
    }
    return true;
}

bool writeTurtleFile(const std::string& path, const TurtleFile& file, std::string& error)
{
    // The text goes to a file beside the target first, so a failed write leaves the original
    // untouched.
    const auto temporary = path + ".mended";
    {
        std::ofstream out(temporary, std::ios::trunc);
        for (const auto& statement : file.statements)
            for (const auto& line : statement)
                out << line << "\n";
        out.flush();
        if (!out)
        {
            error = "cannot write " + temporary;
            std::remove(temporary.c_str());
            return false;
        }
    }
    // The target is removed first because std::rename is not required to replace a file that
    // already exists.
    std::remove(path.c_str());
    if (std::rename(temporary.c_str(), path.c_str()) != 0)
    {
        error = "cannot replace " + path;
        return false;
    }
    return true;
}

bool startsWith(const std::string& text, const std::string& prefix)
{
    // Returns false when the prefix is longer than the text, because compare then sees a shorter
    // substring.
    return text.compare(0, prefix.size(), prefix) == 0;
}

std::string trimmedLeft(const std::string& line)
{
    const auto first = line.find_first_not_of(" \t");
    return first == std::string::npos ? std::string() : line.substr(first);
}

std::string indentOf(const std::string& line)
{
    return line.substr(0, line.size() - trimmedLeft(line).size());
}

bool readNumber(const std::string& line, const std::string& keyword, double& value)
{
    const auto text = trimmedLeft(line);
    if (!startsWith(text, keyword + " "))
        return false;
    char* end = nullptr;
    // Parsing starts just after the keyword and its space; end equal to start means no number was
    // there. "\tlv2:minimum 24 ;" gives 24.
    const auto* start = text.c_str() + keyword.size() + 1;
    value = std::strtod(start, &end);
    return end != start;
}

std::string formatNumber(double value)
{
    std::ostringstream out;
    // The classic locale keeps the decimal point a '.', whatever the user's locale is.
    out.imbue(std::locale::classic());
    // Nine significant digits give 1/3 as "0.333333333" and 2000 as "2000".
    out << std::setprecision(9) << value;
    return out.str();
}

std::string subjectOf(const Statement& statement)
{
    if (statement.empty())
        return {};
    const auto& line = statement.front();
    // The subject is the first line up to its first space or tab, or the whole line when it has
    // neither.
    return line.substr(0, line.find_first_of(" \t"));
}

int findLine(const Statement& statement, const std::string& prefix)
{
    for (size_t i = 0; i < statement.size(); ++i)
        if (startsWith(trimmedLeft(statement[i]), prefix))
            return (int)i;
    return -1;
}

namespace
{
// An object line's object, without its punctuation: "\t\tui:resize ;" -> "ui:resize".
std::string objectOf(const std::string& line)
{
    auto text = trimmedLeft(line);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.pop_back();
    if (!text.empty() && (text.back() == ',' || text.back() == ';' || text.back() == '.'))
        text.pop_back();
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.pop_back();
    return text;
}

// Returns '\0' for a line that is blank or empty.
char punctuationOf(const std::string& line)
{
    const auto last = line.find_last_not_of(" \t");
    return last == std::string::npos ? '\0' : line[last];
}
} // namespace

// The predicate must stand alone on its line. Its objects are the lines that follow, indented one
// tab deeper, up to and including the first one that ends in ';' or '.'.
bool removeObject(Statement& statement, const std::string& predicate, const std::string& object)
{
    size_t i = 0;
    while (i < statement.size() && trimmedLeft(statement[i]) != predicate)
        ++i;
    if (i == statement.size())
        return false;

    const auto objectIndent = indentOf(statement[i]) + "\t";
    const auto first = i + 1;
    auto end = first;
    while (end < statement.size() && indentOf(statement[end]) == objectIndent)
    {
        const auto punctuation = punctuationOf(statement[end++]);
        if (punctuation == ';' || punctuation == '.')
            break;
    }

    for (auto line = first; line < end; ++line)
    {
        if (objectOf(statement[line]) != object)
            continue;
        // A predicate's only object is never removed, because that would leave the predicate with
        // no object.
        if (end - first < 2)
            return false;
        const auto punctuation = punctuationOf(statement[line]);
        // When the removed object ended the list, the line before it takes over its ';' or '.' in
        // place of its comma, so "ui:a ," followed by "ui:b ;" becomes "ui:a ;".
        if (punctuation != ',')
        {
            auto& previous = statement[line - 1];
            previous = previous.substr(0, previous.find_last_not_of(" \t,") + 1) + " " + punctuation;
        }
        statement.erase(statement.begin() + (long)line);
        return true;
    }
    return false;
}

} // namespace lv2ttl
