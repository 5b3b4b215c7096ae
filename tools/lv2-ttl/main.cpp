// Mends the LV2 description that the framework generates for the plug-in (dsp.ttl), in place.
//
// The framework publishes the menu values (lv2:scalePoint) of stepped parameters as normalised
// values from 0 to 1, while the parameter's range and the values it exchanges with the host are the
// real ones (note 24..84, scale 0..13). Every scale point is set to the real value it stands for,
// and such parameters are marked lv2:integer, since all of them hold whole numbers.
//
// Usage: quorvastine-lv2-ttl DSP_TTL
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
bool startsWith(const std::string& line, const std::string& prefix)
{
    return line.compare(0, prefix.size(), prefix) == 0;
}

std::string trimmedLeft(const std::string& line)
{
    const auto first = line.find_first_not_of(" \t");
    return first == std::string::npos ? std::string() : line.substr(first);
}

// The number after a keyword such as "lv2:minimum" on a line of the form "\tlv2:minimum 24 ;".
bool readNumber(const std::string& line, const std::string& keyword, double& value)
{
    const auto text = trimmedLeft(line);
    if (!startsWith(text, keyword + " "))
        return false;
    char* end = nullptr;
    const auto* start = text.c_str() + keyword.size() + 1;
    value = std::strtod(start, &end);
    return end != start;
}

std::string formatNumber(double value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}

// One statement of the file: a subject line and the indented lines that follow it.
using Block = std::vector<std::string>;

bool mendBlock(Block& block, std::string& error)
{
    double minimum = 0.0, maximum = 0.0;
    bool hasMinimum = false, hasMaximum = false;
    int points = 0;
    for (const auto& line : block)
    {
        hasMinimum = hasMinimum || readNumber(line, "lv2:minimum", minimum);
        hasMaximum = hasMaximum || readNumber(line, "lv2:maximum", maximum);
        if (startsWith(trimmedLeft(line), "rdf:value "))
            ++points;
    }
    if (points == 0)
        return true;
    if (!hasMinimum || !hasMaximum || points < 2)
    {
        error = "scale points without a range in " + block.front();
        return false;
    }

    const auto step = (maximum - minimum) / (points - 1);
    if (std::abs(step - std::round(step)) > 1.0e-9)
    {
        error = "scale points of " + block.front() + " are not whole numbers";
        return false;
    }

    int index = 0;
    for (auto& line : block)
    {
        const auto text = trimmedLeft(line);
        const auto indent = line.substr(0, line.size() - text.size());
        if (startsWith(text, "rdf:value "))
            line = indent + "rdf:value " + formatNumber(minimum + step * index++) + " ;";
        else if (startsWith(text, "lv2:portProperty ") && text.find("lv2:integer") == std::string::npos)
            line = indent + "lv2:portProperty lv2:integer , " +
                   text.substr(std::string("lv2:portProperty ").size());
    }
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: quorvastine-lv2-ttl DSP_TTL\n";
        return 2;
    }

    std::ifstream in(argv[1]);
    if (!in)
    {
        std::cerr << "quorvastine-lv2-ttl: cannot read " << argv[1] << "\n";
        return 1;
    }
    std::vector<Block> blocks;
    for (std::string line; std::getline(in, line);)
    {
        const auto startsStatement = !line.empty() && line[0] != '\t' && line[0] != ' ';
        if (blocks.empty() || startsStatement)
            blocks.emplace_back();
        blocks.back().push_back(line);
    }
    in.close();

    for (auto& block : blocks)
    {
        std::string error;
        if (!mendBlock(block, error))
        {
            std::cerr << "quorvastine-lv2-ttl: " << error << "\n";
            return 1;
        }
    }

    const std::string temporary = std::string(argv[1]) + ".mended";
    {
        std::ofstream out(temporary, std::ios::trunc);
        for (const auto& block : blocks)
            for (const auto& line : block)
                out << line << "\n";
        if (!out)
        {
            std::cerr << "quorvastine-lv2-ttl: cannot write " << temporary << "\n";
            return 1;
        }
    }
    std::remove(argv[1]);
    if (std::rename(temporary.c_str(), argv[1]) != 0)
    {
        std::cerr << "quorvastine-lv2-ttl: cannot replace " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
