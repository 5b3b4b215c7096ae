// The Turtle files that the framework writes into the LV2 bundle, read and written as text.
//
// The framework writes every statement the same way: a subject at the start of a line, then its
// predicates on lines indented by one tab, the objects of a predicate that has several of them on
// lines indented by two tabs, and blank nodes opened with "[" and closed with "]". The mends work on
// that layout, statement by statement, and check what they expect to find instead of guessing.
#pragma once

#include <string>
#include <vector>

namespace lv2ttl
{

// One statement of a file: its subject line and the lines that follow it up to the next subject
// (the first "statement" holds the @prefix lines).
using Statement = std::vector<std::string>;

struct TurtleFile
{
    std::vector<Statement> statements;
};

bool readTurtleFile(const std::string& path, TurtleFile& file, std::string& error);
// Writes beside the file first and moves the result into place, so that a failed write never
// leaves a half-written description.
bool writeTurtleFile(const std::string& path, const TurtleFile& file, std::string& error);

bool startsWith(const std::string& text, const std::string& prefix);
std::string trimmedLeft(const std::string& line);
// The line's indentation (its leading tabs and spaces).
std::string indentOf(const std::string& line);

// The number after a keyword on a line of the form "\tlv2:minimum 24 ;".
bool readNumber(const std::string& line, const std::string& keyword, double& value);
// A number written the way Turtle reads it back unchanged ("48", "-6", "0.5").
std::string formatNumber(double value);

// The statement's subject: the first word of its first line ("plug:note_0", "<https://...>").
std::string subjectOf(const Statement& statement);

// The index of the first line whose text (after the indentation) starts with the prefix; -1 if none.
int findLine(const Statement& statement, const std::string& prefix);

// Removes an object from a predicate written with one object per line:
//     \tlv2:optionalFeature
//     \t\tui:resize ,
//     \t\topts:interface ,
//     \t\topts:options ;
// The removed object's punctuation (" ;" or " .") moves to the object before it when it was the
// last one. Returns false when the predicate or the object is not there, or is the only object.
bool removeObject(Statement& statement, const std::string& predicate, const std::string& object);

} // namespace lv2ttl
